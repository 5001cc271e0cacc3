// The templates list report over 10,000 templates (223 pages) to PNG files. The baseline is the
// export as it was: each page drawn and written by Qt's PNG writer, one after the other, on one
// thread. Against it, in the same run: the exporter on one thread, on 4 and on every core.
// The aim: 4 threads at least 4x faster than the baseline on a 4-core machine; the speed-up of
// 4 threads over the exporter's own one thread shows how the work spreads.
#include "ListReportData.h"
#include "report/export/ImageExporter.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImageWriter>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstdlib>

using namespace vgn::report;

namespace {

PreparedReport listReport(int rows)
{
    ListReportData data(rows);
    Report report;
    data.buildInto(report);
    return ReportPreparer(report).prepare();
}

double qtWriterSeconds(const PreparedReport& prepared)
{
    QTemporaryDir dir;
    const ImageExporter png(QStringLiteral("png"));
    const QStringList names = ImageExporter::fileNames(dir.filePath(QStringLiteral("list.png")), prepared.pageCount());
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < prepared.pageCount(); ++i) {
        QImageWriter writer(names[i], "png");
        if (!writer.write(png.renderPage(prepared.pages[size_t(i)]))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(names[i]));
            std::exit(1);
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
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    const PreparedReport prepared = listReport(10000);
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
