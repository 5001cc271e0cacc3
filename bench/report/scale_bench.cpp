// The templates list report over 10,000 and 100,000 rows, prepared straight into a PDF (pages
// handed to the writer as they are done). Prints seconds, pages and the process's peak resident
// memory after each, and how the time per page at 100,000 rows compares with 10,000; the aims
// are under 200 MB at 100,000 rows and at most 1.2 times the time per page. Last, for
// comparison, the same 100,000 rows prepared whole and then exported (pages all held). Each
// run must have drawn the pages the layout makes of its rows into a PDF before any ratio.
#include "../BenchCheck.h"
#include "ListReportData.h"
#include "report/export/PdfExporter.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>
#include <sys/resource.h>

using namespace vgn::report;

namespace {

struct Result
{
    double seconds = 0;
    int pages = 0;
    qint64 bytes = 0;
    double peakMb = 0;
};

double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024.0; // kilobytes on Linux
}

Result run(int rows, bool streamed = true)
{
    ListReportData data(rows);
    Report report;
    data.buildInto(report);
    Result r;
    PdfExporter pdf;
    pdf.onProgress = [&r](int done, int) { r.pages = done; };
    QElapsedTimer t;
    t.start();
    ReportPreparer preparer(report);
    if (streamed) {
        r.bytes = pdf.exportPrepared(preparer).size();
    } else {
        const PreparedReport prepared = preparer.prepare();
        r.bytes = pdf.exportToBytes(prepared).size();
    }
    r.seconds = t.nsecsElapsed() / 1e9;
    r.peakMb = peakResidentMb();
    bench::requireSame("pages drawn of " + std::to_string(rows) + " rows and pages the layout makes of them",
                       r.pages, ListReportData::pagesFor(rows));
    bench::require(r.bytes > 1000, "a PDF of " + std::to_string(rows) + " rows was written");
    return r;
}

} // namespace

int benchmark()
{
    const Result small = run(10000);
    const Result large = run(100000);
    std::printf("list report prepared straight into PDF\n");
    for (const auto& [rows, r] : {std::pair{10000, small}, std::pair{100000, large}})
        std::printf("  %6d rows: %7.3f s  %5d pages  %7.3f ms/page  %9lld bytes  peak RSS %6.1f MB\n", rows, r.seconds,
                    r.pages, 1000 * r.seconds / r.pages, static_cast<long long>(r.bytes), r.peakMb);
    const double ratio = (large.seconds / large.pages) / (small.seconds / small.pages);
    std::printf("  time per page, 100,000 / 10,000 rows: %.2f (target <= 1.20)\n", ratio);
    std::printf("  peak RSS at 100,000 rows: %.1f MB (target < 200 MB)\n", large.peakMb);
    const Result held = run(100000, false);
    std::printf("  for comparison, 100,000 rows with every page held: %.3f s, peak RSS %.1f MB\n", held.seconds,
                held.peakMb);
    return 0;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    return bench::benchMain("bench_report_scale", benchmark);
}
