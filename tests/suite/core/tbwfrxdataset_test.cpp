// The suite's report query: a layout holding one loads it as the suite's class and writes back
// every attribute it had; a run opens its statement through the generic provider with its
// parameters from report expressions, and says which query failed and why.
#include "TestDatabase.h"

#include "base/Error.h"

#include "data/SDCOMConnection.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/model/ReportPage.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/TBwFrxDBComponents.h"
#include "suite/core/TBwFrxDataSet.h"

#include <QScopeGuard>
#include <QTest>

using namespace vgn;

namespace {

// Prepared and FutureOption stand for attributes that must survive a round trip, and &#38; checks
// that an escaped character does too. The statement's parameter has no value here; the tests set
// it on the loaded query.
const QByteArray kLayout = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.9.14">
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000">
    <TBwFrxDataSet Name="QryGnEmpre" UserName="QryGnEmpre" CloseDataSource="True" BCDToCurrency="False" Prepared="True" FutureOption="x&#38;y" SQL.Text="SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR" Database="FrmGnPplad.DCOMCnction"/>
  </TfrxDataPage>
</TfrxReport>
)";

// A master query of companies and a detail query of each company's templates.
const QByteArray kMasterDetail = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.9.14">
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000">
    <TBwFrxDataSet Name="QryEmp" UserName="QryEmp" SQL.Text="SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR IN (1, 2) ORDER BY COD_EMPR"/>
    <TBwFrxDataSet Name="QryPla" UserName="QryPla" SQL.Text="SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = :P_EMPR ORDER BY COD_PPLA"/>
  </TfrxDataPage>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxMasterData Name="MasterData1" Height="20" Left="0" Top="20" Width="718" DataSet="QryEmp" DataSetName="QryEmp" RowCount="0">
      <TfrxMemoView Name="Memo1" Left="0" Top="0" Width="400" Height="18" Text="E:[QryEmp.&#34;COD_EMPR&#34;]"/>
    </TfrxMasterData>
    <TfrxDetailData Name="DetailData1" Height="20" Left="0" Top="60" Width="718" DataSet="QryPla" DataSetName="QryPla" RowCount="0">
      <TfrxMemoView Name="Memo2" Left="0" Top="0" Width="400" Height="18" Text="T:[QryPla.&#34;NOM_PPLA&#34;]"/>
    </TfrxDetailData>
  </TfrxReportPage>
</TfrxReport>
)";

// Gives null when the object is missing or was loaded as another class, so checking the result for
// null also checks the class.
suite::TBwFrxDataSet* queryOf(report::Report& r)
{
    return dynamic_cast<suite::TBwFrxDataSet*>(r.dataPage()->findObject(u"QryGnEmpre"));
}

} // namespace

class TBwFrxDataSetTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }
    // Registration comes before any layout is read, so that the reader can create the suite's
    // class for a TBwFrxDataSet element.
    void initTestCase() { suite::TBwFrxDBComponents::registerClasses(); }

    void loadsAsTheSuiteClassAndKeepsEveryAttribute()
    {
        report::Report r;
        report::LayoutReader().read(kLayout, r);
        suite::TBwFrxDataSet* q = queryOf(r);
        QVERIFY(q);
        QVERIFY(q->closeDataSource());
        QVERIFY(!q->bcdToCurrency());
        const QByteArray written = report::LayoutWriter().write(r);
        QVERIFY(written.contains("Prepared=\"True\""));
        // The writer may escape the ampersand by number or by name; both are the same value in
        // XML.
        QVERIFY(written.contains("FutureOption=\"x&#38;y\"") || written.contains("FutureOption=\"x&amp;y\""));
        report::Report again;
        report::LayoutReader().read(written, again);
        QVERIFY(queryOf(again));
        // Comparing the reloaded report with the first one covers what the searches in the written
        // text do not name.
        QVERIFY(again.sameAs(r));
    }

    // The preview and the print of a layout that carries the query design's statement show
    // the current company's rows only.
    void designedQueryKeepsToTheCompany()
    {
        QFETCH_GLOBAL(QString, backend);
        testing::TestDatabase db(backend);
        db.seedDemo();
        data::SDCOMConnection connection;
        connection.attach(db.server());
        suite::TBwFrxDBComponents components;
        components.setDefaultDatabase(&connection);
        report::Report r;
        report::LayoutReader().read(kLayout, r);
        // The statement joins the two tables on company and employee but names no company, so
        // without a limit added at the run it would return the rows of all of them.
        queryOf(r)->setSql(QStringLiteral("SELECT \r\nA.COD_EMPL,\r\nA.APE_EMPL,\r\nB.NRO_CONT\r\n FROM \r\n"
                                          "BI_EMPLE A,\r\nNM_CONTR B\r\n WHERE A.COD_EMPR = B.COD_EMPR AND "
                                          "A.COD_EMPL = B.COD_EMPL\r\n\r\n"));
        // The application object is shared by the whole process. The guard sets the tag back even
        // when a failed check returns early, so the next test does not inherit a company.
        const auto reset = qScopeGuard([] { suite::ApplicationObject::instance().setTag(0); });
        for (int company : {1, 2}) {
            // The tag holds the current company and must be set before the query is opened, since
            // the run is limited by it.
            suite::ApplicationObject::instance().setTag(company);
            const auto run = components.open(r);
            // The same join with the company written out. A limit on A is enough, because the join
            // makes B's company equal to A's.
            const int expected = db.count(QStringLiteral("BI_EMPLE A, NM_CONTR B"),
                                          QStringLiteral("A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND "
                                                         "A.COD_EMPR = :E"),
                                          {company});
            // Without rows in the demo data, a query that returned nothing would pass the
            // comparison below.
            QVERIFY(expected > 0);
            QCOMPARE(run->dataSets().front()->recordCount(), expected);
        }
        // A statement that cannot be limited is refused, naming the query.
        queryOf(r)->setSql(QStringLiteral("SELECT COD_EMPL FROM BI_EMPLE UNION SELECT COD_EMPL FROM NM_CONTR"));
        try {
            components.open(r);
            QFAIL("an unlimited statement ran");
        } catch (const Error& e) {
            // The message must name the query and give the current company as the reason, so an
            // error from elsewhere does not pass.
            QVERIFY2(e.text().contains(QStringLiteral("QryGnEmpre"))
                         && e.text().contains(QStringLiteral("empresa actual")),
                     qPrintable(e.text()));
        }
    }

    void runsItsStatementWithParametersFromExpressions()
    {
        QFETCH_GLOBAL(QString, backend);
        testing::TestDatabase db(backend);
        db.seedDemo();
        data::SDCOMConnection connection;
        connection.attach(db.server());
        suite::TBwFrxDBComponents components;
        QCOMPARE(components.objectName(), QStringLiteral("BwFrxDBComponents1"));

        report::Report r;
        report::LayoutReader().read(kLayout, r);
        // Report expressions ask this callback for names they do not know; gSmCodEmpr becomes 2,
        // which the parameter below passes to the statement.
        r.onGetValue = [](const QString& name, QVariant& value) {
            if (name == QLatin1String("gSmCodEmpr"))
                value = 2;
        };
        // Name, field type and expression of the parameter. The angle brackets mark a report
        // variable, which is worked out when the query is opened.
        queryOf(r)->setParameters({{QStringLiteral("PSM_COD_EMPR"), QStringLiteral("ftSmallint"), QStringLiteral("<gSmCodEmpr>")}});

        // Without a database the run says so and names the query.
        try {
            // The layout's Database attribute does not supply a connection by itself: until a
            // default database is set, opening fails.
            components.open(r);
            QFAIL("opened without a connection");
        } catch (const Error& e) {
            QVERIFY(e.text().contains(QStringLiteral("QryGnEmpre")));
        }

        components.setDefaultDatabase(&connection);
        {
            // The block ends the run, and with it the open query, before the failing cases below
            // open the same report again.
            const auto run = components.open(r);
            QCOMPARE(int(run->dataSets().size()), 1);
            report::ReportDataSet* ds = run->dataSets().front();
            QCOMPARE(ds->userName(), QStringLiteral("QryGnEmpre"));
            ds->first();
            QVERIFY(!ds->eof());
            QCOMPARE(ds->value(QStringLiteral("COD_EMPR")).toInt(), 2);
            // Both sides are trimmed, so blanks that pad the column make no difference.
            QCOMPARE(ds->value(QStringLiteral("NOM_EMPR")).toString().trimmed(),
                     db.scalar(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 2")).toString().trimmed());
        }

        // A value the parameter cannot take, and a statement the provider refuses.
        r.onGetValue = [](const QString&, QVariant& value) { value = 99999; };
        // ftSmallint holds at most 32767, so 99999 must raise an error and not be cut down to some
        // other company's number.
        QVERIFY_THROWS_EXCEPTION(Error, components.open(r));
        // The parameter gets a valid value again, so the statement is what remains to be refused.
        r.onGetValue = [](const QString&, QVariant& value) { value = 1; };
        queryOf(r)->setSql(QStringLiteral("DELETE FROM GN_EMPRE"));
        try {
            components.open(r);
            QFAIL("a write statement ran");
        } catch (const Error& e) {
            QVERIFY(e.text().contains(QStringLiteral("QryGnEmpre")));
        }
        // The DELETE has no condition and would have emptied the table, so rows left in it show
        // that it did not run.
        QVERIFY(db.count(QStringLiteral("GN_EMPRE"), QStringLiteral("1 = 1")) > 0);
    }

    void detailQueryRunsAgainForEachMasterRow()
    {
        QFETCH_GLOBAL(QString, backend);
        testing::TestDatabase db(backend);
        db.seedDemo();
        data::SDCOMConnection connection;
        connection.attach(db.server());
        suite::TBwFrxDBComponents components;
        components.setDefaultDatabase(&connection);

        report::Report r;
        report::LayoutReader().read(kMasterDetail, r);
        auto* detail = dynamic_cast<suite::TBwFrxDataSet*>(r.dataPage()->findObject(u"QryPla"));
        QVERIFY(detail);
        // The detail's parameter reads the master's current row, so its value changes as the
        // master moves on and the detail query has to run again with it.
        detail->setParameters({{QStringLiteral("P_EMPR"), QStringLiteral("ftSmallint"), QStringLiteral("<QryEmp.\"COD_EMPR\">")}});
        const auto run = components.open(r);
        // The preparer gets plain pointers to the run's data sets. The run is declared first and
        // so is destroyed after the preparer.
        report::ReportPreparer preparer(r);
        for (report::ReportDataSet* ds : run->dataSets())
            preparer.addDataSet(ds);
        // The texts of the prepared objects in page order: a company's line, then the lines of its
        // templates, then the next company.
        QStringList lines;
        for (const report::PreparedPage& page : preparer.prepare().pages)
            for (const report::PreparedObject& o : page.objects)
                lines << o.text;
        const int perCompany = db.count(QStringLiteral("GN_PPLAD"), QStringLiteral("COD_EMPR = 1"));
        QVERIFY(perCompany > 0);
        const int first = int(lines.indexOf(QStringLiteral("E:1"))), second = int(lines.indexOf(QStringLiteral("E:2")));
        QVERIFY2(first >= 0 && second > first, qPrintable(lines.join(QLatin1Char('|'))));
        // The lines between the two companies are the first one's templates. With E:1 at 0 and E:2
        // at 4, 4 - 0 - 1 gives 3 of them.
        QCOMPARE(second - first - 1, perCompany);
        // What follows E:2 belongs to the second company: with 7 lines and E:2 at 4, 7 - 4 - 1
        // gives 2. Had the detail kept the first company's value, this count would be wrong
        // whenever the two companies differ in number.
        QCOMPARE(int(lines.size()) - second - 1, db.count(QStringLiteral("GN_PPLAD"), QStringLiteral("COD_EMPR = 2")));
    }
};

QTEST_MAIN(TBwFrxDataSetTest)
#include "tbwfrxdataset_test.moc"
