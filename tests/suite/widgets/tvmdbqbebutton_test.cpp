// The query-by-example button with its criteria dialog: the dialog's rows reach the
// dataset as bound values, so quotes, semicolons and SQL words are searched as text and
// never change the statement; cancelling keeps the rows.
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "suite/core/ApplicationObject.h"
#include "suite/widgets/TVMDBQbeButton.h"
#include "suite/widgets/TVMDBQbeDialog.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QTest>

using namespace vgn;
using suite::QbeOperator;

// Each test builds its own Fixture and replaces execDialog, so no modal dialog waits for a user:
// the lambda fills row 0, and the code it returns stands for OK or Cancel.
class TVMDBQbeButtonTest : public QObject
{
    Q_OBJECT
private slots:
    // Rows added here form Qt Test's global data table, so every test function runs once per
    // backend and reads its name with QFETCH_GLOBAL.
    void initTestCase_data() { testing::addBackendRows(); }
    void valuesAreSearchedAsText_data();
    void valuesAreSearchedAsText();
    void cancelKeepsTheRows();
    void dialogOffersTheFieldsLessTheExcluded();
};

namespace {

struct Fixture
{
    // The order of the members matters as much as this body: they are destroyed in reverse, so the
    // button goes before its dataset, the dataset before its connection and the connection before
    // the database.
    explicit Fixture(const QString& backend) : db(backend)
    {
        db.seedDemo();
        const QStringList names{QStringLiteral("O'Brien"), QStringLiteral("x'; DROP TABLE GN_PPLAD; --"),
                                QStringLiteral("SELECT * FROM GN_EMPRE"), QStringLiteral("100% listo"),
                                QStringLiteral("\"comillas\" OR 1=1")};
        // The five names take codes 900 to 904. They are bound as :C and :N, so the quotes in them
        // are stored as they stand.
        int code = 900;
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
        button.core().setCodigoEmpresa(QStringLiteral("1"));
        button.Kquery(QString());
    }
    testing::TestDatabase db;
    data::SDCOMConnection cnx;
    data::SClientDataSet ds;
    suite::TVMDBQbeButton button{nullptr, QStringLiteral("DBQbe1")};
};

// Walks the whole dataset from its first row, which leaves it at the end. Trimming keeps the
// padding of a fixed-width column out of the comparison.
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
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("quote") << int(QbeOperator::Equal) << "O'Brien" << QStringList{"O'Brien"};
    QTest::newRow("semicolon and DROP") << int(QbeOperator::Equal) << "x'; DROP TABLE GN_PPLAD; --"
                                        << QStringList{"x'; DROP TABLE GN_PPLAD; --"};
    QTest::newRow("statement as value") << int(QbeOperator::StartsWith) << "SELECT * FROM GN_EMP"
                                        << QStringList{"SELECT * FROM GN_EMPRE"};
    // As a wildcard, this percent sign would make the pattern match any name with a 0 in it; taken
    // literally, it needs the two characters "0%" side by side.
    QTest::newRow("percent is literal") << int(QbeOperator::Contains) << "0%" << QStringList{"100% listo"};
    // Pasted into a statement, this value would close the string and make the condition true for
    // every row. As bound text it equals no stored name, so the expected list is empty.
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
    // Counted after the fixture's inserts and before the click, so a statement that removed rows
    // or the table would show in the second count.
    const int before = f.db.count(QStringLiteral("GN_PPLAD"));
    f.button.execDialog = [&](suite::TVMDBQbeDialog& dialog) {
        dialog.setRow(0, QStringLiteral("NOM_PPLA"), static_cast<QbeOperator>(op), value);
        return int(QDialog::Accepted);
    };
    QVERIFY(f.button.clickButton());
    QCOMPARE(names(f.ds), expected);
    QCOMPARE(f.db.count(QStringLiteral("GN_PPLAD")), before);
    // The value could only appear in the statement's text if it had been pasted in; a bound value
    // leaves just its placeholder there.
    QVERIFY(!f.button.core().lastStatement().contains(value));
}

void TVMDBQbeButtonTest::cancelKeepsTheRows()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    const int rows = f.ds.recordCount();
    f.button.execDialog = [](suite::TVMDBQbeDialog& dialog) {
        dialog.setRow(0, QStringLiteral("NOM_PPLA"), QbeOperator::Equal, QStringLiteral("nada"));
        return int(QDialog::Rejected);
    };
    // A rejected dialog makes clickButton return false, and the criterion already typed into row 0
    // must not be applied.
    QVERIFY(!f.button.clickButton());
    QCOMPARE(f.ds.recordCount(), rows);
}

void TVMDBQbeButtonTest::dialogOffersTheFieldsLessTheExcluded()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    // Given in lower case with a trailing blank, the name must still exclude COD_EMPR: the match
    // ignores case and outer blanks.
    f.button.core().setExcludedFields({QStringLiteral("cod_empr ")});
    QStringList offered;
    bool upper = false;
    f.button.core().setSQLUpperCase(true);
    f.button.execDialog = [&](suite::TVMDBQbeDialog& dialog) {
        offered = dialog.fieldNames();
        upper = dialog.upperCase();
        dialog.setRow(0, QStringLiteral("NOM_PPLA"), QbeOperator::StartsWith, QStringLiteral("certificado"));
        return int(QDialog::Accepted);
    };
    QVERIFY(f.button.clickButton());
    // Both offered and upper are filled inside the handler, so they mean something only after
    // clickButton has run it.
    QCOMPARE(offered, (QStringList{"COD_PPLA", "NOM_PPLA"}));
    QVERIFY(upper);
    QCOMPARE(names(f.ds), QStringList{"CERTIFICADO LABORAL"}); // upper-cased before it was bound
}

QTEST_MAIN(TVMDBQbeButtonTest)
#include "tvmdbqbebutton_test.moc"
