// Bands on small layouts of our own: nested groups with subtotals, header totals and a grand
// total on a known dataset; a 200-line memo split over pages with no line lost and the page
// footer untouched; master-detail with the detail's query run again for each master; objects
// placed on the page and an overlay on every page.
#include "report/layout/ReportPreparer.h"
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/model/ReportComponent.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"
#include "report/model/PictureView.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QTest>

using namespace vgn::report;

namespace {

// Builds small report layouts in memory, prepares them and compares the resulting pages with texts
// and positions worked out by hand. Layout makes a report with one page and adds bands and memos
// to it; a test then sets band properties as a stored report would name them, registers its data
// sets and hands the report to ReportPreparer. texts() flattens the prepared pages into a list, so
// one comparison checks content, order and the absence of extra objects. ParameterQuery stands in
// for a detail table that is queried again per master. Data sets are registered by address, so
// they have to live until the last prepare() of their test.
struct Layout
{
    Report report;
    // Points into the page that report owns through its unique_ptr, so it is valid just as long as
    // report keeps that page.
    ReportPage* page = nullptr;
    // Design top of the band added last; band() moves it on before use, so the first band sits at
    // 30, the second at 60.
    double nextTop = 0;

    Layout()
    {
        page = report.add(std::make_unique<ReportPage>());
        page->setName(QStringLiteral("Page1"));
        page->setPaper(210, 297, 9);
        page->setMargins(10, 10, 10, 10);
    }
    // Adds a band of the given class, which is the Delphi class name the report uses. Design tops
    // grow by a fixed 30 px whatever the height, so tall bands overlap in the design; the order of
    // calls is what sets the order of tops.
    Band* band(const QString& cls, const QString& name, double height)
    {
        auto* b = page->add(std::make_unique<Band>(cls));
        b->setName(name);
        nextTop += 30;
        b->setGeometry(0, nextTop, page->printableWidthPx(), height);
        return b;
    }
    // Takes a ReportComponent as owner so that a memo can go on a band or straight on the page.
    // The place is relative to that owner, and the width is fixed at 500, so tests that need
    // another width or left edge call setGeometry() afterwards.
    static MemoView* memo(ReportComponent* owner, const QString& name, const QString& text, double top = 0,
                          double height = 18)
    {
        auto* m = owner->add(std::make_unique<MemoView>());
        m->setName(name);
        m->setGeometry(0, top, 500, height);
        m->setText(text);
        return m;
    }
};

// Every text of the report's objects named `name`, page by page.
QStringList texts(const PreparedReport& r, const QString& name = QString())
{
    QStringList out;
    // Pages in print order, then objects in drawing order. Text objects alone are taken, so shapes
    // do not show up in the expected lists, and an empty name takes the texts of all objects.
    for (const PreparedPage& p : r.pages)
        for (const PreparedObject& o : p.objects)
            if (o.kind == PreparedKind::Text && (name.isEmpty() || o.name == name))
                out << o.text;
    return out;
}

// Rows of a table whose query parameter is a master field: refresh() keeps the rows whose
// MASTER_ID equals the parameter's value now, as a database query run again would.
class ParameterQuery : public MemoryDataSet
{
public:
    // The base starts with its two fields and no rows; rows come in through refresh(), which picks
    // them from the table kept here.
    ParameterQuery(const QString& parameter, const QList<QVariantList>& table)
        : MemoryDataSet(QStringLiteral("frxDetail"), QStringLiteral("Detail"),
                        {QStringLiteral("MASTER_ID"), QStringLiteral("ITEM")}),
          parameter_(parameter), table_(table)
    {
    }
    void refresh(const Evaluate& evaluate) override
    {
        // Counted before anything else, so a run that finds no rows for its master counts too.
        ++runs;
        const QVariant id = evaluate(parameter_);
        // Assigning through the base replaces the rows and leaves parameter_, table_ and runs of
        // this object as they are. The new set is built from the current name, user name and
        // fields before the assignment, so expressions still find the data set under the same
        // names.
        auto* self = static_cast<MemoryDataSet*>(this);
        *self = MemoryDataSet(name(), userName(), fieldNames());
        // Compared as integers, so the variant types of the two sides need not match. For master 2
        // the five-row table of the detail test gives 2-a, 2-b and 2-c, in table order.
        for (const QVariantList& row : table_)
            if (row[0].toLongLong() == id.toLongLong())
                addRow(row);
    }
    // Public so that a test can check that the query ran at least once for each master row.
    int runs = 0;

private:
    // A report expression, not a value: it is evaluated at each refresh() and so follows the
    // current master row.
    QString parameter_;
    QList<QVariantList> table_;
};

} // namespace

// Qt Test calls the private slots one after another on a single object. The class has no fields,
// and each slot builds its own Layout and data sets, so no slot depends on what another one left
// behind.
class BandPreparationTest : public QObject
{
    Q_OBJECT

private slots:
    void groupsWithSubtotalsAndGrandTotal()
    {
        Layout l;
        // Rows are already in region and department order; a group ends where its condition's
        // value changes from one row to the next, so the order of the addRow() calls is part of
        // the test.
        MemoryDataSet emp(QStringLiteral("frxEmp"), QStringLiteral("Emp"),
                          {QStringLiteral("REGION"), QStringLiteral("DEPT"), QStringLiteral("NAME"), QStringLiteral("SALARY")});
        emp.addRow({"North", "A", "Ana", 100});
        // Its salary of 999 would show in any total that ignored the filter: North would sum to
        // 1349 and its maximum would be 999 instead of 200.
        emp.addRow({"North", "A", "Skip", 999}); // filtered out
        emp.addRow({"North", "A", "Bea", 200});
        emp.addRow({"North", "B", "Caro", 50});
        emp.addRow({"South", "C", "Dani", 10});
        emp.addRow({"South", "C", "Eva", 20});
        emp.addRow({"South", "C", "Flor", 30.5});
        l.report.dataSets().add(&emp);

        Band* region = l.band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupRegion"), 18);
        region->setProperty(QStringLiteral("Condition"), QStringLiteral("<Emp.\"REGION\">"));
        // Totals in a header print before the rows they cover, so the preparer has to know the
        // group's rows ahead: North must already say 3 people and 350, which is 100 + 200 + 50.
        Layout::memo(region, QStringLiteral("RegionHead"),
                     QStringLiteral("[Emp.\"REGION\"] ([COUNT(MasterData1)] people, [SUM(<Emp.\"SALARY\">,MasterData1)])"));
        Band* dept = l.band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupDept"), 18);
        // Written without the angle brackets of the region's condition, so both spellings of a
        // field are covered.
        dept->setProperty(QStringLiteral("Condition"), QStringLiteral("Emp.\"DEPT\""));
        Layout::memo(dept, QStringLiteral("DeptHead"), QStringLiteral("Dept [Emp.\"DEPT\"]"));
        Band* master = l.band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 18);
        master->setDataSet(QStringLiteral("frxEmp"), QStringLiteral("Emp"));
        master->setProperty(QStringLiteral("Filter"), QStringLiteral("<Emp.\"NAME\"> <> 'Skip'"));
        // Line# counts the rows printed in the innermost group and leaves out the filtered one:
        // Bea is 2 although she is the third record, and Caro starts again at 1 in department B.
        Layout::memo(master, QStringLiteral("Row"), QStringLiteral("[Line#]. [Emp.\"NAME\"]"));
        Band* deptFoot = l.band(QStringLiteral("TfrxGroupFooter"), QStringLiteral("FootDept"), 18);
        MemoView* sub = Layout::memo(deptFoot, QStringLiteral("DeptFoot"),
                                     QStringLiteral("[Emp.\"DEPT\"]: [SUM(<Emp.\"SALARY\">,MasterData1)]"));
        // The format belongs to the memo and applies to its numbers: 300 prints as 300.00, while
        // the region memos without one print 60.5 as it is.
        sub->setProperty(QStringLiteral("DisplayFormat.Kind"), QStringLiteral("fkNumeric"));
        sub->setProperty(QStringLiteral("DisplayFormat.FormatStr"), QStringLiteral("%2.2n"));
        Band* regionFoot = l.band(QStringLiteral("TfrxGroupFooter"), QStringLiteral("FootRegion"), 18);
        Layout::memo(regionFoot, QStringLiteral("RegionFoot"),
                     QStringLiteral("[Emp.\"REGION\"] max [MAX(<Emp.\"SALARY\">,MasterData1)] min [MIN(<Emp.\"SALARY\">,MasterData1)]"));
        Band* summary = l.band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary"), 18);
        // One memo mixes plain values with a format written inside the brackets. It applies to the
        // average alone: 410.5 / 6 = 68.4166… prints as 68.42, and the sums beside it stay 410.5.
        MemoView* grand = Layout::memo(summary, QStringLiteral("Grand"),
                     QStringLiteral("Total [SUM(<Emp.\"SALARY\">,MasterData1)] of [COUNT(MasterData1)], "
                                    "avg [AVG(<Emp.\"SALARY\">,MasterData1) #n%2.2f], running [SUM(<Emp.\"SALARY\">,MasterData1,2)]"));

        Layout::memo(summary, QStringLiteral("Caption"), QStringLiteral("Max (mm)")); // text, not a call
        // An event reading a total: the rows of the band's current run.
        l.report.setScriptText(QStringLiteral("procedure SummaryOnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n"
                                              "  Grand.Text := 'Total ' + IntToStr(COUNT(MasterData1)) + ' rows';\r\nend;\r\n"
                                              "begin\r\nend."));
        // The scripted run comes first and on the same report, so the handler and the memo's text
        // must be put back before the plain run below, which expects the designed expression
        // again.
        const PreparedReport scripted = [&] {
            summary->setEventHandler(QStringLiteral("OnBeforePrint"), QStringLiteral("SummaryOnBeforePrint"));
            const QString designed = grand->text();
            // The guard runs when the lambda returns, after the prepared report has been built, so
            // restoring the text cannot change the result.
            const auto cleanup = qScopeGuard([&] {
                summary->setEventHandler(QStringLiteral("OnBeforePrint"), QString());
                grand->setText(designed); // the event rewrote it, as scripts do
            });
            return ReportPreparer(l.report).prepare();
        }();
        // Six and not seven: COUNT called from script leaves out the filtered row just as it does
        // in a memo.
        QCOMPARE(texts(scripted, QStringLiteral("Grand")), QStringList{"Total 6 rows"});
        l.report.setScriptText(QString());

        const PreparedReport r = ReportPreparer(l.report).prepare();
        const QStringList expected{
            "North (3 people, 350)", "Dept A", "1. Ana", "2. Bea", "A: 300.00", "Dept B", "1. Caro", "B: 50.00",
            "North max 200 min 50",
            "South (3 people, 60.5)", "Dept C", "1. Dani", "2. Eva", "3. Flor", "C: 60.50", "South max 30.5 min 10",
            "Total 410.5 of 6, avg 68.42, running 410.5", "Max (mm)"};
        // No name is given, so the whole print is compared: a repeated header, a missing footer or
        // a band out of order fails here as well as a wrong total.
        QCOMPARE(texts(r), expected);
    }

    // AVG divides by the values it adds up: a null, or a text that is no number, is a row
    // (COUNT) but no value; a group without values averages 0. The same in the group header
    // (totals read ahead), the group footer and the summary.
    void averageLeavesOutRowsWithoutAValue()
    {
        Layout l;
        MemoryDataSet emp(QStringLiteral("frxEmp"), QStringLiteral("Emp"),
                          {QStringLiteral("DEPT"), QStringLiteral("SALARY")});
        // Department A has four rows but two values, so its average is (100 + 200) / 2 = 150.
        // Dividing by the rows would give 75.
        emp.addRow({"A", 100});
        emp.addRow({"A", QVariant()});
        emp.addRow({"A", 200});
        emp.addRow({"A", QStringLiteral("")});
        // A group whose one row has no value: the divisor would be 0, and the expected result is 0
        // rather than an error or an empty text.
        emp.addRow({"B", QVariant()});
        emp.addRow({"C", 30});
        l.report.dataSets().add(&emp);
        Band* dept = l.band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupDept"), 18);
        dept->setProperty(QStringLiteral("Condition"), QStringLiteral("<Emp.\"DEPT\">"));
        Layout::memo(dept, QStringLiteral("Head"),
                     QStringLiteral("[Emp.\"DEPT\"] avg [AVG(<Emp.\"SALARY\">,MasterData1)]"));
        // The band has no memo; its rows are there to be counted and summed by the bands around
        // it.
        Band* master = l.band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 18);
        master->setDataSet(QStringLiteral("frxEmp"), QStringLiteral("Emp"));
        Band* foot = l.band(QStringLiteral("TfrxGroupFooter"), QStringLiteral("FootDept"), 18);
        Layout::memo(foot, QStringLiteral("Foot"),
                     QStringLiteral("[COUNT(MasterData1)] rows, avg [AVG(<Emp.\"SALARY\">,MasterData1)]"));
        Band* summary = l.band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary"), 18);
        Layout::memo(summary, QStringLiteral("Grand"),
                     QStringLiteral("[COUNT(MasterData1)] rows, avg [AVG(<Emp.\"SALARY\">,MasterData1)]"));
        const PreparedReport r = ReportPreparer(l.report).prepare();
        QCOMPARE(texts(r, QStringLiteral("Head")), (QStringList{"A avg 150", "B avg 0", "C avg 30"}));
        QCOMPARE(texts(r, QStringLiteral("Foot")),
                 (QStringList{"4 rows, avg 150", "1 rows, avg 0", "1 rows, avg 30"}));
        // The summary works from the values and not from the group averages: (100 + 200 + 30) / 3
        // = 110 over six rows. Averaging 150, 0 and 30 would give 60.
        QCOMPARE(texts(r, QStringLiteral("Grand")), QStringList{"6 rows, avg 110"});
    }

    void groupStartsNewPageAndRestartsPageNumbers()
    {
        Layout l;
        // Two records share the value x, so four rows make three groups; a page break per row
        // instead of per group would give four pages.
        MemoryDataSet ds(QStringLiteral("frxD"), QStringLiteral("D"), {QStringLiteral("G")});
        for (const char* g : {"x", "x", "y", "z"})
            ds.addRow({QString::fromLatin1(g)});
        l.report.dataSets().add(&ds);
        Band* ph = l.band(QStringLiteral("TfrxPageHeader"), QStringLiteral("PageHeader1"), 18);
        Layout::memo(ph, QStringLiteral("PageNo"), QStringLiteral("Page [Page#]"));
        Band* gh = l.band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GroupHeader1"), 18);
        gh->setProperty(QStringLiteral("Condition"), QStringLiteral("<D.\"G\">"));
        gh->setProperty(QStringLiteral("StartNewPage"), QStringLiteral("True"));
        gh->setProperty(QStringLiteral("ResetPageNumbers"), QStringLiteral("True"));
        Layout::memo(gh, QStringLiteral("Head"), QStringLiteral("[D.\"G\"]"));
        Band* md = l.band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 18);
        md->setDataSet(QStringLiteral("frxD"), QStringLiteral("D"));
        const PreparedReport r = ReportPreparer(l.report).prepare();
        // The first group starts on the page that is already open: a break before it as well would
        // leave an extra page at the front.
        QCOMPARE(r.pageCount(), 3);
        QCOMPARE(texts(r, QStringLiteral("Head")), (QStringList{"x", "y", "z"}));
        // The page header prints above the group header that asks for the restart, so the number
        // has to be reset before the new page's header is made.
        QCOMPARE(texts(r, QStringLiteral("PageNo")), (QStringList{"Page 1", "Page 1", "Page 1"}));
    }

    void titleAndSummaryOnTheirOwnPages()
    {
        Layout l;
        Band* title = l.band(QStringLiteral("TfrxReportTitle"), QStringLiteral("ReportTitle1"), 18);
        Layout::memo(title, QStringLiteral("Title"), QStringLiteral("Certificate"));
        Band* md = l.band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 18);
        // No data set here: the band prints a fixed number of rows, and Line# counts them.
        md->setRowCount(2);
        // On a data band the break comes before each row. The title already occupies page 1, so
        // row 1 goes to page 2 and row 2 to page 3.
        md->setProperty(QStringLiteral("StartNewPage"), QStringLiteral("True"));
        Layout::memo(md, QStringLiteral("Row"), QStringLiteral("row [Line#] on page [Page#]"));
        Band* summary = l.band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary"), 18);
        // Room is left under row 2 on page 3, so it is this property and not lack of space that
        // moves the summary to page 4.
        summary->setProperty(QStringLiteral("StartNewPage"), QStringLiteral("True"));
        Layout::memo(summary, QStringLiteral("End"), QStringLiteral("closing page [Page#]"));
        const PreparedReport r = ReportPreparer(l.report).prepare();
        QCOMPARE(r.pageCount(), 4);
        QCOMPARE(texts(r), (QStringList{"Certificate", "row 1 on page 2", "row 2 on page 3", "closing page 4"}));
    }

    // Qt Test finds this by the _data suffix and runs the test below once for each row. The first
    // column is also used as the name of the property to set.
    void keepFooterAndKeepHeaderTakeTheirRowAlong_data()
    {
        QTest::addColumn<QString>("keep");
        QTest::addColumn<QString>("expectedOnLastPage"); // the texts of the last page
        // 1000 px of body a page at 20 px a row: the 50th row fills page 1 and the footer does not fit.
        QTest::newRow("KeepFooter") << "KeepFooter" << "row 50|total 50";
        // A title leaves room for the header only: it goes on with the first row.
        QTest::newRow("KeepHeader") << "KeepHeader" << "head|row 1|row 2|total 2";
    }
    void keepFooterAndKeepHeaderTakeTheirRowAlong()
    {
        // QFETCH looks a column up by the variable's name, so these names must match those given
        // to addColumn().
        QFETCH(QString, keep);
        QFETCH(QString, expectedOnLastPage);
        Layout l;
        // The height is the two 10 mm margins plus 1000 px, which leaves a body of exactly 1000 px
        // for bands of 20 px.
        l.page->setPaper(210, 10 + 10 + units::pxToMm(1000), 256);
        l.page->setMargins(10, 10, 10, 10);
        // For KeepHeader the title takes 970 px and the header 20, so 10 px remain, too few for a
        // 20 px row. The header must then leave page 1 and print on page 2 above row 1.
        l.band(QStringLiteral("TfrxReportTitle"), QStringLiteral("Title"), keep == QLatin1String("KeepHeader") ? 970 : 0);
        Band* header = l.band(QStringLiteral("TfrxHeader"), QStringLiteral("Header1"), 20);
        Layout::memo(header, QStringLiteral("Head"), QStringLiteral("head"), 0, 20);
        Band* md = l.band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 20);
        md->setRowCount(keep == QLatin1String("KeepHeader") ? 2 : 50);
        Layout::memo(md, QStringLiteral("Row"), QStringLiteral("row [Line#]"), 0, 20);
        Band* footer = l.band(QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"), 20);
        Layout::memo(footer, QStringLiteral("Total"), QStringLiteral("total [COUNT(MasterData1)]"), 0, 20);
        (keep == QLatin1String("KeepHeader") ? header : md)->setProperty(keep, QStringLiteral("True"));
        const PreparedReport r = ReportPreparer(l.report).prepare();
        QCOMPARE(r.pageCount(), 2);
        QStringList last;
        for (const PreparedObject& o : r.pages[1].objects)
            last << o.text;
        // The last page's texts are joined in drawing order, so this checks both which bands moved
        // and that they kept their order.
        QCOMPARE(last.join(QLatin1Char('|')), expectedOnLastPage);
        // Moved to the top of the body, in order, one under the other.
        QCOMPARE(r.pages[1].objects[0].rect.top(), units::mmToPx(10));
        // The slack of 0.01 px takes up rounding in the millimetre and pixel conversions; a real
        // overlap of 20 px bands is far larger.
        for (size_t i = 1; i < r.pages[1].objects.size(); ++i)
            QVERIFY(r.pages[1].objects[i].rect.top() >= r.pages[1].objects[i - 1].rect.bottom() - 0.01);
    }

    // Pages handed on as they are done are the pages a held run gives: a row kept with its
    // footer still moves off a page three pages after the first were handed on, and page
    // totals come from a counting pass.
    void streamedPagesMatchHeldOnes()
    {
        Layout l;
        l.page->setPaper(210, 10 + 10 + units::pxToMm(1000), 256);
        l.page->setMargins(10, 10, 10, 10);
        Band* md = l.band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 20);
        // Of the 1000 px body the page footer takes 20, and 980 / 20 = 49 rows. The 147 rows
        // therefore fill three pages exactly, and the footer with row 147 has to go to a fourth.
        md->setRowCount(49 * 3); // 49 rows a page: the footer does not fit under the last
        md->setProperty(QStringLiteral("KeepFooter"), QStringLiteral("True"));
        Layout::memo(md, QStringLiteral("Row"), QStringLiteral("row [Line#]"), 0, 20);
        Band* footer = l.band(QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"), 20);
        Layout::memo(footer, QStringLiteral("Total"), QStringLiteral("total [COUNT(MasterData1)]"), 0, 20);
        Band* pf = l.band(QStringLiteral("TfrxPageFooter"), QStringLiteral("PageFooter1"), 20);
        // TotalPages# is not known while the first pages are made, and a page handed to the sink
        // cannot be changed afterwards, so the total must be known before streaming begins.
        Layout::memo(pf, QStringLiteral("Foot"), QStringLiteral("[Page#] of [TotalPages#]"), 0, 20);

        const PreparedReport held = ReportPreparer(l.report).prepare();
        struct Collect : PageSink
        {
            PreparedReport pages;
            // The page comes by reference, so it is copied here to be kept for the comparison
            // after the run.
            void addPage(const PreparedPage& page) override { pages.pages.push_back(page); }
        } sink;
        const PreparedReport streamed = ReportPreparer(l.report).prepare(sink);
        // With a sink, pages go there and not into the returned report, which still carries the
        // warnings.
        QVERIFY(streamed.pages.empty());
        QCOMPARE(streamed.warnings, held.warnings);
        // Rows spread as 49, 49, 48 and 1: page 3 gives up its last row to stay with the footer.
        QCOMPARE(held.pageCount(), 4);
        QCOMPARE(texts(held, QStringLiteral("Foot")).last(), QStringLiteral("4 of 4"));
        QCOMPARE(texts(held, QStringLiteral("Row")).size(), 49 * 3);
        QCOMPARE(held.pages[3].objects.front().text, QStringLiteral("row 147")); // moved with the footer
        // Comparing the saved bytes covers whatever save() writes, not just the texts and
        // rectangles a test would think of listing.
        const auto bytes = [](const PreparedReport& r) {
            QBuffer b;
            b.open(QIODevice::WriteOnly);
            r.save(b);
            return b.data();
        };
        // addPage() receives pages and no title, so it is copied over to keep it from making the
        // two outputs differ.
        sink.pages.title = held.title;
        QCOMPARE(bytes(sink.pages), bytes(held));
    }

    void longMemoSplitsOverPagesWithNoLineLost()
    {
        Layout l;
        QStringList lines;
        // Each line carries its own number, so a lost, repeated or swapped line shows in the final
        // comparison.
        for (int i = 1; i <= 200; ++i)
            lines << QStringLiteral("Line %1").arg(i);
        Band* md = l.band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 20);
        md->setRowCount(1);
        // Three settings work together: the memo grows to its text, the band grows with the memo,
        // and AllowSplit lets the grown band be cut where the page ends.
        md->setStretched(true);
        md->setProperty(QStringLiteral("AllowSplit"), QStringLiteral("True"));
        MemoView* memo = Layout::memo(md, QStringLiteral("Long"), lines.join(QStringLiteral("\r\n")), 0, 20);
        memo->setStretchMode(StretchMode::ActualHeight);
        Band* pf = l.band(QStringLiteral("TfrxPageFooter"), QStringLiteral("PageFooter1"), 20);
        Layout::memo(pf, QStringLiteral("Foot"), QStringLiteral("Footer [Page#]"));

        const PreparedReport r = ReportPreparer(l.report).prepare();
        // A lower bound, since how many lines fit on a page depends on the font available where
        // the test runs.
        QVERIFY2(r.pageCount() >= 3, qPrintable(QString::number(r.pageCount())));
        // The footer's place worked out from the paper: the page height less the 10 mm bottom
        // margin, less the footer's own 20 px.
        const double footerTop = units::mmToPx(297 - 10) - 20;
        QStringList printed;
        for (int p = 0; p < r.pageCount(); ++p) {
            int footers = 0;
            for (const PreparedObject& o : r.pages[size_t(p)].objects) {
                if (o.name == QLatin1String("Foot")) {
                    ++footers;
                    QCOMPARE(o.text, QStringLiteral("Footer %1").arg(p + 1));
                    QVERIFY(qAbs(o.rect.top() - footerTop) < 0.5);
                } else if (o.name == QLatin1String("Long")) {
                    QVERIFY2(o.rect.bottom() <= footerTop + 0.5, qPrintable(QString::number(o.rect.bottom())));
                    // The rectangle alone is not enough: a piece could have a box that ends in
                    // time and still hold lines running into the footer, so the height of its
                    // lines is checked too.
                    QVERIFY(o.rect.top() + o.gapY + o.lines.size() * o.lineHeight <= footerTop + 0.5);
                    printed << o.lines;
                }
            }
            QCOMPARE(footers, 1);
        }
        // The pieces joined in page order must equal the source list, which rules out a line cut
        // in two and printed on both pages as well as a lost one.
        QCOMPARE(printed, lines);

        // An object that cannot be cut and is taller than a page prints once, cut by the paper.
        auto* shape = md->add(std::make_unique<ShapeView>());
        shape->setName(QStringLiteral("Tall"));
        // Added to the same band as the long memo, so the band still continues over several pages;
        // the shape must not be drawn again on each of them.
        shape->setGeometry(0, 0, 100, 3000);
        const PreparedReport withShape = ReportPreparer(l.report).prepare();
        int shapes = 0;
        for (const PreparedPage& p : withShape.pages)
            for (const PreparedObject& o : p.objects)
                shapes += o.name == QLatin1String("Tall");
        QCOMPARE(shapes, 1);
    }

    void detailQueryRunsAgainForEachMaster()
    {
        Layout l;
        MemoryDataSet master(QStringLiteral("frxMaster"), QStringLiteral("Master"), {QStringLiteral("ID"), QStringLiteral("NAME")});
        master.addRow({1, "First"});
        master.addRow({2, "Second"});
        master.addRow({3, "Third, with no details"});
        // Rows of masters 1 and 2 are interleaved, so the right details come out only if the rows
        // are picked again by the master's ID; no row belongs to master 3.
        ParameterQuery detail(QStringLiteral("<Master.\"ID\">"),
                              {{1, "1-a"}, {2, "2-a"}, {1, "1-b"}, {2, "2-b"}, {2, "2-c"}});
        l.report.dataSets().add(&master);
        l.report.dataSets().add(&detail);
        Band* mb = l.band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 18);
        mb->setDataSet(QStringLiteral("frxMaster"), QStringLiteral("Master"));
        Layout::memo(mb, QStringLiteral("M"), QStringLiteral("[Master.\"NAME\"]"));
        Band* db = l.band(QStringLiteral("TfrxDetailData"), QStringLiteral("DetailData1"), 18);
        db->setDataSet(QStringLiteral("frxDetail"), QStringLiteral("Detail"));
        Layout::memo(db, QStringLiteral("D"), QStringLiteral("[Detail.\"ITEM\"]"));
        Band* df = l.band(QStringLiteral("TfrxFooter"), QStringLiteral("Footer1"), 18);
        Layout::memo(df, QStringLiteral("F"), QStringLiteral("[COUNT(DetailData1)] items"));

        // Master 3 prints nothing at all, neither its own row nor a footer saying 0 items. COUNT
        // starts again for each master: 2 items, then 3, not 5.
        QCOMPARE(texts(ReportPreparer(l.report).prepare()),
                 (QStringList{"First", "1-a", "1-b", "2 items", "Second", "2-a", "2-b", "2-c", "3 items"}));
        // At least one run for each of the three masters, the one without details included, as its
        // emptiness is known only after asking. More runs are allowed.
        QVERIFY(detail.runs >= 3);
        // The same report with one property changed: a master without details now keeps its own
        // row.
        mb->setProperty(QStringLiteral("PrintIfDetailEmpty"), QStringLiteral("True"));
        QCOMPARE(texts(ReportPreparer(l.report).prepare(), QStringLiteral("M")),
                 (QStringList{"First", "Second", "Third, with no details"}));
    }

    void subreportPrintsItsPageInsideTheBand()
    {
        Layout l;
        MemoryDataSet items(QStringLiteral("frxItems"), QStringLiteral("Items"), {QStringLiteral("ITEM")});
        for (const char* i : {"first item", "second item", "third item"})
            items.addRow({QString::fromUtf8(i)});
        l.report.dataSets().add(&items);
        Band* title = l.band(QStringLiteral("TfrxReportTitle"), QStringLiteral("ReportTitle1"), 40);
        Layout::memo(title, QStringLiteral("Caption"), QStringLiteral("Invoice"));
        // A plain component that knows its class by name; its place and the page it prints are set
        // as text properties, as a report file holds them.
        auto* sub = title->add(std::make_unique<ReportComponent>(QStringLiteral("TfrxSubreport")));
        sub->setName(QStringLiteral("Subreport1"));
        sub->setProperty(QStringLiteral("Left"), QStringLiteral("10"));
        sub->setProperty(QStringLiteral("Top"), QStringLiteral("20"));
        sub->setProperty(QStringLiteral("Page"), QStringLiteral("Page2"));
        Band* after = l.band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary"), 18);
        Layout::memo(after, QStringLiteral("End"), QStringLiteral("end of invoice"));
        auto* page2 = l.report.add(std::make_unique<ReportPage>());
        page2->setName(QStringLiteral("Page2"));
        auto* md = page2->add(std::make_unique<Band>(QStringLiteral("TfrxMasterData")));
        md->setName(QStringLiteral("MasterData2"));
        // The design top of 20 on Page2 must not be added to the print: the first row is expected
        // at the subreport's top and not 20 px further down.
        md->setGeometry(0, 20, 300, 18);
        md->setDataSet(QStringLiteral("frxItems"), QStringLiteral("Items"));
        Layout::memo(md, QStringLiteral("Item"), QStringLiteral("[Items.\"ITEM\"]"));

        const PreparedReport r = ReportPreparer(l.report).prepare();
        // Page2 prints inside the title and not as a page of its own as well, so one page remains.
        QCOMPARE(r.pageCount(), 1);
        QCOMPARE(texts(r), (QStringList{"Invoice", "first item", "second item", "third item", "end of invoice"}));
        const auto& objects = r.pages[0].objects;
        const double titleTop = units::mmToPx(10);
        // Top 20 and left 10 of the subreport are counted from the title band, which itself begins
        // at the page margins.
        QCOMPARE(objects[1].rect.top(), titleTop + 20);
        QCOMPARE(objects[1].rect.left(), units::mmToPx(10) + 10);
        // The title grew to hold the three rows, so the summary comes below them.
        QVERIFY(objects[4].rect.top() >= objects[3].rect.bottom() - 0.01);
    }

    void columnsFillRowsAndFirstLastPageBands()
    {
        Layout l;
        Band* ph = l.band(QStringLiteral("TfrxPageHeader"), QStringLiteral("PageHeader1"), 18);
        ph->setProperty(QStringLiteral("PrintOnFirstPage"), QStringLiteral("False"));
        Layout::memo(ph, QStringLiteral("Head"), QStringLiteral("head [Page#]"));
        Band* md = l.band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 20);
        md->setRowCount(7);
        md->setProperty(QStringLiteral("Columns"), QStringLiteral("3"));
        md->setProperty(QStringLiteral("ColumnWidth"), QStringLiteral("200"));
        auto* cell = Layout::memo(md, QStringLiteral("Cell"), QStringLiteral("r[Line#]"));
        // The helper's width of 500 would reach over the neighbouring columns, so the cell is cut
        // to fit a column of 200.
        cell->setGeometry(0, 0, 190, 20);
        md->setProperty(QStringLiteral("Child"), QStringLiteral("Blank"));
        Band* blank = l.band(QStringLiteral("TfrxChild"), QStringLiteral("Blank"), 20);
        // Counts rows, not lines of cells: with seven printed, two fillers bring the list to nine,
        // which also completes the third line of three.
        blank->setProperty(QStringLiteral("ToNRows"), QStringLiteral("9"));
        Layout::memo(blank, QStringLiteral("Filler"), QStringLiteral("-"));
        Band* big = l.band(QStringLiteral("TfrxReportSummary"), QStringLiteral("Summary"), 1000); // forces page 2
        Layout::memo(big, QStringLiteral("Tall"), QStringLiteral("summary"));
        Band* pf = l.band(QStringLiteral("TfrxPageFooter"), QStringLiteral("PageFooter1"), 18);
        pf->setProperty(QStringLiteral("PrintOnLastPage"), QStringLiteral("False"));
        Layout::memo(pf, QStringLiteral("Foot"), QStringLiteral("foot [Page#]"));

        const PreparedReport r = ReportPreparer(l.report).prepare();
        QCOMPARE(r.pageCount(), 2);
        // Both rules are seen from each side: the header is missing on page 1 and present on page
        // 2, the footer the other way round.
        QCOMPARE(texts(r, QStringLiteral("Head")), QStringList{"head 2"});
        QCOMPARE(texts(r, QStringLiteral("Foot")), QStringList{"foot 1"});
        // Seven rows across three columns: rows of three, left to right.
        std::vector<QPointF> at;
        for (const PreparedObject& o : r.pages[0].objects)
            if (o.name == QLatin1String("Cell"))
                at.push_back(o.rect.topLeft());
        QCOMPARE(int(at.size()), 7);
        QCOMPARE(at[1].x() - at[0].x(), 200.0);
        QCOMPARE(at[2].x() - at[0].x(), 400.0);
        QCOMPARE(at[1].y(), at[0].y());
        QCOMPARE(at[3].x(), at[0].x());
        QCOMPARE(at[3].y() - at[0].y(), 20.0);
        // Index 6 is the seventh cell: 6 / 3 = 2 full lines lie above it, so it stands 2 × 20 = 40
        // px below the first, back in the first column.
        QCOMPARE(at[6].y() - at[0].y(), 40.0);
        // The child fills the list to nine rows, after the last row only.
        QCOMPARE(texts(r, QStringLiteral("Filler")).size(), 2);
    }

    // A script that changes an object's attributes row by row (colour, place, visibility, text)
    // shows each change on its own row and nothing of it on the rows after.
    void scriptChangesShowOnTheirOwnRows()
    {
        Layout l;
        Band* md = l.band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 20);
        md->setRowCount(6);
        md->setEventHandler(QStringLiteral("OnBeforePrint"), QStringLiteral("MasterData1OnBeforePrint"));
        Layout::memo(md, QStringLiteral("Cell"), QStringLiteral("row [Line#]"));
        // Placed at 600, just past the right edge of Cell when the script moves it to 100 with its
        // width of 500.
        Layout::memo(md, QStringLiteral("Flag"), QStringLiteral("flag"), 0)->setGeometry(600, 0, 50, 18);
        // Both branches set colour and left edge, so each row states its full look. Flag is hidden
        // on row 3 and has its own text on row 5, so rows 4 and 6 show whether it comes back.
        l.report.setScriptText(QStringLiteral(
            "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n"
            "  if <Line#> mod 2 = 0 then begin Cell.Font.Color := 255; Cell.Left := 100 end\r\n"
            "  else begin Cell.Font.Color := 0; Cell.Left := 0 end;\r\n"
            "  Flag.Visible := <Line#> <> 3;\r\n"
            "  if <Line#> = 5 then Flag.Text := 'five' else Flag.Text := 'flag';\r\n"
            "end;\r\n\r\nbegin\r\nend."));
        const PreparedReport r = ReportPreparer(l.report).prepare();
        QCOMPARE(texts(r, QStringLiteral("Cell")).size(), 6);
        QStringList flags;
        // Advanced by Cell objects alone, because Flag is missing on row 3 and could not keep
        // count of the rows.
        int row = 0;
        for (const PreparedObject& o : r.pages.at(0).objects) {
            if (o.name == QLatin1String("Flag")) {
                flags << o.text;
                continue;
            }
            if (o.name != QLatin1String("Cell"))
                continue;
            ++row;
            const bool even = row % 2 == 0;
            QCOMPARE(o.text, QStringLiteral("row %1").arg(row));
            // The script's colour 255 has red in its lowest byte, so it must come out as pure red,
            // not blue.
            QCOMPARE(o.font.color, even ? QColor(Qt::red) : QColor(Qt::black));
            QCOMPARE(o.rect.left(), units::mmToPx(10) + (even ? 100 : 0));
        }
        // Five flags for six rows: 1, 2, 4, 5 and 6. A change of text that stayed would make the
        // last one read five as well.
        QCOMPARE(flags, (QStringList{QStringLiteral("flag"), QStringLiteral("flag"), QStringLiteral("flag"),
                                     QStringLiteral("five"), QStringLiteral("flag")}));
    }

    void pageObjectsAndOverlayOnEveryPage()
    {
        Layout l;
        Band* md = l.band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 100);
        md->setRowCount(20); // about 10 rows a page
        Layout::memo(md, QStringLiteral("Row"), QStringLiteral("Row [Line#]"));
        // The owner is the page and not a band, so the memo belongs to the sheet: it repeats on
        // each page, and Page# is worked out anew each time.
        MemoView* onPage = Layout::memo(l.page, QStringLiteral("Draft"), QStringLiteral("DRAFT page [Page#]"), 500);
        onPage->setGeometry(40, 500, 300, 20);
        Band* overlay = l.band(QStringLiteral("TfrxOverlay"), QStringLiteral("Overlay1"), 40);
        // Replaces the top that band() gave it, since an overlay is placed by its design position
        // and does not flow with the bands.
        overlay->setGeometry(0, 300, l.page->printableWidthPx(), 40);
        Layout::memo(overlay, QStringLiteral("Stamp"), QStringLiteral("CONFIDENTIAL"));

        const PreparedReport r = ReportPreparer(l.report).prepare();
        QVERIFY(r.pageCount() >= 2);
        const double x0 = units::mmToPx(10), y0 = units::mmToPx(10);
        for (int p = 0; p < r.pageCount(); ++p) {
            const auto& objects = r.pages[size_t(p)].objects;
            // Both lie under the rows: first in drawing order, at their design place.
            QCOMPARE(objects.at(0).name, QStringLiteral("Draft"));
            QCOMPARE(objects.at(0).text, QStringLiteral("DRAFT page %1").arg(p + 1));
            QCOMPARE(objects.at(0).rect.topLeft(), QPointF(x0 + 40, y0 + 500));
            QCOMPARE(objects.at(1).name, QStringLiteral("Stamp"));
            QCOMPARE(objects.at(1).rect.top(), y0 + 300);
        }
        // The other drawing order: the overlay now comes after the rows, so it is the last object
        // of the page.
        overlay->setProperty(QStringLiteral("PrintOnTop"), QStringLiteral("True"));
        const PreparedReport onTop = ReportPreparer(l.report).prepare();
        QCOMPARE(onTop.pages[0].objects.back().name, QStringLiteral("Stamp"));
    }
};

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin while QGuiApplication is constructed, so this has to come
    // first; the test then runs on machines without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Fonts and text measurement need a GUI application object, and it must exist for as long as
    // the tests run.
    QGuiApplication app(argc, argv);
    BandPreparationTest t;
    // qExec() returns the number of failed tests, so the process exits with 0 when they pass.
    return QTest::qExec(&t, argc, argv);
}
#include "band_preparation_test.moc"
