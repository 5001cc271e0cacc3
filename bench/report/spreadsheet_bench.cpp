// The templates list report over 12,000 templates, with the company's logo on every page as
// `report list` prints it, exported to XLSX and to the XML spreadsheet against the same prepared
// pages exported to PDF in the same run (best of three each). Before any ratio is printed each
// output is read back: the PDF must have drawn every page, each spreadsheet must hold every
// template code exactly once as a number, and the XLSX must place the logo on every page.
#include "ListReportData.h"
#include "report/export/PdfExporter.h"
#include "report/export/XlsxExporter.h"
#include "report/export/XmlSpreadsheetExporter.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Report.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QXmlStreamReader>

#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <stdexcept>

using namespace vgn::report;

namespace {

constexpr int defaultRows = 12000;
constexpr int runs = 3;

struct Result
{
    double seconds = 1e18; // best of the runs
    QByteArray bytes;      // of the last run
};

Result timed(const std::function<QByteArray()>& exportOnce)
{
    Result r;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        r.bytes = exportOnce();
        r.seconds = std::min(r.seconds, t.nsecsElapsed() / 1e9);
    }
    return r;
}

QByteArray zipPart(const QByteArray& zipBytes, const char* name)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source =
        zip_source_buffer_create(zipBytes.constData(), zip_uint64_t(zipBytes.size()), 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        zip_source_free(source);
        zip_error_fini(&error);
        throw std::runtime_error("the XLSX is no zip package");
    }
    zip_stat_t stat;
    zip_file_t* file = zip_stat(archive, name, 0, &stat) == 0 ? zip_fopen(archive, name, 0) : nullptr;
    QByteArray out;
    if (file) {
        out.resize(qsizetype(stat.size));
        if (zip_fread(file, out.data(), stat.size) != zip_int64_t(stat.size))
            out.clear();
        zip_fclose(file);
    }
    zip_discard(archive); // frees the source too
    zip_error_fini(&error);
    if (out.isEmpty())
        throw std::runtime_error(std::string("the XLSX has no ") + name);
    return out;
}

// Every template code 1..rows found exactly once among the numeric cells of `xml`: the element
// `cell`, numeric when `isNumber` says so, its number the text of the element `value` inside.
void checkCodes(const QByteArray& xml, const char* format, int rows, const QString& cell,
                const QString& value, const std::function<bool(const QXmlStreamAttributes&)>& isNumber)
{
    std::vector<int> seen(size_t(rows) + 1, 0);
    QXmlStreamReader x(xml);
    bool inNumber = false;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == cell)
            inNumber = isNumber(x.attributes());
        if (x.name() == value && inNumber) {
            bool ok = false;
            const int code = x.readElementText().toInt(&ok);
            if (ok && code >= 1 && code <= rows)
                ++seen[size_t(code)];
        }
    }
    if (x.hasError())
        throw std::runtime_error(std::string(format) + " does not parse: " + x.errorString().toStdString());
    const auto wrong = std::find_if(seen.begin() + 1, seen.end(), [](int n) { return n != 1; });
    if (wrong != seen.end())
        throw std::runtime_error(std::string(format) + ": template code " +
                                 std::to_string(wrong - seen.begin()) + " found " + std::to_string(*wrong) +
                                 " times");
}

// A company logo of the demo's size, as PNG bytes.
QByteArray logo()
{
    QImage image(160, 100, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.fillRect(10, 10, 60, 80, Qt::darkBlue);
    painter.drawText(image.rect().adjusted(75, 0, 0, 0), Qt::AlignVCenter, QStringLiteral("VELMOR"));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void keep(const QString& folder, const QString& name, const QByteArray& bytes)
{
    QFile out(QDir(folder).filePath(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + out.fileName().toStdString());
}

int benchmark(int rows, const QString& keepFolder)
{
    ListReportData data(rows);
    MemoryDataSet company(data.company.name(), data.company.userName(), data.company.fieldNames());
    company.addRow({QStringLiteral("VELMOR DEMO S.A.S."), QStringLiteral("900123456"), logo()});
    Report report;
    vgn::module::BuiltinLayouts::buildGnPplad(report);
    report.dataSets().offer(&data.templates);
    report.dataSets().offer(&company);
    report.onGetValue = [](const QString& n, QVariant& v) {
        if (n.compare(QLatin1String("gStCodUsua"), Qt::CaseInsensitive) == 0)
            v = QStringLiteral("ADMIN");
        else if (n.compare(QLatin1String("gStDateFormat"), Qt::CaseInsensitive) == 0)
            v = QStringLiteral("dd/mm/yyyy");
    };
    // The pages are prepared once for all three exports; the preparation's time, best of the
    // runs too, is what the list command spends before any of them.
    PreparedReport prepared;
    double prepareSeconds = 1e18;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        ReportPreparer preparer(report);
        preparer.setStartTime(QDateTime(QDate(2024, 1, 31), QTime(12, 0))); // the same pages in every run
        prepared = preparer.prepare();
        prepareSeconds = std::min(prepareSeconds, t.nsecsElapsed() / 1e9);
    }

    PdfExporter pdfExporter;
    int pdfPages = 0;
    pdfExporter.onProgress = [&pdfPages](int done, int) { pdfPages = std::max(pdfPages, done); };
    const Result pdf = timed([&] { return pdfExporter.exportToBytes(prepared); });
    const Result xlsx = timed([&] { return XlsxExporter().exportToBytes(prepared); });
    const Result xml = timed([&] { return XmlSpreadsheetExporter().exportToBytes(prepared); });

    if (pdfPages != prepared.pageCount() || !pdf.bytes.startsWith("%PDF-"))
        throw std::runtime_error("the PDF drew " + std::to_string(pdfPages) + " of " +
                                 std::to_string(prepared.pageCount()) + " pages");
    checkCodes(zipPart(xlsx.bytes, "xl/worksheets/sheet1.xml"), "XLSX", rows, QStringLiteral("c"),
               QStringLiteral("v"),
               [](const QXmlStreamAttributes& a) { return !a.hasAttribute(QLatin1String("t")); });
    if (const int logos = int(zipPart(xlsx.bytes, "xl/drawings/drawing1.xml").count("<xdr:pic>"));
        logos != prepared.pageCount())
        throw std::runtime_error("the XLSX holds " + std::to_string(logos) + " logos for " +
                                 std::to_string(prepared.pageCount()) + " pages");
    checkCodes(xml.bytes, "XML spreadsheet", rows, QStringLiteral("Data"), QStringLiteral("Data"),
               [](const QXmlStreamAttributes& a) {
                   return a.value(QLatin1String("ss:Type")) == QLatin1String("Number");
               });
    if (!keepFolder.isEmpty()) {
        keep(keepFolder, QStringLiteral("list.pdf"), pdf.bytes);
        keep(keepFolder, QStringLiteral("list.xlsx"), xlsx.bytes);
        keep(keepFolder, QStringLiteral("list.xml"), xml.bytes);
    }

    std::printf(
        "list report, %d templates with the logo, %d pages (prepared in %.3f s), exports best of %d\n", rows,
        prepared.pageCount(), prepareSeconds, runs);
    std::printf("  PDF             : %7.3f s  %10lld bytes\n", pdf.seconds,
                static_cast<long long>(pdf.bytes.size()));
    std::printf("  XLSX            : %7.3f s  %10lld bytes\n", xlsx.seconds,
                static_cast<long long>(xlsx.bytes.size()));
    std::printf("  XML spreadsheet : %7.3f s  %10lld bytes\n", xml.seconds,
                static_cast<long long>(xml.bytes.size()));
    const auto ratios = [&](const char* name, double seconds) {
        std::printf("  %-15s / PDF time: %5.2f export alone, %5.2f with the preparation (target <= 2.00)\n",
                    name, seconds / pdf.seconds, (prepareSeconds + seconds) / (prepareSeconds + pdf.seconds));
    };
    ratios("XLSX", xlsx.seconds);
    ratios("XML spreadsheet", xml.seconds);
    return 0;
}

} // namespace

// bench_spreadsheet_export [ROWS] [--keep FOLDER]: FOLDER receives the three files of the last run.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    int rows = defaultRows;
    QString keepFolder;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--keep") == 0 && i + 1 < argc) {
            keepFolder = QString::fromLocal8Bit(argv[++i]);
        } else {
            bool ok = false;
            rows = QByteArray(argv[i]).toInt(&ok);
            if (!ok || rows < 1) {
                std::fprintf(stderr, "usage: %s [ROWS] [--keep FOLDER]\n", argv[0]);
                return 2;
            }
        }
    }
    try {
        return benchmark(rows, keepFolder);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_spreadsheet_export: %s\n", e.what());
        return 1;
    }
}
