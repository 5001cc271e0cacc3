// The query-by-example button's core on SQLite and PostgreSQL: the empty open that gives
// a result's columns, the statement left as it was, and criteria that reach the server
// only as bound values.
#include "TestDatabase.h"

#include "data/DataError.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/TVMDBQbe.h"

#include <QScopeGuard>
#include <QTest>

using namespace vgn::data;
using namespace vgn::suite;
using vgn::testing::TestDatabase;

namespace {

// Checks the button's query component against demo data by counting rows. The fixture chains
// database, connection, dataset and button. A test then sets a statement, opens it through Kquery
// so the columns are known, and runs applyCriteria, which reopens the same dataset. Expected
// counts are either fixed figures of the demo data or come from a direct query on the same
// database, so the two routes must agree. Many tests also compare the dataset's command text with
// what was set, since clauses and limits may only live in the statement that is run.
const QString kEmployees = QStringLiteral("SELECT A.COD_EMPR, A.COD_EMPL, A.APE_EMPL, A.NOM_EMPL\r\n"
                                          "FROM BI_EMPLE A\r\n");
// Has its own WHERE, so it is run with tag 1 and "AND" clauses, while kEmployees has none and goes
// with tag 0.
const QString kContracts = QStringLiteral("SELECT B.COD_EMPL, B.NRO_CONT, B.FEC_INGR\r\nFROM NM_CONTR B\r\n"
                                          "WHERE B.IND_ACTI = 'A'\r\n");

struct Fixture
{
    // The data is seeded before the connection is attached, and nothing is opened yet: the dataset
    // has no statement until a test gives it one.
    explicit Fixture(const QString& backend) : db(backend)
    {
        db.seedDemo();
        connection.attach(db.server());
        ds.setProviderName(QStringLiteral("DtsPDQBE"));
        ds.setRemoteServer(&connection);
        qbe.SetDataset(&ds);
    }
    // Opens `statement` structure-only, as the screens do before the person gives criteria.
    void prepare(const QString& statement, int tag)
    {
        // The statement must be in the dataset before Kquery, which opens what it finds there.
        ds.setCommandText(statement);
        qbe.setTag(tag);
        // The tag tells whether the statement has a WHERE of its own: 0 starts one, anything else
        // continues it. The condition is false for any row, so the open brings columns and no
        // records.
        qbe.Kquery(tag ? QStringLiteral("AND 1=0") : QStringLiteral("WHERE 1=0"));
    }
    // Runs the criteria and counts what the reopened dataset holds. The callers open the statement
    // through Kquery first; an empty list means no criteria.
    int rows(const QList<QbeCriterion>& criteria)
    {
        qbe.applyCriteria(criteria);
        return ds.recordCount();
    }

    // Members are destroyed in reverse order: the button goes before the dataset it points to, the
    // dataset before its connection, and the database last. Keep this order when adding members.
    TestDatabase db;
    SDCOMConnection connection;
    SClientDataSet ds{nullptr, QStringLiteral("QryDQBE")};
    TVMDBQbe qbe{nullptr, QStringLiteral("VmDBQbeSQL")};
};

} // namespace

class TVMDBQbeTest : public QObject
{
    Q_OBJECT
private slots:
    // These are global rows: the whole set of tests runs once for each backend, and QFETCH_GLOBAL
    // reads the current one.
    void initTestCase_data() { vgn::testing::addBackendRows(); }
    void kqueryOpensWithTheClauseAndLeavesTheStatement_data();
    void kqueryOpensWithTheClauseAndLeavesTheStatement();
    void kqueryWithoutDatasetFails();
    void criteriaFilterWithBoundValues_data();
    void criteriaFilterWithBoundValues();
    void criteriaRefuseFieldsNotOffered();
    void companyTextLimitsTheRows();
    void everyRunKeepsToTheCompany_data();
    void everyRunKeepsToTheCompany();
    void kqueryKeepsToTheApplicationsCompany();
    void statementsItCannotReadAreRefused_data();
    void statementsItCannotReadAreRefused();
    void clickRunsEventsAndDialog();
    void setupParametersRunsBeforeEveryOpen();
};

void TVMDBQbeTest::kqueryOpensWithTheClauseAndLeavesTheStatement_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("clause");
    QTest::addColumn<int>("rows");
    // 50 is all the demo's employees. It holds only while no company limits the run, neither the
    // button's text nor the application's tag.
    QTest::newRow("empty clause: unchanged") << kEmployees << 0 << QString() << 50;
    QTest::newRow("WHERE 1=0") << kEmployees << 0 << QStringLiteral("WHERE 1=0") << 0;
    QTest::newRow("AND 1=0 after a WHERE") << kContracts << 1 << QStringLiteral("AND 1=0") << 0;
    // Part of the contract: a statement without WHERE never fails on the connective.
    QTest::newRow("AND 1=0 without a WHERE") << kEmployees << 0 << QStringLiteral("AND 1=0") << 0;
    // A blank before the keyword must not hide it: the result is the same as without the blank.
    QTest::newRow("leading blank") << kEmployees << 0 << QStringLiteral(" WHERE 1=0") << 0;
}

// Kquery has to add the clause for the run only, so the test reads the rows and the command text
// after a first and a second call with the same clause.
void TVMDBQbeTest::kqueryOpensWithTheClauseAndLeavesTheStatement()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, statement);
    QFETCH(int, tag);
    QFETCH(QString, clause);
    QFETCH(int, rows);
    Fixture f(backend);
    f.ds.setCommandText(statement);
    f.qbe.setTag(tag);
    f.qbe.Kquery(clause);
    QVERIFY(f.ds.isActive());
    QCOMPARE(f.ds.recordCount(), rows);
    // The columns must be there even in the rows that expect no records, as the criteria are
    // chosen from them.
    QVERIFY(f.ds.findField(QStringLiteral("COD_EMPL")));
    // An exact comparison, line ends included.
    QCOMPARE(f.ds.commandText(), statement);
    // Twice in a row: the clause is not added to a clause.
    f.qbe.Kquery(clause);
    QCOMPARE(f.ds.recordCount(), rows);
    QCOMPARE(f.ds.commandText(), statement);
}

// The same clause works elsewhere in this class, so the missing dataset is what raises the
// DataError.
void TVMDBQbeTest::kqueryWithoutDatasetFails()
{
    TVMDBQbe qbe;
    QVERIFY_THROWS_EXCEPTION(DataError, qbe.Kquery(QStringLiteral("WHERE 1=0")));
}

void TVMDBQbeTest::criteriaFilterWithBoundValues_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("op");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("upper");
    // A 0 here does not simply mean no rows: it tells the test to work out the count from the
    // database.
    QTest::addColumn<int>("rows");
    const int eq = int(QbeOperator::Equal), starts = int(QbeOperator::StartsWith), gt = int(QbeOperator::Greater);
    QTest::newRow("text equal") << kEmployees << 0 << "APE_EMPL" << eq << QVariant("GARCIA LOPEZ") << false << 6;
    // Pasted into the SQL text, this value would close the literal and make the condition true for
    // all 50 employees. Bound, it is a surname nobody has.
    QTest::newRow("quote in value stays a value")
        << kEmployees << 0 << "APE_EMPL" << eq << QVariant("x' OR '1'='1") << false << 0;
    QTest::newRow("starts with") << kEmployees << 0 << "APE_EMPL" << starts << QVariant("GARCIA") << false << 6;
    // As an unescaped LIKE pattern a percent sign would match all 50 employees; taken literally,
    // no surname starts with it.
    QTest::newRow("percent is literal") << kEmployees << 0 << "APE_EMPL" << starts << QVariant("%") << false << 0;
    // The value is typed in lower case while the demo's surnames are in upper case, so the 6 rows
    // appear only because the option is on.
    QTest::newRow("upper-case option") << kEmployees << 0 << "APE_EMPL" << eq << QVariant("garcia lopez") << true << 6;
    // The value arrives as text for a numeric column and still has to find the one employee with
    // that code.
    QTest::newRow("number") << kEmployees << 0 << "COD_EMPL" << eq << QVariant("10001000") << false << 1;
    QTest::newRow("statement's own WHERE kept")
        << kContracts << 1 << "NRO_CONT" << gt << QVariant(300) << false << 0;
    // The first of January reads the same with day or month first, so this row does not depend on
    // the order.
    QTest::newRow("date text") << kContracts << 1 << "FEC_INGR" << int(QbeOperator::GreaterOrEqual)
                               << QVariant("01/01/2024") << false << 0;
}

// Opens the statement, applies one criterion and compares the count, then looks at the SQL that
// ran to see that the value is not in it.
void TVMDBQbeTest::criteriaFilterWithBoundValues()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, statement);
    QFETCH(int, tag);
    QFETCH(QString, field);
    QFETCH(int, op);
    QFETCH(QVariant, value);
    QFETCH(bool, upper);
    QFETCH(int, rows);
    Fixture f(backend);
    f.qbe.setSQLUpperCase(upper);
    f.prepare(statement, tag);
    // Rows given as 0 are counted directly on the active contracts. With NRO_CONT the count is of
    // those above 300, with FEC_INGR of those from midnight of 1 January 2024. Any other field
    // gets "1=0", so the quote and percent rows really expect 0.
    const int expected = rows ? rows
                              : f.db.count(QStringLiteral("NM_CONTR"),
                                           QStringLiteral("IND_ACTI = 'A' AND ") +
                                               (field == QLatin1String("NRO_CONT") ? QStringLiteral("NRO_CONT > 300")
                                                : field == QLatin1String("FEC_INGR")
                                                    ? QStringLiteral("FEC_INGR >= :D")
                                                    : QStringLiteral("1=0")),
                                           field == QLatin1String("FEC_INGR")
                                               ? QVariantList{QDateTime(QDate(2024, 1, 1), QTime(0, 0))}
                                               : QVariantList{});
    QCOMPARE(f.rows({{field, QbeOperator(op), value}}), expected);
    // Equal counts alone would not tell a bound value from one pasted in, so the text is searched
    // for it. The row with "%" is let off this check and relies on its count.
    QVERIFY(!f.qbe.lastStatement().contains(value.toString()) || value.toString() == QLatin1String("%"));
    QCOMPARE(f.ds.commandText(), statement);
}

// A refused criterion must throw before it changes anything that matters later: the last check
// runs on the same button after all the refusals.
void TVMDBQbeTest::criteriaRefuseFieldsNotOffered()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    // Blanks and lower case on purpose: the excluded name must still match COD_EMPR.
    f.qbe.setExcludedFields({QStringLiteral(" cod_empr ")});
    f.prepare(kEmployees, 0);
    QVERIFY(!f.qbe.criteriaFields().contains(QStringLiteral("COD_EMPR")));
    // The column is in the result, so only the exclusion can refuse it. Hiding it from the list of
    // fields is not enough.
    QVERIFY_THROWS_EXCEPTION(DataError, f.qbe.applyCriteria({{QStringLiteral("COD_EMPR"), QbeOperator::Equal, 1}}));
    // A field name goes into the SQL as text and cannot be bound, so it must be one of the fields
    // offered and not an expression that contains one.
    QVERIFY_THROWS_EXCEPTION(DataError,
                             f.qbe.applyCriteria({{QStringLiteral("1=1 OR COD_EMPL"), QbeOperator::Equal, 1}}));
    // Equal needs a value, unlike IsNull and IsNotNull, and an empty one is refused.
    QVERIFY_THROWS_EXCEPTION(DataError, f.qbe.applyCriteria({{QStringLiteral("APE_EMPL"), QbeOperator::Equal, {}}}));
    // Text that is no number cannot be compared with a numeric column; it is refused here and not
    // left to the server.
    QVERIFY_THROWS_EXCEPTION(DataError,
                             f.qbe.applyCriteria({{QStringLiteral("COD_EMPL"), QbeOperator::Equal, "abc"}}));
    // A column the result does not have.
    QVERIFY_THROWS_EXCEPTION(DataError, f.qbe.applyCriteria({{QStringLiteral("TEL_MOVI"), QbeOperator::IsNull, {}}}));
    // IsNotNull works with no value, and all 50 rows come back in spite of the refusals before it.
    QCOMPARE(f.rows({{QStringLiteral("NOM_EMPL"), QbeOperator::IsNotNull, {}}}), 50);
}

// The company is set after the structure-only open, so the button has to read it again when the
// criteria run: 14 of the 50 employees belong to company 2.
void TVMDBQbeTest::companyTextLimitsTheRows()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.prepare(kEmployees, 0);
    f.qbe.setCodigoEmpresa(QStringLiteral("2"));
    QCOMPARE(f.rows({}), 14);
    // "0" lifts the limit and gives all companies again.
    f.qbe.setCodigoEmpresa(QStringLiteral("0"));
    QCOMPARE(f.rows({}), 50);
}

// The statement the query design writes for employees with their contracts (the demo's).
const QString kDesigned = QStringLiteral("SELECT \r\nA.COD_EMPL,\r\nA.APE_EMPL,\r\nB.NRO_CONT\r\n FROM \r\n"
                                         "BI_EMPLE A,\r\nNM_CONTR B\r\n WHERE A.COD_EMPR = B.COD_EMPR AND "
                                         "A.COD_EMPL = B.COD_EMPL\r\n\r\n");

// Each row pairs a statement with the tail of an equivalent query whose company conditions are
// written by hand. The test puts SELECT COUNT(*) before that tail, so both must reach the same
// number.
void TVMDBQbeTest::everyRunKeepsToTheCompany_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("op");
    QTest::addColumn<QVariant>("value");
    // The same rows asked directly, :E being the company.
    QTest::addColumn<QString>("check");
    // Below the range of the operators: a row with it runs with an empty list of criteria.
    const int none = -1, starts = int(QbeOperator::StartsWith), gt = int(QbeOperator::Greater);
    // Limiting A is enough here, as the join already ties the contracts to the same company.
    const QString designedCheck = QStringLiteral("FROM BI_EMPLE A, NM_CONTR B WHERE A.COD_EMPR = B.COD_EMPR AND "
                                                 "A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :E");
    QTest::newRow("designed, no criteria") << kDesigned << 1 << QString() << none << QVariant() << designedCheck;
    QTest::newRow("designed, criteria on an alias' column")
        << kDesigned << 1 << "APE_EMPL" << starts << QVariant("GARCIA")
        << designedCheck + QStringLiteral(" AND A.APE_EMPL LIKE 'GARCIA%'");
    // Conditions have to go before the ORDER BY, not at the end of the text. The criterion lets
    // all codes through, so only the company limits the count.
    QTest::newRow("no WHERE, ORDER BY")
        << QStringLiteral("SELECT A.COD_EMPL, A.APE_EMPL FROM BI_EMPLE A ORDER BY A.APE_EMPL") << 0 << "COD_EMPL"
        << gt << QVariant(0) << QStringLiteral("FROM BI_EMPLE WHERE COD_EMPR = :E");
    // AND binds tighter than OR. Without parentheses, "company AND COD_EMPL < 0 OR 1 = 1" would be
    // true for the rows of all companies.
    QTest::newRow("own OR kept whole, no alias")
        << QStringLiteral("SELECT COD_EMPL FROM BI_EMPLE WHERE COD_EMPL < 0 OR 1 = 1") << 1 << QString() << none
        << QVariant() << QStringLiteral("FROM BI_EMPLE WHERE COD_EMPR = :E");
    // The words inside the quotes are data, not clauses, and text added on the line after the two
    // dashes would become part of the comment. NOTA is the name of a literal that starts with
    // FROM, so the criterion keeps all the company's rows.
    QTest::newRow("keywords in a literal, a comment at the end")
        << QStringLiteral("SELECT A.COD_EMPL, 'FROM X WHERE' AS NOTA FROM BI_EMPLE A -- ORDER BY sin WHERE") << 0
        << "NOTA" << starts << QVariant("FROM") << QStringLiteral("FROM BI_EMPLE WHERE COD_EMPR = :E");
    // The tables are joined by employee code alone, so both need the company condition: limiting
    // only A could let in contracts of another company under the same code.
    QTest::newRow("JOIN ... ON")
        << QStringLiteral("SELECT A.COD_EMPL AS CODIGO, B.NRO_CONT FROM BI_EMPLE A JOIN NM_CONTR B ON "
                          "A.COD_EMPL = B.COD_EMPL ORDER BY 1")
        << 0 << "CODIGO" << gt << QVariant(0)
        << QStringLiteral("FROM BI_EMPLE A JOIN NM_CONTR B ON A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :E AND "
                          "B.COD_EMPR = :E");
    // The condition on B belongs in the ON. In the WHERE it would drop employees with no contract,
    // whose B columns are null, and the LEFT JOIN would act as an inner one.
    QTest::newRow("LEFT JOIN keeps employees without a contract of the company")
        << QStringLiteral("SELECT A.COD_EMPL, B.NRO_CONT FROM BI_EMPLE A LEFT JOIN NM_CONTR B ON "
                          "A.COD_EMPL = B.COD_EMPL")
        << 0 << QString() << none << QVariant()
        << QStringLiteral("FROM BI_EMPLE A LEFT JOIN NM_CONTR B ON A.COD_EMPL = B.COD_EMPL AND B.COD_EMPR = :E "
                          "WHERE A.COD_EMPR = :E");
    // Both tables have COD_EMPR and COD_EMPL, so the star brings repeated column names, yet the
    // criterion and both company conditions must still find their columns.
    QTest::newRow("star over two tables")
        << QStringLiteral("SELECT * FROM BI_EMPLE A, NM_CONTR B WHERE A.COD_EMPL = B.COD_EMPL") << 1 << "APE_EMPL"
        << starts << QVariant("GARCIA")
        << QStringLiteral("FROM BI_EMPLE A, NM_CONTR B WHERE A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = :E AND "
                          "B.COD_EMPR = :E AND A.APE_EMPL LIKE 'GARCIA%'");
    // The company is limited before grouping and the criterion applies to the maximum after it.
    // The outer query counts groups, one for each surname left.
    QTest::newRow("GROUP BY, criteria on an aggregate")
        << QStringLiteral("SELECT A.APE_EMPL, MAX(A.COD_EMPL) AS COD_EMPL FROM BI_EMPLE A GROUP BY A.APE_EMPL "
                          "ORDER BY 2")
        << 0 << "COD_EMPL" << gt << QVariant(10001000)
        << QStringLiteral("FROM (SELECT APE_EMPL FROM BI_EMPLE WHERE COD_EMPR = :E GROUP BY APE_EMPL "
                          "HAVING MAX(COD_EMPL) > 10001000) G");
    // GN_RELAC gets no condition, so its rows for option 111 are paired with the employees of the
    // current company.
    QTest::newRow("a table without company column is not limited")
        << QStringLiteral("SELECT R.NOM_OPCI, A.COD_EMPL FROM GN_RELAC R, BI_EMPLE A WHERE R.COD_OPCI = 111")
        << 1 << QString() << none << QVariant()
        << QStringLiteral("FROM GN_RELAC R, BI_EMPLE A WHERE R.COD_OPCI = 111 AND A.COD_EMPR = :E");
}

// Runs the statement for two companies on one fixture, so a limit left over from company 1 would
// show in the count for company 2.
void TVMDBQbeTest::everyRunKeepsToTheCompany()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, statement);
    QFETCH(int, tag);
    QFETCH(QString, field);
    QFETCH(int, op);
    QFETCH(QVariant, value);
    QFETCH(QString, check);
    Fixture f(backend);
    QList<QbeCriterion> criteria;
    if (op >= 0)
        criteria << QbeCriterion{field, QbeOperator(op), value};
    for (int company : {1, 2}) {
        f.qbe.setCodigoEmpresa(QString::number(company));
        f.prepare(statement, tag);
        QCOMPARE(f.ds.recordCount(), 0);
        // The company is bound once per ":E" in the check: the JOIN row has two, so company 1
        // gives the list 1, 1.
        const QVariantList companies(check.count(QStringLiteral(":E")), company);
        const int expected = f.db.scalar(QStringLiteral("SELECT COUNT(*) ") + check, companies).toInt();
        // Guards against an empty comparison: with 0 expected, a button that returned nothing at
        // all would pass.
        QVERIFY(expected > 0);
        QCOMPARE(f.rows(criteria), expected);
        // The company must travel as a parameter too, not as a number written into the SQL.
        QVERIFY(f.qbe.lastStatement().contains(QStringLiteral(":QBE_EMPR")));
        QCOMPARE(f.ds.commandText().trimmed(), statement.trimmed());
    }
}

void TVMDBQbeTest::kqueryKeepsToTheApplicationsCompany()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    // The picker opens its rows with an empty clause; without a company text the button
    // speaks for the application's company.
    ApplicationObject::instance().setTag(2);
    // The application object is shared by the whole process. The guard puts 0 back even when a
    // check fails and returns early; otherwise later tests that count 50 employees would be
    // limited to company 2.
    const auto reset = qScopeGuard([] { ApplicationObject::instance().setTag(0); });
    f.ds.setCommandText(kDesigned);
    f.qbe.Kquery(QString());
    const int expected = f.db
                             .scalar(QStringLiteral("SELECT COUNT(*) FROM BI_EMPLE A, NM_CONTR B WHERE A.COD_EMPR = "
                                                    "B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND A.COD_EMPR = 2"))
                             .toInt();
    QCOMPARE(f.ds.recordCount(), expected);
    // The limit also holds when the rows are asked for through applyCriteria with no criteria.
    QCOMPARE(f.rows({}), expected);
    // A statement with no company column runs whole, with no company to bind.
    f.ds.setCommandText(QStringLiteral("SELECT NOM_OPCI FROM GN_RELAC"));
    f.qbe.Kquery(QString());
    QCOMPARE(f.ds.recordCount(), f.db.count(QStringLiteral("GN_RELAC")));
}

// Shapes in which the button does not work out where the company condition belongs. A UNION, for
// one, would need it in both halves. It has to refuse them instead of returning rows of all
// companies.
void TVMDBQbeTest::statementsItCannotReadAreRefused_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("UNION") << QStringLiteral("SELECT COD_EMPL FROM BI_EMPLE UNION SELECT COD_EMPL FROM NM_CONTR");
    QTest::newRow("sub-select in FROM") << QStringLiteral("SELECT X.COD_EMPL FROM (SELECT * FROM BI_EMPLE) X");
    QTest::newRow("unknown table") << QStringLiteral("SELECT * FROM OTRA_TABLA");
    QTest::newRow("RIGHT JOIN") << QStringLiteral("SELECT A.COD_EMPL FROM NM_CONTR B RIGHT JOIN BI_EMPLE A ON "
                                                  "A.COD_EMPL = B.COD_EMPL");
    QTest::newRow("WITH") << QStringLiteral("WITH E AS (SELECT * FROM BI_EMPLE) SELECT * FROM E");
}

void TVMDBQbeTest::statementsItCannotReadAreRefused()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, statement);
    Fixture f(backend);
    f.qbe.setCodigoEmpresa(QStringLiteral("1"));
    f.ds.setCommandText(statement);
    // Caught by hand because the message matters: another DataError, such as a server error for
    // the unknown table, must not pass for the refusal.
    try {
        f.qbe.Kquery(QString());
        QFAIL("the statement ran");
    } catch (const DataError& e) {
        QVERIFY2(e.text().contains(QStringLiteral("no se puede limitar a la empresa actual")),
                 qPrintable(e.text()));
    }
    QVERIFY(!f.ds.isActive());
    // The criteria route must not get round the refusal, even with nothing to filter.
    QVERIFY_THROWS_EXCEPTION(DataError, f.qbe.applyCriteria({}));
    QVERIFY(!f.ds.isActive());
    // The statement is put back although the open ended in an exception.
    QCOMPARE(f.ds.commandText().trimmed(), statement.trimmed());
}

// Takes one button through its three outcomes: disabled, stopped by the click event, and run. The
// counter shows whether the criteria were asked for.
void TVMDBQbeTest::clickRunsEventsAndDialog()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.prepare(kEmployees, 0);
    int dialogs = 0;
    // Stands in for the criteria dialog: it adds to the list and returns true to go ahead.
    f.qbe.criteriaProvider = [&](TVMDBQbe&, QList<QbeCriterion>& c) {
        ++dialogs;
        c << QbeCriterion{QStringLiteral("APE_EMPL"), QbeOperator::StartsWith, QStringLiteral("TORRES")};
        return true;
    };
    f.qbe.setEnabled(false);
    QVERIFY(!f.qbe.click());
    QCOMPARE(dialogs, 0);

    f.qbe.setEnabled(true);
    // The event comes before the dialog, so an abort leaves the counter at 0 and the dataset with
    // no rows, as the structure-only open left it.
    f.qbe.onClick = [](TVMDBQbe&, bool& abort) { abort = true; };
    QVERIFY(!f.qbe.click());
    QCOMPARE(dialogs, 0);
    QCOMPARE(f.ds.recordCount(), 0);

    f.qbe.onClick = nullptr;
    QVERIFY(f.qbe.click());
    QCOMPARE(dialogs, 1);
    // The criterion supplied by the provider reached the query: 5 surnames start with TORRES.
    QCOMPARE(f.ds.recordCount(), 5);
}

// The statement has a parameter of its own that only the event fills, so a run that skipped the
// event would have no company value.
void TVMDBQbeTest::setupParametersRunsBeforeEveryOpen()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    int calls = 0;
    f.qbe.onSetupParametros = [&](TVMDBQbe& sender) {
        ++calls;
        // Parameters must be set before the open that uses them. A failed check here leaves only
        // the lambda, but the test is still marked as failed.
        QVERIFY(!sender.dataset()->isActive());
        sender.dataset()->paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(2);
    };
    f.prepare(kEmployees + QStringLiteral("WHERE A.COD_EMPR = :P_COD_EMPR\r\n"), 1);
    QCOMPARE(calls, 1);
    // The criterion's bound value and the statement's own parameter work together: 2 employees of
    // company 2 have LOPEZ in the surname. The second call to the event comes from this reopening.
    QCOMPARE(f.rows({{QStringLiteral("APE_EMPL"), QbeOperator::Contains, QStringLiteral("LOPEZ")}}), 2);
    QCOMPARE(calls, 2);
}

// No widget is used, so an application without a GUI is enough. The include below is needed
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TVMDBQbeTest)
#include "tvmdbqbe_test.moc"
