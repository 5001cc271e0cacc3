// A 10,000-row payroll-style report with two group levels (department and area), a group
// footer subtotal, a header total and a grand total, against the same report with no groups
// and no totals, prepared in the same run. Before the ratio both must have printed every row,
// the grouped one each group's header and footer and the grand total. Prints both times and
// what the groups cost.
#include "../BenchCheck.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/model/ReportPage.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <cstdio>

using namespace vgn::report;

namespace {

// The group arithmetic relies on this being a multiple of 2500: 10000 / 2500 gives 4 areas and
// 10000 / 100 gives 100 departments. With 10050 rows the data would hold 101 departments while
// checkPrinted's integer division still expected 100.
constexpr int rowCount = 10000;

// The report is handed the address of rows, a member of the same object, so a Payroll has to stay
// in place while its report is prepared.
struct Payroll
{
    Report report;
    MemoryDataSet rows{QStringLiteral("frxPay"), QStringLiteral("Pay"),
                       {QStringLiteral("AREA"), QStringLiteral("DEPT"), QStringLiteral("NAME"), QStringLiteral("SALARY")}};
    ReportPage* page = nullptr;
    double top = 0;

    explicit Payroll(bool grouped)
    {
        // Integer division keeps the rows of a group next to each other and nests departments
        // inside areas: rows 0 to 2499 are Area 0 with Dept 0 to 24, and row 2500 opens both Area
        // 1 and Dept 25. Salaries repeat every 97 rows, from 1000.0 up to 1000 + 96 * 13.5 =
        // 2296.0.
        for (int i = 0; i < rowCount; ++i)
            rows.addRow({QStringLiteral("Area %1").arg(i / 2500), QStringLiteral("Dept %1").arg(i / 100),
                         QStringLiteral("Employee number %1").arg(i), 1000.0 + (i % 97) * 13.5});
        report.dataSets().add(&rows);
        page = report.add(std::make_unique<ReportPage>());
        page->setName(QStringLiteral("Page1"));
        page->setPaper(210, 297, 9);
        page->setMargins(10, 10, 10, 10);
        // Bands are stacked in the order they are created, so the outer group's header comes
        // first, then the inner one, both above the master band.
        if (grouped) {
            Band* area = band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupArea"));
            area->setProperty(QStringLiteral("Condition"), QStringLiteral("<Pay.\"AREA\">"));
            memo(area, QStringLiteral("[Pay.\"AREA\"] total [SUM(<Pay.\"SALARY\">,MasterData1) #n%2.2n]"));
            Band* dept = band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupDept"));
            dept->setProperty(QStringLiteral("Condition"), QStringLiteral("<Pay.\"DEPT\">"));
            memo(dept, QStringLiteral("[Pay.\"DEPT\"]"));
        }
        // The SUM and COUNT expressions refer to this band by name, and checkPrinted looks for its
        // memo, so a rename has to reach all of them.
        Band* master = band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"));
        master->setDataSet(QStringLiteral("frxPay"), QStringLiteral("Pay"));
        memo(master, QStringLiteral("[Line#] [Pay.\"NAME\"] [Pay.\"SALARY\" #n%2.2n]"));
        // Footers mirror the headers, inner group first: the department closes before the area
        // that contains it, and the summary comes last.
        if (grouped) {
            memo(band(QStringLiteral("TfrxGroupFooter"), QStringLiteral("FootDept")),
                 QStringLiteral("Subtotal [SUM(<Pay.\"SALARY\">,MasterData1) #n%2.2n] of [COUNT(MasterData1)]"));
            memo(band(QStringLiteral("TfrxGroupFooter"), QStringLiteral("FootArea")),
                 QStringLiteral("Area [Pay.\"AREA\"]: [SUM(<Pay.\"SALARY\">,MasterData1) #n%2.2n]"));
            memo(band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary")),
                 QStringLiteral("Total [SUM(<Pay.\"SALARY\">,MasterData1) #n%2.2n]"));
        }
    }
    // The page owns the new band; the pointer returned is for setting it up further.
    Band* band(const QString& cls, const QString& name)
    {
        auto* b = page->add(std::make_unique<Band>(cls));
        b->setName(name);
        // Advancing before use puts the first band at 30 and the next at 60. With a height of 18
        // that leaves a gap of 12, so bands do not overlap.
        top += 30;
        b->setGeometry(0, top, page->printableWidthPx(), 18);
        return b;
    }
    static void memo(Band* b, const QString& text)
    {
        auto* m = b->add(std::make_unique<MemoView>());
        // checkPrinted finds printed objects by this derived name, for example GroupDept gives
        // GroupDeptMemo.
        m->setName(b->name() + QStringLiteral("Memo"));
        m->setGeometry(0, 0, 600, 18);
        m->setText(text);
    }
};

struct Result
{
    double seconds;
    int pages;
};

// Counts exact name matches over all pages, so a header printed again on a later page would raise
// the count and no longer match the expected number.
int printed(const PreparedReport& r, const QString& memo)
{
    int n = 0;
    for (const PreparedPage& page : r.pages)
        for (const PreparedObject& o : page.objects)
            n += o.name == memo ? 1 : 0;
    return n;
}

// 100 departments in 4 areas; the plain report prints no band of a group.
void checkPrinted(const PreparedReport& r, bool grouped)
{
    const char* side = grouped ? "grouped: " : "plain: ";
    bench::requireSame(std::string(side) + "rows printed", printed(r, QStringLiteral("MasterData1Memo")),
                       rowCount);
    // The divisors 100 and 2500 here repeat those that build the rows in Payroll's constructor;
    // change them together.
    bench::requireSame(std::string(side) + "department headers", printed(r, QStringLiteral("GroupDeptMemo")),
                       grouped ? rowCount / 100 : 0);
    bench::requireSame(std::string(side) + "department subtotals", printed(r, QStringLiteral("FootDeptMemo")),
                       grouped ? rowCount / 100 : 0);
    bench::requireSame(std::string(side) + "area headers", printed(r, QStringLiteral("GroupAreaMemo")),
                       grouped ? rowCount / 2500 : 0);
    bench::requireSame(std::string(side) + "area totals", printed(r, QStringLiteral("FootAreaMemo")),
                       grouped ? rowCount / 2500 : 0);
    bench::requireSame(std::string(side) + "grand totals", printed(r, QStringLiteral("SummaryMemo")),
                       grouped ? 1 : 0);
}

Result run(bool grouped)
{
    // Building the rows and the layout happens before the timer starts, so it is not part of the
    // measured time.
    Payroll p(grouped);
    QElapsedTimer t;
    t.start();
    const PreparedReport r = ReportPreparer(p.report).prepare();
    // The clock is read before checkPrinted walks the pages, which keeps the checking out of the
    // result.
    const Result result{t.nsecsElapsed() / 1e9, r.pageCount()};
    checkPrinted(r, grouped);
    return result;
}

} // namespace

int benchmark()
{
    run(false); // warm the font caches
    const Result plain = run(false);
    const Result grouped = run(true);
    std::printf("payroll report, %d rows prepared\n", rowCount);
    std::printf("  no groups             : %7.3f s  %4d pages\n", plain.seconds, plain.pages);
    std::printf("  2 group levels, totals: %7.3f s  %4d pages\n", grouped.seconds, grouped.pages);
    // Above 1 means the groups and totals cost time: 0.30 s against 0.20 s would print 1.50x.
    std::printf("  ratio (grouped time / plain time): %.2fx\n", grouped.seconds / plain.seconds);
    return 0;
}

int main(int argc, char** argv)
{
    // A platform already set in the environment is kept; unset or empty becomes offscreen, so no
    // display is needed. This must come before QGuiApplication, which picks its platform when
    // constructed.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv);
    return bench::benchMain("bench_grouped_report", benchmark);
}
