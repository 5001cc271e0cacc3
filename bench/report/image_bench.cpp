// The templates list report over 10,000 templates (223 pages) to PNG files. The baseline is the
// export as it was: each page drawn and written by Qt's PNG writer, one after the other, on one
// thread. Against it, in the same run: the exporter on one thread, on 4 and on every core.
// The aim: 4 threads at least 4x faster than the baseline on a 4-core machine; the speed-up of
// 4 threads over the exporter's own one thread shows how the work spreads. Before the ratios
// every run must have written a file per page, and the exporter's pages must read back as the
// baseline's (first, middle and last compared pixel for pixel).
#include "../BenchCheck.h"
#include "ListReportData.h"
#include "report/export/ImageExporter.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <stdexcept>

using namespace vgn::report;

namespace {

PreparedReport listReport(int rows)
{
    ListReportData data(rows);
    Report report;
    data.buildInto(report);
    return ReportPreparer(report).prepare();
}

// The baseline's files, kept for comparing the exporter's with.
QTemporaryDir baselineDir;

QImage readPng(const QString& path)
{
    QImageReader reader(path, "png");
    return reader.read().convertToFormat(QImage::Format_RGB32);
}

// A file per page, and the pages the baseline drew.
void checkFiles(const QTemporaryDir& dir, const PreparedReport& prepared, const std::string& run)
{
    const QStringList names =
        ImageExporter::fileNames(dir.filePath(QStringLiteral("list.png")), prepared.pageCount());
    const QStringList baseline =
        ImageExporter::fileNames(baselineDir.filePath(QStringLiteral("list.png")), prepared.pageCount());
    for (const QString& name : names)
        bench::require(QFileInfo(name).size() > 0,
                       run + ": a file for every page (" + name.toStdString() + ")");
    bench::requireSame(run + ": PNG files written", int(QDir(dir.path()).entryList(QDir::Files).size()),
                       prepared.pageCount());
    for (const int page : {0, prepared.pageCount() / 2, prepared.pageCount() - 1}) {
        const QImage ours = readPng(names[page]);
        bench::require(!ours.isNull() && ours == readPng(baseline[page]),
                       run + ": page " + std::to_string(page + 1) + " reads as the baseline drew it");
    }
}

double qtWriterSeconds(const PreparedReport& prepared)
{
    QTemporaryDir& dir = baselineDir;
    const ImageExporter png(QStringLiteral("png"));
    const QStringList names = ImageExporter::fileNames(dir.filePath(QStringLiteral("list.png")), prepared.pageCount());
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < prepared.pageCount(); ++i) {
        QImageWriter writer(names[i], "png");
        if (!writer.write(png.renderPage(prepared.pages[size_t(i)]))) {
            throw std::runtime_error("cannot write " + names[i].toStdString());
        }
    }
    return t.nsecsElapsed() / 1e9;
}

double exportSeconds(const PreparedReport& prepared, int threads)
{
    QTemporaryDir dir;
    ImageExporter png(QStringLiteral("png"));
    png.setThreads(threads);
    QElapsedTimer t;
    t.start();
    png.exportToFile(prepared, dir.filePath(QStringLiteral("list.png")));
    const double seconds = t.nsecsElapsed() / 1e9;
    checkFiles(dir, prepared, "exporter on " + std::to_string(threads) + " threads");
    return seconds;
}

} // namespace

int benchmark()
{
    const PreparedReport prepared = listReport(10000);
    bench::requireSame("pages of the list and pages the layout makes", prepared.pageCount(),
                       ListReportData::pagesFor(10000));
    const int cores = QThread::idealThreadCount();
    const double baseline = qtWriterSeconds(prepared);
    const double one = exportSeconds(prepared, 1);
    const double four = exportSeconds(prepared, 4);
    const double all = exportSeconds(prepared, cores);
    std::printf("list report, %d pages to PNG files\n", prepared.pageCount());
    std::printf("  Qt's PNG writer, 1 thread (baseline) : %7.3f s\n", baseline);
    std::printf("  exporter, 1 thread                   : %7.3f s  %.2fx\n", one, baseline / one);
    std::printf("  exporter, 4 threads                  : %7.3f s  %.2fx\n", four, baseline / four);
    std::printf("  exporter, %2d threads                 : %7.3f s  %.2fx\n", cores, all, baseline / all);
    std::printf("  4 threads over the baseline: %.2fx (target >= 4x on a 4-core machine)\n", baseline / four);
    std::printf("  4 threads over the exporter's one thread: %.2fx\n", one / four);
    return 0;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    return bench::benchMain("bench_image_export", benchmark);
}
