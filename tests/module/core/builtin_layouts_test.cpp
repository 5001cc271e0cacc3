// The module's fixed layouts: written to .fr3 and read back they are the same, their XML uses
// the format's names and units, and the list report's script marks each row afresh.
#include "module/core/BuiltinLayouts.h"
#include "report/model/Band.h"
#include "report/model/DataSetComponent.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"
#include "report/script/Interpreter.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"

#include <QTest>

using namespace vgn::report;
using vgn::module::BuiltinLayouts;

// Each test builds its layout into a Report of its own. The round trip runs over the names that
// BuiltinLayouts lists; the two AsDesigned tests pin the details of one layout each, and the row
// test runs the list report's script on rows held in memory.
class BuiltinLayoutsTest : public QObject
{
    Q_OBJECT
private slots:
    void roundTripKeepsTheLayout_data();
    void roundTripKeepsTheLayout();
    void startingLayoutAsDesigned();
    void listReportAsDesigned();
    void listReportMarksEachRowAfresh();
    void unknownNameIsRefused();
};

void BuiltinLayoutsTest::roundTripKeepsTheLayout_data()
{
    QTest::addColumn<QString>("name");
    // The rows come from BuiltinLayouts itself, so a layout added to names() is tested without a
    // change here.
    for (const QString& n : BuiltinLayouts::names())
        QTest::newRow(qPrintable(n)) << n;
}

void BuiltinLayoutsTest::roundTripKeepsTheLayout()
{
    QFETCH(QString, name);
    Report built;
    BuiltinLayouts::build(name, built);
    const QByteArray xml = LayoutWriter().write(built);
    Report back;
    LayoutReader().read(xml, back);
    // Two checks complement each other: sameAs compares the report objects, and writing the read
    // report again must give identical bytes, so neither reader nor writer may drop or reorder
    // anything between the two writings.
    QVERIFY(back.sameAs(built));
    QCOMPARE(LayoutWriter().write(back), xml);
    // The format's names and units.
    QVERIFY(xml.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n<TfrxReport "));
    // These are plain text searches, so the order and spelling of the attributes count as well as
    // their values.
    QVERIFY(xml.contains("ScriptLanguage=\"PascalScript\""));
    QVERIFY(xml.contains("PreviewOptions.AllowEdit=\"False\" PreviewOptions.Buttons=\"4095\" PreviewOptions.Zoom=\"1\""));
    QVERIFY(xml.contains("PrintOptions.Printer=\"Por defecto\""));
    QVERIFY(xml.contains("<TfrxDataPage Name=\"Data\" Height=\"1000\" Left=\"0\" Top=\"0\" Width=\"1000\""));
    QVERIFY(xml.contains("LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\""));
}

void BuiltinLayoutsTest::startingLayoutAsDesigned()
{
    Report r;
    BuiltinLayouts::buildInicial(r);
    const QByteArray xml = LayoutWriter().write(r);
    // Decimals carry a comma in the file. The paper is 215.9 by 279.4 mm, while the band below is
    // in pixels at 3.77953 to the millimetre: 94,48825 is 25 mm high and 18,89765 is 5 mm from the
    // top.
    QVERIFY(xml.contains("PaperWidth=\"215,9\" PaperHeight=\"279,4\" PaperSize=\"1\""));
    // Either ending is accepted: the element may close at once or go on to hold child objects.
    QVERIFY(xml.contains("<TfrxPageHeader Name=\"PageHeader1\" Height=\"94,48825\" Left=\"0\" Top=\"18,89765\" "
                         "Width=\"740,409927\"/>")
            || xml.contains("<TfrxPageHeader Name=\"PageHeader1\" Height=\"94,48825\" Left=\"0\" Top=\"18,89765\" "
                            "Width=\"740,409927\">"));
    QCOMPARE(r.scriptText(), QStringLiteral("begin\r\n\r\nend."));
    QCOMPARE(r.dataSets().size(), 1);
    QCOMPARE(r.dataSets().entries()[0].userName(), QStringLiteral("QryGnEmpre"));
    QStringList vars;
    for (const ReportVariable& v : r.variables().items()) {
        vars << v.name();
        // The layout declares its variables without storing a value for them.
        QVERIFY(!v.attributes.contains(u"Value"));
    }
    // The order counts, and the leading blank of " Globales" and " Reporte" is part of the name.
    QCOMPARE(vars, QStringList({" Globales", "gStCodUsua", "gStDateFormat", "gStNomProg", " Reporte", "gSmCodEmpr"}));
    auto* query = dynamic_cast<DataSetComponent*>(r.dataPage()->child(0));
    // The cast gives null for another type of object, and this check stops the test before the
    // pointer is used.
    QVERIFY(query);
    QCOMPARE(query->className(), QStringLiteral("TBwFrxDataSet"));
    QCOMPARE(query->database(), QStringLiteral("FrmGnPplad.DCOMCnction"));
    QVERIFY(query->closeDataSource());
    // The two blanks at the end belong to the expected text. Two line breaks, counted next, make
    // it a statement of three lines.
    QVERIFY(query->sql().endsWith(QStringLiteral("WHERE (COD_EMPR = :PSM_COD_EMPR)  ")));
    QCOMPARE(query->sql().count(QStringLiteral("\r\n")), 2);
    const std::vector<QueryParameter> params = query->parameters();
    QCOMPARE(params.size(), size_t(1));
    // The parameter ties the statement to the report: PSM_COD_EMPR takes its value from the
    // expression naming gSmCodEmpr, the last variable in the list above. The extra parentheses
    // keep the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(params[0], (QueryParameter{"PSM_COD_EMPR", "ftSmallint", "<gSmCodEmpr>"}));

    auto* page = r.pages().at(0);
    // The paper width less both side margins: 215.9 - 10 - 10 = 195.9 mm, or 740.409927 pixels,
    // the width of the page header above.
    QCOMPARE(page->printableWidthPx(), units::mmToPx(195.9));
    auto* master = dynamic_cast<Band*>(r.findObject(u"MasterData1"));
    // The starting layout's master band is bare: no objects, no data set, no rows. The pointer is
    // tested first so that the rest is not evaluated on null.
    QVERIFY(master && master->childCount() == 0 && master->dataSetName().isEmpty() && master->rowCount() == 0);
    // Positions are kept in pixels; QCOMPARE compares doubles with a small tolerance, which
    // absorbs the rounding of the conversion back to millimetres.
    QCOMPARE(units::pxToMm(master->top()), 46.0);
    auto* footer = dynamic_cast<Band*>(r.findObject(u"PageFooter1"));
    QCOMPARE(units::pxToMm(footer->top()), 66.0);
    auto* name = dynamic_cast<MemoView*>(r.findObject(u"Memo1"));
    QCOMPARE(name->text(), QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"]"));
    QCOMPARE(name->stretchMode(), StretchMode::MaxHeight);
    QCOMPARE(name->font().height, -13);
    QCOMPARE(name->font().style, int(FontBold));
    auto* page1 = dynamic_cast<MemoView*>(r.findObject(u"SysMemo1"));
    // The cast to MemoView succeeds for this object too, so the class name is what tells it from
    // an ordinary memo.
    QCOMPARE(page1->className(), QStringLiteral("TfrxSysMemoView"));
    QCOMPARE(page1->vAlign(), VAlign::Center);
    QCOMPARE(dynamic_cast<MemoView*>(r.findObject(u"Memo5"))->hAlign(), HAlign::Right);
    QCOMPARE(dynamic_cast<MemoView*>(r.findObject(u"Memo8"))->font().style, int(FontItalic));
    auto* logo = dynamic_cast<PictureView*>(r.findObject(u"Picture1"));
    QVERIFY(logo->isCentered());
    QCOMPARE(logo->dataField(), QStringLiteral("BMP_REPO"));
}

void BuiltinLayoutsTest::listReportAsDesigned()
{
    Report r;
    BuiltinLayouts::buildGnPplad(r);
    QCOMPARE(r.dataSets().size(), 2);
    // The order of the entries is fixed too: the company's data set comes before the list's.
    QCOMPARE(r.dataSets().entries()[0].userName(), QStringLiteral("QryGnEmpre"));
    QCOMPARE(r.dataSets().entries()[1].userName(), QStringLiteral("QryGnPplad"));
    QCOMPARE(r.variables().size(), 3);
    auto* columns = dynamic_cast<Band*>(r.findObject(u"ColumnHeader1"));
    QVERIFY(columns->reprintOnNewPage());
    auto* code = dynamic_cast<MemoView*>(r.findObject(u"Memo6"));
    QCOMPARE(code->text(), QStringLiteral("CÓDIGO"));
    // The whole set of sides is compared, so a right-hand line would fail the test just as a
    // missing one would.
    QCOMPARE(code->frameSides(), FrameLeft | FrameTop | FrameBottom);
    QCOMPARE(code->fillColor(), colors::silver);
    QCOMPARE(code->font().color, colors::windowText);
    auto* master = dynamic_cast<Band*>(r.findObject(u"MasterData1"));
    QCOMPARE(master->dataSetName(), QStringLiteral("QryGnPplad"));
    QVERIFY(master->isStretched());
    // This name links the band to the script procedure that the next test fires for each row.
    QCOMPARE(master->eventHandler(u"OnBeforePrint"), QStringLiteral("MasterData1OnBeforePrint"));
    QCOMPARE(units::pxToMm(master->height()), 5.0);
    auto* check = dynamic_cast<CheckBoxView*>(r.findObject(u"ChkPlantilla"));
    QVERIFY(check);
    QCOMPARE(check->checkStyle(), QStringLiteral("csCross"));
    QCOMPARE(check->checkColor(), colors::black);
    QCOMPARE(units::pxToMm(check->left()), 177.0);
    QCOMPARE(dynamic_cast<MemoView*>(r.findObject(u"Memo1"))->stretchMode(), StretchMode::ActualHeight);
    QCOMPARE(dynamic_cast<MemoView*>(r.findObject(u"Memo13"))->text(), QStringLiteral("Formato de Fecha: [gStDateFormat]"));
}

void BuiltinLayoutsTest::listReportMarksEachRowAfresh()
{
    Report r;
    BuiltinLayouts::buildGnPplad(r);
    MemoryDataSet rows(QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"),
                       {QStringLiteral("COD_PPLA"), QStringLiteral("PLA_PPLA")});
    // A null lies between two filled rows on purpose. A mark left standing from row 1 would give
    // true, true, true, and one that never came back would give true, false, false. The contents
    // do not matter: a single byte 1 counts as filled just like "<x/>".
    rows.addRow({qint64(1), QByteArray("\x01", 1)});
    rows.addRow({qint64(2), QVariant()});
    rows.addRow({qint64(3), QByteArray("<x/>")});
    // The data set is handed over by address, so the loop below moves the very object that the
    // report was given.
    r.dataSets().offer(&rows);
    Interpreter in(r);
    // The script is compiled and its main part run once before the first event is fired.
    in.compile();
    in.runMain();
    auto* band = r.findObject(u"MasterData1");
    auto* check = dynamic_cast<CheckBoxView*>(r.findObject(u"ChkPlantilla"));
    QList<bool> marks;
    for (rows.first(); !rows.eof(); rows.next()) {
        QVERIFY(in.fireEvent(*band, QStringLiteral("OnBeforePrint")));
        // The check box is one object reused for each row, so its state must be read before the
        // next row's event changes it.
        marks << check->isChecked();
    }
    QCOMPARE(marks, QList<bool>({true, false, true}));
}

void BuiltinLayoutsTest::unknownNameIsRefused()
{
    Report r;
    // An unknown name must throw; returning quietly would leave the caller with an empty report.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, BuiltinLayouts::build(QStringLiteral("frxOtro"), r));
}

QTEST_GUILESS_MAIN(BuiltinLayoutsTest)
#include "builtin_layouts_test.moc"
