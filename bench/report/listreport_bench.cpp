// The templates list report over 10,000 templates to PDF, against Qt's QTextDocument printing
// the same table (header with company, column captions, one row per template) to PDF in the
// same run. Prints both times, the ratio and the pages per second of each.
#include "ListReportData.h"
#include "report/export/PdfExporter.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <cstdio>

using namespace vgn::report;

namespace {

constexpr int rowCount = 10000;

struct Result
{
    double seconds;
    int pages;
    qint64 bytes;
};

// `prepareOnly`: the preparation alone, without the PDF export, for profiling it.
Result engine(QByteArray* keep = nullptr, bool prepareOnly = false)
{
    ListReportData data(rowCount);
    Report report;
    data.buildInto(report);
    report.onGetValue = [](const QString& n, QVariant& v) {
        if (n.compare(QLatin1String("gStCodUsua"), Qt::CaseInsensitive) == 0)
            v = QStringLiteral("ADMIN");
        else if (n.compare(QLatin1String("gStDateFormat"), Qt::CaseInsensitive) == 0)
            v = QStringLiteral("dd/mm/yyyy");
    };
    QElapsedTimer t;
    t.start();
    const PreparedReport prepared = ReportPreparer(report).prepare();
    const QByteArray pdf = prepareOnly ? QByteArray() : PdfExporter().exportToBytes(prepared);
    const Result result{t.nsecsElapsed() / 1e9, prepared.pageCount(), pdf.size()};
    if (keep)
        *keep = pdf;
    return result;
}

Result textDocument()
{
    QElapsedTimer t;
    t.start();
    QString html;
    html.reserve(rowCount * 160);
    html += QStringLiteral("<p><b>VELMOR DEMO S.A.S.</b><br><b>NIT: 900123456</b><br><b>Gestión General - Plantillas "
                           "Dinámicas</b><br><b>Definición Plantillas Dinámicas</b></p>"
                           "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"1\" border=\"1\" style=\"font-family:Arial;"
                           "font-size:8pt\"><thead><tr style=\"background:#c0c0c0\"><th>CÓDIGO</th><th>NOMBRE</th>"
                           "<th>PLANTILLA</th></tr></thead>");
    for (int i = 1; i <= rowCount; ++i)
        html += QStringLiteral("<tr><td align=\"center\">%1</td><td>%2</td><td align=\"center\">%3</td></tr>")
                    .arg(i)
                    .arg(ListReportData::templateName(i), i % 3 == 0 ? QStringLiteral("X") : QString());
    html += QLatin1String("</table>");
    QTextDocument doc;
    doc.setHtml(html);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                     QPageLayout::Millimeter));
    // Pages of the writer's printable area in the document's 96-dpi units: pageCount() is what
    // print() prints (print() scales to the writer's resolution itself).
    doc.setPageSize(writer.pageLayout().paintRect(QPageLayout::Point).size() * (96.0 / 72.0));
    doc.print(&writer);
    const int pages = doc.pageCount();
    buffer.close();
    return {t.nsecsElapsed() / 1e9, pages, buffer.data().size()};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    // "prepare": the preparation alone, for profiling it.
    if (argc > 1 && qstrcmp(argv[1], "prepare") == 0) {
        const Result ours = engine(nullptr, true);
        std::printf("report preparation: %.3f s, %d pages\n", ours.seconds, ours.pages);
        return 0;
    }
    // "engine [file.pdf]": the engine's run alone, for profiling, its PDF kept when a file is given.
    if (argc > 1 && qstrcmp(argv[1], "engine") == 0) {
        QByteArray pdf;
        const Result ours = engine(&pdf);
        std::printf("report engine: %.3f s, %d pages\n", ours.seconds, ours.pages);
        if (argc > 2) {
            QFile out(QString::fromLocal8Bit(argv[2]));
            if (!out.open(QIODevice::WriteOnly) || out.write(pdf) != pdf.size()) {
                std::fprintf(stderr, "cannot write %s\n", argv[2]);
                return 1;
            }
        }
        return 0;
    }
    const Result base = textDocument();
    const Result ours = engine();
    std::printf("list report, %d templates to PDF\n", rowCount);
    std::printf("  report engine : %7.3f s  %4d pages  %6.1f pages/s  %lld bytes\n", ours.seconds, ours.pages,
                ours.pages / ours.seconds, static_cast<long long>(ours.bytes));
    std::printf("  QTextDocument : %7.3f s  %4d pages  %6.1f pages/s  %lld bytes\n", base.seconds, base.pages,
                base.pages / base.seconds, static_cast<long long>(base.bytes));
    std::printf("  ratio (QTextDocument time / engine time): %.2fx (target >= 10x)\n", base.seconds / ours.seconds);
    std::printf("  engine pages per second: %.1f (target >= 500 on one thread)\n", ours.pages / ours.seconds);
    return 0;
}
