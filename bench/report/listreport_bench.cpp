// The templates list report over 10,000 templates to PDF, against Qt's QTextDocument printing
// the same pages (on each the company header, the column captions, as many rows as the layout's
// bands leave room for and the footer) to PDF in the same run. Both outputs are checked before
// the ratio: the same page count, every row once, the engine's pages as the layout says.
// Prints both times, the ratio and the pages per second of each.
#include "../BenchCheck.h"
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

int expectedPages()
{
    return ListReportData::pagesFor(rowCount);
}

// The engine's pages as the layout and the data say: the expected count, each page numbered,
// captioned and footed, every template's name once, in order, a full page of rows on every page
// but the last.
void checkEngine(const PreparedReport& prepared)
{
    bench::requireSame("engine pages and pages the layout makes of the rows", prepared.pageCount(),
                       expectedPages());
    const int perPage = ListReportData::rowsPerPage();
    int next = 1;
    for (int p = 0; p < prepared.pageCount(); ++p) {
        const int first = next;
        bool numbered = false, captioned = false, footed = false;
        for (const PreparedObject& o : prepared.pages[size_t(p)].objects) {
            if (o.kind != PreparedKind::Text)
                continue;
            numbered |= o.text == QStringLiteral("Página: %1").arg(p + 1);
            captioned |= o.text == QStringLiteral("NOMBRE");
            footed |= o.text == QStringLiteral("Usuario: ADMIN");
            if (o.text == ListReportData::templateName(next))
                ++next;
        }
        bench::require(numbered && captioned && footed,
                       "engine page " + std::to_string(p + 1) + " has its number, captions and footer");
        const int rows = next - first;
        bench::requireSame("rows on engine page " + std::to_string(p + 1), rows,
                           p + 1 < prepared.pageCount() ? perPage : rowCount - first + 1);
    }
    bench::requireSame("templates the engine printed", next - 1, rowCount);
}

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
    PdfExporter exporter;
    int drawn = 0;
    exporter.onProgress = [&drawn](int done, int) { drawn = std::max(drawn, done); };
    const QByteArray pdf = prepareOnly ? QByteArray() : exporter.exportToBytes(prepared);
    const Result result{t.nsecsElapsed() / 1e9, prepared.pageCount(), pdf.size()};
    checkEngine(prepared);
    if (!prepareOnly)
        bench::require(drawn == prepared.pageCount() && pdf.startsWith("%PDF-"),
                       "the PDF has every page drawn");
    if (keep)
        *keep = pdf;
    return result;
}

// Each page a block of its own that starts a new printed page: the header with the page
// number, the captions and the layout's rows for a page in a table, the footer.
Result textDocument()
{
    QElapsedTimer t;
    t.start();
    const int perPage = ListReportData::rowsPerPage();
    const int pageCount = expectedPages();
    QString html;
    html.reserve(rowCount * 160 + pageCount * 900);
    for (int page = 1, row = 1; page <= pageCount; ++page) {
        html +=
            QStringLiteral(
                "<div%1><p><b>VELMOR DEMO S.A.S.</b><br><b>NIT: 900123456</b><br><b>Gestión General - "
                "Plantillas Dinámicas</b><br><b>Definición Plantillas Dinámicas</b><br>Página: %2</p>"
                "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"1\" border=\"1\" "
                "style=\"font-family:Arial;font-size:8pt\"><tr style=\"background:#c0c0c0\"><th>CÓDIGO</th>"
                "<th>NOMBRE</th><th>PLANTILLA</th></tr>")
                .arg(page == 1 ? QString() : QStringLiteral(" style=\"page-break-before:always\""))
                .arg(page);
        for (const int last = std::min(rowCount, row + perPage - 1); row <= last; ++row)
            html +=
                QStringLiteral("<tr><td align=\"center\">%1</td><td>%2</td><td align=\"center\">%3</td></tr>")
                    .arg(row)
                    .arg(ListReportData::templateName(row), row % 3 == 0 ? QStringLiteral("X") : QString());
        html += QLatin1String(
            "</table><p>Velmor: VGnPplad Usuario: ADMIN Formato de Fecha: dd/mm/yyyy Brenlo Works</p></div>");
    }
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
    const Result result{t.nsecsElapsed() / 1e9, pages, buffer.data().size()};

    // A page whose rows overflow it would print as two: the count shows it. Every row once.
    bench::requireSame("pages the baseline printed and pages the layout makes of the rows", pages, pageCount);
    const QString text = doc.toPlainText();
    bench::requireSame("templates the baseline printed",
                       int(text.count(QStringLiteral("PLANTILLA DINÁMICA DE PRUEBA NÚMERO "))), rowCount);
    bench::requireSame("page headers the baseline printed", int(text.count(QStringLiteral("Página: "))),
                       pageCount);
    bench::require(buffer.data().startsWith("%PDF-"), "the baseline wrote a PDF");
    return result;
}

} // namespace

int run(int argc, char** argv)
{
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
    bench::requireSame("pages", ours.pages, base.pages);
    std::printf("list report, %d templates to PDF\n", rowCount);
    std::printf("  report engine : %7.3f s  %4d pages  %6.1f pages/s  %lld bytes\n", ours.seconds, ours.pages,
                ours.pages / ours.seconds, static_cast<long long>(ours.bytes));
    std::printf("  QTextDocument : %7.3f s  %4d pages  %6.1f pages/s  %lld bytes\n", base.seconds, base.pages,
                base.pages / base.seconds, static_cast<long long>(base.bytes));
    std::printf("  ratio (QTextDocument time / engine time): %.2fx (target >= 10x)\n", base.seconds / ours.seconds);
    std::printf("  engine pages per second: %.1f (target >= 500 on one thread)\n", ours.pages / ours.seconds);
    return 0;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    return bench::benchMain("bench_listreport", [&] { return run(argc, argv); });
}
