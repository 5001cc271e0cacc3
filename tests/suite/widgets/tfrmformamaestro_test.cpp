// The master form over a real database: the login sets the user code and the company
// tag, the list shows the current company's rows, a company change moves the tag and the
// rows; the grid's column lookup and the data check box's stored values.
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"
#include "suite/core/ApplicationObject.h"
#include "suite/widgets/TDBCheckBox.h"
#include "suite/widgets/TDtmGnLibre.h"
#include "suite/widgets/TVelmorDBgrid.h"
#include "suite/widgets/TVmCmbCodigo.h"
#include "suite/widgets/TfrmFormaMaestro.h"
#include "suite/core/Ugnnorma.h"
#include "TestDatabase.h"

#include <QTest>

using namespace vgn;

// Each test that needs the form builds its own Form, and so its own seeded database. The global
// rows from initTestCase_data() repeat the whole class for each backend, including the column
// lookup tests that use no database.
class TfrmFormaMaestroTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }
    void loginListsTheCurrentCompanysRows();
    void companyChangeMovesTagAndRows();
    void unknownCompanyIsRefused();
    void numeroColumnaFindsTheField_data();
    void numeroColumnaFindsTheField();
    void checkBoxStoresCheckedAndUncheckedValues();
};

namespace {

// Member order matters: destruction runs backwards, so the form goes first, then the dataset its
// data source points to, and last the database whose server the connection uses.
struct Form
{
    explicit Form(const QString& backend, const QString& empresa = QStringLiteral("2")) : db(backend)
    {
        db.seedDemo();
        // These two are globals that outlive a test, so each Form sets them again. They must be in
        // place before FormCreate(), which takes the user code and the company from them.
        suite::gStParUsu = QStringLiteral("PRUEBA");
        suite::gStParEmp = empresa;
        form.DCOMCnction->attach(db.server()); // logged in: the form skips its own login
        ds.setProviderName(QStringLiteral("DtsPGnPplad"));
        form.dtsFrm->setDataSet(&ds);
        form.DBGFrm->addColumn(QStringLiteral("COD_PPLA"));
        form.DBGFrm->addColumn(QStringLiteral("NOM_PPLA"));
        form.DBGFrm->addColumn(QStringLiteral("MAN_FLWT"));
    }
    int companyRows(int company)
    {
        // Counts in the table itself, so the expected number does not depend on the dataset under
        // test.
        return db.count(QStringLiteral("GN_PPLAD"), QStringLiteral("COD_EMPR = :E"), {company});
    }
    testing::TestDatabase db;
    data::SClientDataSet ds;
    suite::TfrmFormaMaestro form;
};

} // namespace

void TfrmFormaMaestroTest::loginListsTheCurrentCompanysRows()
{
    QFETCH_GLOBAL(QString, backend);
    Form f(backend);
    f.form.FormCreate();
    QCOMPARE(suite::gStCodiUsua, QStringLiteral("PRUEBA"));
    QCOMPARE(suite::ApplicationObject::instance().tag(), 2);
    QCOMPARE(f.form.CdsGnEmpre->recordCount(), f.db.count(QStringLiteral("GN_EMPRE")));
    QCOMPARE(f.form.cmbEmpresa->codigo(), QStringLiteral("2"));
    // Without this, an empty list would match an empty company and the next comparisons would pass
    // as 0 against 0.
    QVERIFY(f.ds.recordCount() > 0);
    QCOMPARE(f.ds.recordCount(), f.companyRows(2));
    QCOMPARE(f.form.DBGFrm->model()->rowCount(), f.companyRows(2));
    // Equal counts could still hide rows of another company, so each row's own company is checked
    // too.
    for (f.ds.first(); !f.ds.eof(); f.ds.next())
        QCOMPARE(f.ds.fieldByName(QStringLiteral("COD_EMPR")).asInteger(), 2);
}

void TfrmFormaMaestroTest::companyChangeMovesTagAndRows()
{
    QFETCH_GLOBAL(QString, backend);
    Form f(backend);
    f.form.FormCreate();
    // The form starts on company 2, so choosing 1 is a real change; the tag and the row count must
    // both follow before the call returns, as no events are processed here.
    QVERIFY(f.form.cmbEmpresa->selectCodigo(QStringLiteral("1"))); // runs cmbEmpresaChange
    QCOMPARE(suite::ApplicationObject::instance().tag(), 1);
    QCOMPARE(f.ds.recordCount(), f.companyRows(1));
    f.ds.first();
    QCOMPARE(f.ds.fieldByName(QStringLiteral("COD_EMPR")).asInteger(), 1);
}

void TfrmFormaMaestroTest::unknownCompanyIsRefused()
{
    QFETCH_GLOBAL(QString, backend);
    Form f(backend, QStringLiteral("77"));
    try {
        f.form.FormCreate();
        // QFAIL records the failure and returns, so the handler below does not swallow it.
        QFAIL("a company that does not exist was accepted");
    } catch (const std::exception& e) {
        QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("La empresa 77 no está registrada"));
    }
}

void TfrmFormaMaestroTest::numeroColumnaFindsTheField_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("index");
    QTest::newRow("first") << "COD_PPLA" << 0;
    // Blanks and letter case are ignored: " man_flwt " finds MAN_FLWT, the third column, at index
    // 2.
    QTest::newRow("case and blanks") << " man_flwt " << 2;
    QTest::newRow("not shown") << "USA_DQBE" << -1;
}

void TfrmFormaMaestroTest::numeroColumnaFindsTheField()
{
    QFETCH(QString, field);
    QFETCH(int, index);
    // The grid has no dataset, so the lookup has to work from the columns alone.
    suite::TVelmorDBgrid grid;
    grid.addColumn(QStringLiteral("COD_PPLA"));
    grid.addColumn(QStringLiteral("NOM_PPLA"));
    grid.addColumn(QStringLiteral("MAN_FLWT"));
    QCOMPARE(suite::TDtmGnLibre::NumeroColumna(&grid, field), index);
    QCOMPARE(suite::TDtmGnLibre::NumeroColumna(nullptr, field), -1);
}

void TfrmFormaMaestroTest::checkBoxStoresCheckedAndUncheckedValues()
{
    QFETCH_GLOBAL(QString, backend);
    Form f(backend);
    f.form.FormCreate();
    suite::TDBCheckBox box(QStringLiteral("Maneja Flujo de Tareas"), nullptr, QStringLiteral("DBChckBxMAN_FLWT"));
    box.setDataSource(f.form.dtsFrm);
    box.setDataField(QStringLiteral("MAN_FLWT"));
    f.ds.first();
    // Taken from the row so that the test holds for either seeded value: starting from S the two
    // later clicks store N and then S, starting from N they store S and then N.
    const bool wasS = f.ds.fieldByName(QStringLiteral("MAN_FLWT")).asString() == QLatin1String("S");
    QCOMPARE(box.isChecked(), wasS);

    box.setAutoEdit(false); // browse state, no auto edit: the tick is refused
    box.click();
    QCOMPARE(f.ds.state(), data::DataSetState::Browse);
    // click() toggles a check box by itself, so this shows the tick was put back and not merely
    // left unsaved.
    QCOMPARE(box.isChecked(), wasS);

    // With the dataset already in edit state, the click is let through although auto edit is still
    // off.
    f.ds.edit();
    box.click();
    QCOMPARE(f.ds.fieldByName(QStringLiteral("MAN_FLWT")).asString(), wasS ? QStringLiteral("N") : QStringLiteral("S"));
    box.click();
    QCOMPARE(f.ds.fieldByName(QStringLiteral("MAN_FLWT")).asString(), wasS ? QStringLiteral("S") : QStringLiteral("N"));
    // Two clicks have restored the starting value. If that was S the box is ticked here, and
    // clearing the field has to untick it.
    f.ds.fieldByName(QStringLiteral("MAN_FLWT")).clear();
    QVERIFY(!box.isChecked()); // null is neither value: unticked
    f.ds.cancel();
}

QTEST_MAIN(TfrmFormaMaestroTest)
#include "tfrmformamaestro_test.moc"
