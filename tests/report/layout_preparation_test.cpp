// Page preparation: the list report's pages (headers on every page, rows never cut, the check
// box per row), stretching and shifting, two passes for TOTALPAGES#, progress with cancel, and
// the errors of a failing dataset and of a picture field that holds no picture.
#include "layout_fixtures.h"

#include "report/layout/PreparationError.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"

#include <QTest>

using namespace vgn::report;
using vgn::testing::ListReport;

namespace {

// Returns pointers into page.objects in stored order. They hold only while the prepared report
// lives unchanged. The result is empty when nothing has that name, so calling front() on it relies
// on the object having been printed.
std::vector<const PreparedObject*> named(const PreparedPage& page, const QString& name)
{
    std::vector<const PreparedObject*> out;
    for (const PreparedObject& o : page.objects)
        if (o.name == name)
            out.push_back(&o);
    return out;
}

// A one-page report with one stretched master band over `rows` fixed rows.
struct SmallReport
{
    Report report;
    // This pointer and master refer to objects that the report owns.
    ReportPage* page = nullptr;
    Band* master = nullptr;
    SmallReport()
    {
        page = report.add(std::make_unique<ReportPage>());
        page->setName(QStringLiteral("Page1"));
        page->setPaper(210, 297, 9);
        page->setMargins(10, 10, 10, 10);
        master = page->add(std::make_unique<Band>(QStringLiteral("TfrxMasterData")));
        master->setName(QStringLiteral("MasterData1"));
        // The top of 20 is the place in the design only: the stretching test expects the printed
        // band right at the 10 mm top margin.
        master->setGeometry(0, 20, page->printableWidthPx(), 20);
        // One row without a dataset, so each memo is printed once.
        master->setRowCount(1);
        master->setStretched(true);
    }
    // Adds a memo to the master band, with left and top measured from the band's corner. The band
    // owns it; the returned pointer serves to set its stretch or shift mode.
    MemoView* memo(const QString& name, double left, double top, double width, double height, const QString& text)
    {
        auto* m = master->add(std::make_unique<MemoView>());
        m->setName(name);
        m->setGeometry(left, top, width, height);
        m->setText(text);
        return m;
    }
};

} // namespace

class LayoutPreparationTest : public QObject
{
    Q_OBJECT

private slots:
    void listReportRepeatsHeadersAndNeverCutsRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::newRow("one page") << 10;
        QTest::newRow("thirty pages") << 1400;
    }
    void listReportRepeatsHeadersAndNeverCutsRows()
    {
        QFETCH(int, rows);
        ListReport fixture(rows);
        const PreparedReport prepared = ReportPreparer(fixture.report).prepare();
        // Only the long list has a minimum page count. It makes sure the checks below pass over
        // many page breaks.
        if (rows > 1000)
            QVERIFY2(prepared.pageCount() >= 30, qPrintable(QString::number(prepared.pageCount())));
        // Top edge of the page footer, measured from the top of the paper: 279.4 less 10 and 4
        // gives 265.4 mm, turned into pixels to compare with the prepared rectangles.
        const double footerTop = units::mmToPx(279.4 - 10 - 4);
        // Runs on across the pages and is not reset, so a row that is lost, doubled or out of
        // order at a page break shows up as a wrong code.
        int expectedCode = 1;
        for (int p = 0; p < prepared.pageCount(); ++p) {
            const PreparedPage& page = prepared.pages[size_t(p)];
            QCOMPARE(page.paperMm, QSizeF(215.9, 279.4));
            const auto pageNo = named(page, QStringLiteral("SysMemo1"));
            QCOMPARE(pageNo.size(), size_t(1));
            QCOMPARE(pageNo.front()->text, QStringLiteral("Página: %1").arg(p + 1));
            QCOMPARE(named(page, QStringLiteral("Memo6")).size(), size_t(1)); // "CÓDIGO" column caption
            QCOMPARE(named(page, QStringLiteral("Memo1")).front()->text, QStringLiteral("Compañía Andina de Servicios S.A."));
            QCOMPARE(named(page, QStringLiteral("Memo12")).front()->text, QStringLiteral("Usuario: ADMIN"));
            // Lower edge of the column caption on this page; rows have to start at or below it.
            const double columnBottom = named(page, QStringLiteral("Memo6")).front()->rect.bottom();
            for (const PreparedObject* code : named(page, QStringLiteral("Memo9"))) {
                QCOMPARE(code->text, QString::number(expectedCode++));
                // The 0.01 px allowance, here and at the footer, absorbs rounding in the
                // conversion from millimetres.
                QVERIFY(code->rect.top() >= columnBottom - 0.01);
                QVERIFY2(code->rect.bottom() <= footerTop + 0.01, "a row runs into the page footer");
            }
        }
        // The loop over Memo9 passes silently when a page has no rows, so the total is checked
        // here: after 10 rows the next expected code is 11.
        QCOMPARE(expectedCode, rows + 1);
    }

    void checkBoxIsSetAfreshForEveryRow()
    {
        ListReport fixture(7);
        const PreparedReport prepared = ReportPreparer(fixture.report).prepare();
        const auto boxes = named(prepared.pages.front(), QStringLiteral("ChkPlantilla"));
        // All seven rows have to be on the first page, as only that page is searched.
        QCOMPARE(boxes.size(), size_t(7));
        // The index counts from 0 and the rows from 1, so boxes 2 and 5 are checked. A box that
        // kept its state from row 3 would show up wrongly checked in row 4.
        for (int i = 0; i < 7; ++i)
            QCOMPARE(boxes[size_t(i)]->checked, (i + 1) % 3 == 0);
    }

    void stretchedMemoGrowsBandAndShiftsOverlappedObjects()
    {
        SmallReport r;
        // Twelve words in a memo 100 px wide and designed 16 px high: they have to wrap, and the
        // memo has to grow beyond its design height.
        MemoView* tall = r.memo(QStringLiteral("Tall"), 0, 0, 100, 16, QStringLiteral("one two three four five six seven "
                                                                                          "eight nine ten eleven twelve"));
        tall->setStretchMode(StretchMode::ActualHeight);
        // Below spans 10 to 110 across and Tall 0 to 100, so they overlap and Below moves. Beside
        // starts at 300 and is clear of Tall. Fixed lies under Tall as well, but its mode keeps it
        // in place.
        r.memo(QStringLiteral("Below"), 10, 18, 100, 16, QStringLiteral("below"))->setShiftMode(ShiftMode::WhenOverlapped);
        r.memo(QStringLiteral("Beside"), 300, 18, 100, 16, QStringLiteral("beside"))
            ->setShiftMode(ShiftMode::WhenOverlapped);
        r.memo(QStringLiteral("Fixed"), 20, 18, 50, 16, QStringLiteral("fixed"))->setShiftMode(ShiftMode::DontShift);
        const PreparedReport prepared = ReportPreparer(r.report).prepare();
        const PreparedPage& page = prepared.pages.front();
        const PreparedObject* t = named(page, QStringLiteral("Tall")).front();
        const PreparedObject* below = named(page, QStringLiteral("Below")).front();
        // Checked first, because the positions compared below would say nothing about shifting if
        // the text had not wrapped.
        QVERIFY2(t->lines.size() > 2, qPrintable(t->lines.join('|')));
        QVERIFY(t->rect.height() > 40);
        // Below lands exactly on Tall's lower edge; the 2 px between them in the design, from 16
        // to 18, are not kept.
        QCOMPARE(below->rect.top(), t->rect.bottom());
        const double bandTop = units::mmToPx(10);
        QCOMPARE(named(page, QStringLiteral("Beside")).front()->rect.top(), bandTop + 18);
        QCOMPARE(named(page, QStringLiteral("Fixed")).front()->rect.top(), bandTop + 18);
    }

    void totalPagesTakesTwoPasses()
    {
        ListReport fixture(120);
        // findObject gives a general component; the cast yields null if the object is absent or is
        // no memo, and the check after it stops the test.
        auto* sys = dynamic_cast<MemoView*>(fixture.report.findObject(u"SysMemo1"));
        QVERIFY(sys);
        sys->setText(QStringLiteral("Página [PAGE#] de [TOTALPAGES#]"));
        const PreparedReport prepared = ReportPreparer(fixture.report).prepare();
        const int n = prepared.pageCount();
        QVERIFY(n >= 3);
        // On the last page both numbers are equal, so the single argument fills both places of %1.
        // A total taken before all pages were counted would differ.
        QCOMPARE(named(prepared.pages.back(), QStringLiteral("SysMemo1")).front()->text,
                 QStringLiteral("Página %1 de %1").arg(n));
        // The counting pass ran the rows too: the rows are printed once, from the first.
        QCOMPARE(named(prepared.pages.front(), QStringLiteral("Memo9")).front()->text, QStringLiteral("1"));
    }

    void progressReportsAndCancels()
    {
        ListReport fixture(500);
        ReportPreparer preparer(fixture.report);
        int calls = 0;
        int lastRows = 0;
        // Returning false cancels. The answer is true up to row 99 and false at 100, and no later
        // call may follow, so lastRows stays at 100. The count of calls shows that progress comes
        // at least once per row.
        preparer.onProgress = [&](const PreparationProgress& p) {
            ++calls;
            lastRows = p.rows;
            return p.rows < 100;
        };
        QVERIFY_THROWS_EXCEPTION(PreparationCancelled, preparer.prepare());
        QCOMPARE(lastRows, 100);
        QVERIFY(calls >= 100);
    }

    void failingDataSetStopsWithTheBandAndRow()
    {
        // The fixture's own rows are not wanted, as its templates dataset is replaced below; the
        // layout and the company row are still used.
        ListReport fixture(0);
        vgn::testing::FailingDataSet failing(QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"),
                                             {QStringLiteral("COD_PPLA"), QStringLiteral("NOM_PPLA"),
                                              QStringLiteral("PLA_PPLA")},
                                             5);
        for (int i = 1; i <= 20; ++i)
            failing.addRow({i, QStringLiteral("T%1").arg(i), QVariant()});
        // Taken out before the other is offered, so that only one dataset bears these names at a
        // time.
        fixture.report.dataSets().withdraw(fixture.templates.get());
        fixture.report.dataSets().offer(&failing);
        try {
            ReportPreparer(fixture.report).prepare();
            QFAIL("preparation went on over a failing dataset");
        } catch (const PreparationError& e) {
            const QString text = QString::fromUtf8(e.what());
            // The dataset throws a plain runtime_error, which has to arrive as a PreparationError
            // that keeps its text and adds the band, the dataset and the row. Row 5 is the last
            // one reached, since the move to row 6 is what fails.
            QVERIFY2(text.contains(QLatin1String("MasterData1")) && text.contains(QLatin1String("row 5")) &&
                         text.contains(QLatin1String("QryGnPplad")) && text.contains(QLatin1String("connection lost")),
                     qPrintable(text));
        }
    }

    void pictureFieldWithoutPictureIsAnError()
    {
        // The bytes are not null, so they go into the company row as they are and reach the
        // picture object, which has to refuse them.
        ListReport fixture(3, QByteArray("this is plain text, not an image"));
        try {
            ReportPreparer(fixture.report).prepare();
            QFAIL("a text blob was taken for a picture");
        } catch (const PreparationError& e) {
            const QString text = QString::fromUtf8(e.what());
            // The message has to name both the field and the object that shows it, so the user can
            // find either.
            QVERIFY2(text.contains(QLatin1String("BMP_REPO")) && text.contains(QLatin1String("Picture1")),
                     qPrintable(text));
        }
    }

    void missingDataSetIsNamed()
    {
        ListReport fixture(3);
        // Only the report loses the dataset; the fixture still owns it.
        fixture.report.dataSets().withdraw(fixture.templates.get());
        try {
            ReportPreparer(fixture.report).prepare();
            QFAIL("a band over a missing dataset printed");
        } catch (const PreparationError& e) {
            // Of the two names the dataset had, the message gives the second, in quotes.
            QVERIFY2(QString::fromUtf8(e.what()).contains(QLatin1String("\"QryGnPplad\"")), e.what());
        }
    }
};

QTEST_MAIN(LayoutPreparationTest)
#include "layout_preparation_test.moc"
