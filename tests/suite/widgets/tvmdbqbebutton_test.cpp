// The query-by-example button with its criteria dialog: the dialog's rows reach the
// dataset as bound values, so quotes, semicolons and SQL words are searched as text and
// never change the statement; cancelling keeps the rows.
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/widgets/TVMDBQbeButton.h"
#include "suite/widgets/TVMDBQbeDialog.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace vgn;
using suite::QbeOperator;

// Drives the criteria dialog through the button and checks what the dataset holds afterwards, with
// every test repeated per database backend. Two set-ups serve the tests. One replaces execDialog,
// so code fills in the criteria and decides the dialog's result; the other leaves execDialog alone
// and works in the real modal dialog from a timer. Both configure the dataset first, hand it to
// the button, and run a first Kquery before the test clicks. Expected counts come straight from
// the database, not through the button, so the two paths can be compared.
class TVMDBQbeButtonTest : public QObject
{
    Q_OBJECT
private slots:
    // Rows added here are global data: Qt Test runs each test once per backend row, and again for
    // each of its own rows. The six rows of valuesAreSearchedAsText thus run six times per
    // backend.
    void initTestCase_data() { testing::addBackendRows(); }
    void valuesAreSearchedAsText_data();
    void valuesAreSearchedAsText();
    void cancelKeepsTheRows();
    void dialogOffersTheFieldsLessTheExcluded();
    void emptyRowAsksNothing();
    void badValueIsNamedByItsCaptionAndKeepsTheDialog();
};

namespace {

// Starts a scripted test with the demo data, five awkward names in GN_PPLAD and a dataset that has
// already been queried.
struct Fixture
{
    explicit Fixture(const QString& backend) : db(backend)
    {
        db.seedDemo();
        const QStringList names{QStringLiteral("O'Brien"), QStringLiteral("x'; DROP TABLE GN_PPLAD; --"),
                                QStringLiteral("SELECT * FROM GN_EMPRE"), QStringLiteral("100% listo"),
                                QStringLiteral("\"comillas\" OR 1=1")};
        int code = 900;
        // The names are bound, not spliced in, because the apostrophe in O'Brien would end a
        // quoted literal. The codes run from 900 to 904.
        for (const QString& n : names)
            db.exec(QStringLiteral("INSERT INTO GN_PPLAD (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_PPLA, NOM_PPLA, "
                                   "MAN_FLWT) VALUES ('T', '2026-01-01 00:00:00', 'A', 1, :C, :N, 'N')"),
                    {code++, n});
        cnx.attach(db.server());
        cnx.currentCompany = [] { return 1; };
        ds.setProviderName(QStringLiteral("DtsPDQBE"));
        ds.setRemoteServer(&cnx);
        ds.setCommandText(QStringLiteral("SELECT COD_EMPR, COD_PPLA, NOM_PPLA FROM GN_PPLAD"));
        button.SetDataset(&ds);
        // The same company the names were inserted under, here as text; another code would leave
        // them out of a search by company.
        button.core().setCodigoEmpresa(QStringLiteral("1"));
        // Fills the dataset before any click, which gives cancelKeepsTheRows a count to compare
        // with.
        button.Kquery(QString());
    }
    // Members are destroyed in reverse order, so the button goes before the dataset it points to,
    // and the dataset before its connection and the database. Keep this order.
    testing::TestDatabase db;
    data::SDCOMConnection cnx;
    data::SClientDataSet ds;
    suite::TVMDBQbeButton button{nullptr, QStringLiteral("DBQbe1")};
};

// Walks the whole dataset and leaves it at the end. Trimming keeps blanks that pad a column out of
// the comparison, and the row order is kept as the query returned it.
QStringList names(data::SClientDataSet& ds)
{
    QStringList result;
    for (ds.first(); !ds.eof(); ds.next())
        result << ds.fieldByName(QStringLiteral("NOM_PPLA")).asString().trimmed();
    return result;
}

} // namespace

void TVMDBQbeButtonTest::valuesAreSearchedAsText_data()
{
    // The operator travels as an int, which needs no metatype registration; the test casts it
    // back.
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("quote") << int(QbeOperator::Equal) << "O'Brien" << QStringList{"O'Brien"};
    QTest::newRow("semicolon and DROP") << int(QbeOperator::Equal) << "x'; DROP TABLE GN_PPLAD; --"
                                        << QStringList{"x'; DROP TABLE GN_PPLAD; --"};
    QTest::newRow("statement as value") << int(QbeOperator::StartsWith) << "SELECT * FROM GN_EMP"
                                        << QStringList{"SELECT * FROM GN_EMPRE"};
    // Taken literally, 0% occurs in "100% listo" alone among the inserted names. Taken as a
    // wildcard it would also match any name with a 0 in it.
    QTest::newRow("percent is literal") << int(QbeOperator::Contains) << "0%" << QStringList{"100% listo"};
    // An empty list is the point here: if the text became part of the condition, OR 1=1 would
    // bring back rows.
    QTest::newRow("OR 1=1 finds nothing else") << int(QbeOperator::Equal) << "' OR 1=1 --" << QStringList{};
    QTest::newRow("double quotes") << int(QbeOperator::Contains) << "\"comillas\" OR"
                                   << QStringList{"\"comillas\" OR 1=1"};
}

void TVMDBQbeButtonTest::valuesAreSearchedAsText()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(int, op);
    QFETCH(QString, value);
    QFETCH(QStringList, expected);
    Fixture f(backend);
    // Counted before the click so that the DROP row can show the table still exists with the same
    // number of rows.
    const int before = f.db.count(QStringLiteral("GN_PPLAD"));
    // Stands in for the modal run: clickButton hands over its dialog, and returning Accepted has
    // the effect of confirming it.
    f.button.execDialog = [&](suite::TVMDBQbeDialog& dialog) {
        dialog.setRow(0, QStringLiteral("NOM_PPLA"), static_cast<QbeOperator>(op), value);
        return int(QDialog::Accepted);
    };
    QVERIFY(f.button.clickButton());
    QCOMPARE(names(f.ds), expected);
    QCOMPARE(f.db.count(QStringLiteral("GN_PPLAD")), before);
    // Finding the right rows is not enough: the value must be absent from the statement text,
    // which shows it went as a parameter.
    QVERIFY(!f.button.core().lastStatement().contains(value));
}

void TVMDBQbeButtonTest::cancelKeepsTheRows()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    const int rows = f.ds.recordCount();
    // The criterion is filled in before the dialog is rejected, so an unchanged count shows that
    // it was dropped and not run.
    f.button.execDialog = [](suite::TVMDBQbeDialog& dialog) {
        dialog.setRow(0, QStringLiteral("NOM_PPLA"), QbeOperator::Equal, QStringLiteral("nada"));
        return int(QDialog::Rejected);
    };
    QVERIFY(!f.button.clickButton());
    QCOMPARE(f.ds.recordCount(), rows);
}

void TVMDBQbeButtonTest::dialogOffersTheFieldsLessTheExcluded()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    // Lower case and a trailing blank are deliberate: the name must still match COD_EMPR, leaving
    // two of the three selected fields.
    f.button.core().setExcludedFields({QStringLiteral("cod_empr ")});
    QStringList offered;
    bool upper = false;
    f.button.core().setSQLUpperCase(true);
    // The dialog is only at hand inside this call, so its state is copied out and checked after
    // the click.
    f.button.execDialog = [&](suite::TVMDBQbeDialog& dialog) {
        offered = dialog.fieldNames();
        upper = dialog.upperCase();
        dialog.setRow(0, QStringLiteral("NOM_PPLA"), QbeOperator::StartsWith, QStringLiteral("certificado"));
        return int(QDialog::Accepted);
    };
    QVERIFY(f.button.clickButton());
    QCOMPARE(offered, (QStringList{"COD_PPLA", "NOM_PPLA"}));
    QVERIFY(upper);
    QCOMPARE(names(f.ds), QStringList{"CERTIFICADO LABORAL"}); // upper-cased before it was bound
}

namespace {

// The query design's result: employees with their contracts, captioned as the chosen
// fields, opened empty by the generation before the person runs it.
struct DesignedQuery
{
    explicit DesignedQuery(const QString& backend) : db(backend)
    {
        db.seedDemo();
        cnx.attach(db.server());
        ds.setProviderName(QStringLiteral("DtsPDQBE"));
        ds.setRemoteServer(&cnx);
        ds.setCommandText(QStringLiteral("SELECT \r\nA.COD_EMPL,\r\nA.APE_EMPL,\r\nB.NRO_CONT\r\n FROM \r\n"
                                         "BI_EMPLE A,\r\nNM_CONTR B\r\n WHERE A.COD_EMPR = B.COD_EMPR AND "
                                         "A.COD_EMPL = B.COD_EMPL\r\n\r\n"));
        // The first open brings the field definitions that createFieldsFromDefs builds from.
        // Captions are set after that, since clearFields would discard the fields that carry them.
        ds.open();
        ds.close();
        ds.clearFields();
        ds.createFieldsFromDefs();
        ds.fieldByName(QStringLiteral("COD_EMPL")).setDisplayLabel(QStringLiteral("Identificacion"));
        ds.fieldByName(QStringLiteral("APE_EMPL")).setDisplayLabel(QStringLiteral("Apellidos"));
        button.SetDataset(&ds);
        button.core().setTag(1);
        button.core().setCodigoEmpresa(QStringLiteral("1"));
        // The command text already has a WHERE, so the condition continues it with AND; 1=0 is
        // never true, which gives an empty result to start from.
        button.Kquery(QStringLiteral("AND 1=0"));
        // Messages go to a scripted service, where the tests can read them. The earlier service is
        // kept to be put back by the destructor.
        previous = suite::ApplicationObject::instance().setDialogs(std::make_unique<suite::ScriptedDialogService>());
    }
    // The destructor body runs before any member is destroyed, so the earlier service is back in
    // place by the time the button and dataset go.
    ~DesignedQuery() { suite::ApplicationObject::instance().setDialogs(std::move(previous)); }
    suite::ScriptedDialogService& dialogs()
    {
        // The cast is unchecked and holds only while the service installed by the constructor is
        // the current one.
        return static_cast<suite::ScriptedDialogService&>(suite::ApplicationObject::instance().dialogs());
    }
    // Counts the same join directly in the database for company 1. The extra text is appended to
    // the WHERE clause, so it has to begin with a blank and AND.
    int companyRows(const QString& extra = QString())
    {
        return db
            .scalar(QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE A, NM_CONTR B WHERE A.COD_EMPR = B.COD_EMPR AND "
                                   "A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = 1")
                    + extra)
            .toInt();
    }
    // Runs the dialog modally and lets `person` work in it once it is on screen.
    bool click(const std::function<void(suite::TVMDBQbeDialog&)>& person)
    {
        // The timer is set before clickButton blocks and fires inside the dialog's own event loop.
        // The captures are references, so this has to run before click returns.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<suite::TVMDBQbeDialog*>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            person(*dialog);
            // A failed check returns from person early with the dialog still open. Rejecting it
            // ends the modal loop, so the test fails instead of hanging.
            if (dialog->isVisible())
                dialog->reject();
        });
        return button.clickButton();
    }

    testing::TestDatabase db;
    data::SDCOMConnection cnx;
    data::SClientDataSet ds;
    suite::TVMDBQbeButton button{nullptr, QStringLiteral("VmDBQbeSQL")};
    std::unique_ptr<suite::DialogService> previous;
};

QPushButton* pushButton(QWidget& dialog, const char* name)
{
    return dialog.findChild<QPushButton*>(QString::fromLatin1(name));
}

// The value editor sits in column 2 of the criteria grid. The result is null when the grid is not
// found or that cell holds no line edit.
QLineEdit* valueEdit(QWidget& dialog, int row)
{
    auto* grid = dialog.findChild<QTableWidget*>(QStringLiteral("GrdCriterios"));
    return grid ? qobject_cast<QLineEdit*>(grid->cellWidget(row, 2)) : nullptr;
}

} // namespace

void TVMDBQbeButtonTest::emptyRowAsksNothing()
{
    QFETCH_GLOBAL(QString, backend);
    DesignedQuery f(backend);
    QCOMPARE(f.ds.recordCount(), 0);
    // The dialog opens with one row, on the first field, without a value: Aceptar as it is.
    QVERIFY(f.click([](suite::TVMDBQbeDialog& dialog) {
        QCOMPARE(dialog.rowCount(), 1);
        QTest::mouseClick(pushButton(dialog, "BtnAceptar"), Qt::LeftButton);
    }));
    QVERIFY(f.dialogs().shown().isEmpty());
    // The full company count shows two things: the row without a value added no condition, and the
    // 1=0 of the first query did not stay in force.
    QCOMPARE(f.ds.recordCount(), f.companyRows());
}

void TVMDBQbeButtonTest::badValueIsNamedByItsCaptionAndKeepsTheDialog()
{
    QFETCH_GLOBAL(QString, backend);
    DesignedQuery f(backend);
    bool keptOpen = false;
    QString kept;
    QVERIFY(f.click([&](suite::TVMDBQbeDialog& dialog) {
        QLineEdit* value = valueEdit(dialog, 0);
        QVERIFY(value);
        // Row 0 is on COD_EMPL, which is compared with a number, so letters have to be refused.
        QTest::keyClicks(value, QStringLiteral("abc"));
        QTest::mouseClick(pushButton(dialog, "BtnAceptar"), Qt::LeftButton);
        // Read between the two clicks on Aceptar, because the second one closes the dialog.
        keptOpen = dialog.isVisible();
        kept = valueEdit(dialog, 0)->text();
        // Mended, the same dialog runs the query.
        value->setText(QStringLiteral("10001000"));
        QTest::mouseClick(pushButton(dialog, "BtnAceptar"), Qt::LeftButton);
    }));
    QVERIFY(keptOpen);
    QCOMPARE(kept, QStringLiteral("abc"));
    // One message for two clicks: the refused value caused it and the corrected one added none.
    QCOMPARE(f.dialogs().shown().size(), 1);
    const QString text = f.dialogs().shown().first().text;
    QVERIFY2(text.contains(QStringLiteral("Identificacion")) && !text.contains(QStringLiteral("COD_EMPL")),
             qPrintable(text));
    const int expected = f.companyRows(QStringLiteral(" AND A.COD_EMPL = 10001000"));
    // The dataset started empty, so an expected count of zero would let the last comparison pass
    // without any query having run.
    QVERIFY(expected > 0);
    QCOMPARE(f.ds.recordCount(), expected);
}

QTEST_MAIN(TVMDBQbeButtonTest)
#include "tvmdbqbebutton_test.moc"
