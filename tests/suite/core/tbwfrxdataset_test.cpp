// The suite's report query: a layout holding one loads it as the suite's class and writes back
// every attribute it had; a run opens its statement through the generic provider with its
// parameters from report expressions, and says which query failed and why.
#include "TestDatabase.h"

#include "base/Error.h"

#include "data/SDCOMConnection.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/model/ReportPage.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"
#include "suite/core/TBwFrxDBComponents.h"
#include "suite/core/TBwFrxDataSet.h"

#include <QTest>

using namespace vgn;

namespace {

const QByteArray kLayout = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.9.14">
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000">
    <TBwFrxDataSet Name="QryGnEmpre" UserName="QryGnEmpre" CloseDataSource="True" BCDToCurrency="False" Prepared="True" FutureOption="x&#38;y" SQL.Text="SELECT COD_EMPR, NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR" Database="FrmGnPplad.DCOMCnction"/>
  </TfrxDataPage>
</TfrxReport>
)";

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
        QVERIFY(written.contains("FutureOption=\"x&#38;y\"") || written.contains("FutureOption=\"x&amp;y\""));
        report::Report again;
        report::LayoutReader().read(written, again);
        QVERIFY(queryOf(again));
        QVERIFY(again.sameAs(r));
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
        r.onGetValue = [](const QString& name, QVariant& value) {
            if (name == QLatin1String("gSmCodEmpr"))
                value = 2;
        };
        queryOf(r)->setParameters({{QStringLiteral("PSM_COD_EMPR"), QStringLiteral("ftSmallint"), QStringLiteral("<gSmCodEmpr>")}});

        // Without a database the run says so and names the query.
        try {
            components.open(r);
            QFAIL("opened without a connection");
        } catch (const Error& e) {
            QVERIFY(e.text().contains(QStringLiteral("QryGnEmpre")));
        }

        components.setDefaultDatabase(&connection);
        {
            const auto run = components.open(r);
            QCOMPARE(int(run->dataSets().size()), 1);
            report::ReportDataSet* ds = run->dataSets().front();
            QCOMPARE(ds->userName(), QStringLiteral("QryGnEmpre"));
            ds->first();
            QVERIFY(!ds->eof());
            QCOMPARE(ds->value(QStringLiteral("COD_EMPR")).toInt(), 2);
            QCOMPARE(ds->value(QStringLiteral("NOM_EMPR")).toString().trimmed(),
                     db.scalar(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 2")).toString().trimmed());
        }

        // A value the parameter cannot take, and a statement the provider refuses.
        r.onGetValue = [](const QString&, QVariant& value) { value = 99999; };
        QVERIFY_THROWS_EXCEPTION(Error, components.open(r));
        r.onGetValue = [](const QString&, QVariant& value) { value = 1; };
        queryOf(r)->setSql(QStringLiteral("DELETE FROM GN_EMPRE"));
        try {
            components.open(r);
            QFAIL("a write statement ran");
        } catch (const Error& e) {
            QVERIFY(e.text().contains(QStringLiteral("QryGnEmpre")));
        }
        QVERIFY(db.count(QStringLiteral("GN_EMPRE"), QStringLiteral("1 = 1")) > 0);
    }
};

QTEST_GUILESS_MAIN(TBwFrxDataSetTest)
#include "tbwfrxdataset_test.moc"
