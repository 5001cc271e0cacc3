// The application server on a real SQLite file and a real PostgreSQL server: providers
// by name, the two server methods, refusals, transactions and a lost connection.
#include "SkipMissing.h"
#include "TestDatabase.h"

#include "server/ApplicationServer.h"
#include "server/DemoData.h"
#include "server/ServerError.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

using namespace vgn::server;
using vgn::testing::TestDatabase;

namespace {
// Builds the three arguments the tests pass to EjecutarSQL: a list with the statement first and
// its values after it, an empty list and an empty string. For the values {1, 2} the first argument
// is [statement, 1, 2].
QVariantList ejecutarArgs(const QString& statement, const QVariantList& values)
{
    QVariantList call{statement};
    // Appending a list adds its elements one by one, so each value keeps its own place after the
    // statement. Wrapped in a QVariant they would become a single nested element.
    call.append(values);
    return {QVariant(call), QVariant(QVariantList()), QVariant(QString())};
}
// The placeholders have names, but the values sent with this statement carry none: the first goes
// to :P_COD_EMPR and the second to :P_COD_PPLA.
const QString kDeleteStages = QStringLiteral(
    "Delete from GN_DFADC             WHERE (COD_EMPR = :P_COD_EMPR)    AND (COD_PPLA = :P_COD_PPLA) ");
} // namespace

// QTest runs each slot once per backend row, and a slot with its own _data function once per pair
// of backend and data row. A slot that needs the demo rows makes a TestDatabase and seeds it
// itself, so it uses no object left by an earlier slot.
class ApplicationServerTest : public QObject
{
    Q_OBJECT
private slots:
    // These rows are global data: they fill the backend column that the slots read with
    // QFETCH_GLOBAL. Where a slot branches on it, "postgres" is one case and anything else is
    // treated as SQLite.
    void initTestCase_data() { vgn::testing::addBackendRows(); }

    void demoDataIsIdempotent()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        const QStringList tables{"GN_EMPRE", "BI_EMPLE", "NM_CONTR", "GN_RELAC", "GN_PPLAD", "GN_DFADC", "GN_PEPLA"};
        QList<int> before;
        for (const QString& t : tables)
            before << db.count(t);
        // The second seeding meets tables that are already full. A row inserted twice would raise
        // a count above the one in before, and a key collision would surface as an error.
        db.seedDemo();
        for (int i = 0; i < tables.size(); ++i)
            QCOMPARE(db.count(tables[i]), before[i]);
        // Lower bounds let the demo data grow without breaking this test. The two checks after
        // them are exact: company 1 has to keep a null UNI_DADS and company 2 its formula.
        QVERIFY(db.count("BI_EMPLE", "COD_EMPR = 1") >= 30);
        QVERIFY(db.count("GN_PPLAD", "COD_EMPR = 2") >= 5);
        QVERIFY(db.scalar("SELECT UNI_DADS FROM GN_EMPRE WHERE COD_EMPR = 1").isNull());
        QCOMPARE(db.scalar("SELECT FOR_CTVO FROM GN_EMPRE WHERE COD_EMPR = 2").toString(), QString("U/100"));
    }

    void templateProviderDeliversReadOnlyNamesForTheCompany()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        // The statement is left empty, so the provider runs its own; the company travels as the
        // last argument and not among the parameters.
        ResultSet rs = db.server()->open("DtsPGnPplad", {}, {}, 2);
        // This has to come before the loop and the front() call below: with no rows the loop would
        // check nothing and front() would have no row to return.
        QVERIFY(rs.rows.size() >= 5);
        const int empr = rs.columnIndex("COD_EMPR");
        const int tipo = rs.columnIndex("NOM_TIPO");
        const int code = rs.columnIndex("COD_PPLA");
        for (const auto& row : rs.rows)
            QCOMPARE(row[empr].toInt(), 2);
        QVERIFY(rs.columns[tipo].readOnly);
        QVERIFY(rs.columns[empr].key && rs.columns[code].key);
        QVERIFY(!rs.columns[rs.columnIndex("NOM_PPLA")].key);
        QCOMPARE(rs.columns[rs.columnIndex("COD_EMPR")].type, ColumnType::SmallInt);
        // A single row with a name is enough, because NOM_TIPO may be null in others. Were it null
        // in all of them, the name lookup would not be working.
        bool sawName = false;
        for (const auto& row : rs.rows)
            sawName = sawName || !row[tipo].isNull();
        QVERIFY(sawName);
        // SQLite has no date type of its own, so this also shows that the stored value comes back
        // in a form that converts to a date and time.
        QVERIFY(!rs.rows.front()[rs.columnIndex("ACT_HORA")].toDateTime().isNull());
    }

    // Each row gives a provider, its named parameters and the number of rows the demo data must
    // yield. Template 3 of company 1 has no permissions, which is an empty result and not an
    // error.
    void providersWithParameters_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<int>("rows");
        QTest::newRow("permissions") << "DtsPGnPepla" << QVariantMap{{"PSM_COD_EMPR", 1}, {"PIN_COD_PPLA", 1}} << 1;
        QTest::newRow("no permissions") << "DtsPGnPepla" << QVariantMap{{"PSM_COD_EMPR", 1}, {"PIN_COD_PPLA", 3}}
                                        << 0;
        QTest::newRow("company") << "DtsPGnEmpre" << QVariantMap{{"PSM_COD_EMPR", 2}} << 1;
        QTest::newRow("graph") << "SPrvdrGnGrpla" << QVariantMap{{"P_COD_EMPR", 1}, {"P_COD_PPLA", 2}} << 1;
        QTest::newRow("fields") << "DtsPGnDplad" << QVariantMap{{"PSM_COD_EMPR", 1}, {"PIN_COD_PPLA", 2}} << 3;
        QTest::newRow("stages") << "SPrvdrGnDfadc" << QVariantMap{{"COD_EMPR", 1}, {"COD_PPLA", 2}} << 3;
        QTest::newRow("children") << "DtsPGnRelacDetalles" << QVariantMap{{"PIN_COD_ANTE", 1}} << 2;
        QTest::newRow("count") << "DtsPCountGnRelac" << QVariantMap{{"PIN_COD_ANTE", 11}} << 1;
        QTest::newRow("entry") << "DtsPConsGnRelac" << QVariantMap{{"PIN_COD_OPCI", 121}} << 1;
        QTest::newRow("roots") << "DtsPGnRelac" << QVariantMap{} << 3;
    }
    void providersWithParameters()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QString, provider);
        QFETCH(QVariantMap, params);
        QFETCH(int, rows);
        TestDatabase db(backend);
        db.seedDemo();
        const ResultSet rs = db.server()->open(provider, {}, params);
        QCOMPARE(int(rs.rows.size()), rows);
        // A count query answers with one row whatever it counts, so the row total proves little
        // here. The value itself is compared: entry 11 has five children.
        if (provider == "DtsPCountGnRelac") {
            QCOMPARE(rs.columns.first().name, QString("CONTEO"));
            QCOMPARE(rs.rows.front().first().toInt(), 5);
        }
    }

    // The first four rows try to write through providers that take a client's statement, either
    // directly or behind a SELECT and a semicolon. The last is a plain read, refused because
    // DtsPGnEmpre takes no statement from the client.
    void genericProvidersRunOneReadOnlyStatement_data()
    {
        QTest::addColumn<QString>("provider");
        QTest::addColumn<QString>("statement");
        QTest::newRow("write") << "DtsPTemporal" << "DELETE FROM GN_PPLAD";
        QTest::newRow("appended") << "DtsPTemporal" << "SELECT NOM_EMPR FROM GN_EMPRE; DELETE FROM GN_PPLAD";
        QTest::newRow("update") << "DtsPDQBE" << "UPDATE GN_PPLAD SET NOM_PPLA = 'X'";
        QTest::newRow("drop") << "DtsPDQBE" << "SELECT 1 FROM GN_EMPRE; DROP TABLE GN_PPLAD";
        QTest::newRow("own statement only") << "DtsPGnEmpre" << "SELECT * FROM GN_PPLAD";
    }
    void genericProvidersRunOneReadOnlyStatement()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QString, provider);
        QFETCH(QString, statement);
        TestDatabase db(backend);
        db.seedDemo();
        const int before = db.count("GN_PPLAD");
        try {
            db.server()->open(provider, statement, {});
            // QFAIL records the failure and leaves the slot. It raises no ServerError, so the
            // handler below cannot mistake an accepted statement for a refusal.
            QFAIL("the statement was accepted");
        } catch (const ServerError& e) {
            // Either wording counts as a refusal. An error with another text, such as one from the
            // database while running the statement, fails here and shows its message.
            QVERIFY2(e.text().startsWith("Sentencia rechazada") || e.text().contains("no admite"), e.what());
        }
        // The refusal alone is not enough: in "SELECT ...; DELETE ..." the second part could have
        // run before the error was raised.
        QCOMPARE(db.count("GN_PPLAD"), before);
        // A read through the same provider still works.
        if (provider != "DtsPGnEmpre")
            QCOMPARE(int(db.server()->open(provider, "SELECT COD_EMPR FROM GN_EMPRE", {}).rows.size()), 2);
    }

    // A database opened to read cannot be written, on either database; the URL's driver
    // options reach the server.
    void readOnlyOpenAndDriverOptions()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        ConnectionParams params = db.params();
        // Only the copy is marked read-only. It points at the same database as db, which stays
        // writable and serves below to check what the reader left behind.
        params.readOnly = true;
        if (params.dialect == Dialect::PostgreSQL)
            params.options = QStringLiteral("application_name='vgn check'");
        Database reader;
        reader.open(params);
        QSqlQuery& q = reader.execute(QStringLiteral("SELECT COUNT(*) FROM GN_EMPRE"), {});
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        // execute returns a reference to a query it does not hand over, so the result is closed
        // here before the same connection runs its next statement.
        q.finish();
        QVERIFY_THROWS_EXCEPTION(ServerError, reader.executePlain(QStringLiteral("DELETE FROM GN_PPLAD")));
        QVERIFY(db.count("GN_PPLAD") > 0);
        if (params.dialect == Dialect::PostgreSQL) {
            QSqlQuery& name = reader.execute(QStringLiteral("SELECT current_setting('application_name')"), {});
            QVERIFY(name.next());
            QCOMPARE(name.value(0).toString(), QString("vgn check"));
            name.finish();
        } else {
            QCOMPARE(db.scalar("PRAGMA journal_mode").toString(), QString("wal")); // as the writer left it
            // SQLite normally creates a missing file when it opens one. A read-only open must
            // instead fail for a missing file and for an empty one, and leave both as they were.
            for (const QString& file : {QStringLiteral("missing.db"), QStringLiteral("empty.db")}) {
                ConnectionParams other = params;
                other.database = QFileInfo(params.database).absolutePath() + QLatin1Char('/') + file;
                if (file == QLatin1String("empty.db"))
                    QFile(other.database).open(QIODevice::WriteOnly);
                Database refused;
                QVERIFY_THROWS_EXCEPTION(ServerError, refused.open(other));
                // -1 stands for a file that does not exist. So missing.db must give -1, which
                // shows it was not created, and empty.db must give 0, which shows nothing was
                // written to it.
                QCOMPARE(QFileInfo(other.database).exists() ? QFileInfo(other.database).size() : -1,
                         file == QLatin1String("empty.db") ? 0 : -1);
            }
        }
    }

    // A superuser login works and says on standard error that it should not be one.
    void superuserLoginWarns()
    {
        QFETCH_GLOBAL(QString, backend);
        const QByteArray url = qgetenv("VGN_TEST_PG_SUPERUSER_URL");
        if (backend != QLatin1String("postgres"))
            QSKIP("SQLite has no superuser login");
        if (url.isEmpty())
            VGN_SKIP_MISSING("the PostgreSQL superuser of scripts/with-postgres.sh (VGN_TEST_PG_SUPERUSER_URL)");
        // The expected message has to be registered before the connection opens. QTest then also
        // fails the slot if no warning matching the pattern arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("superusuario")));
        Database db;
        db.open(ConnectionParams::fromArgument(QString::fromLocal8Bit(url)));
        QVERIFY(db.isOpen());
    }

    // Without its client role a login's client statements are refused, with the role's
    // name, rather than run with the login's own rights.
    void clientStatementsNeedTheClientRole()
    {
        QFETCH_GLOBAL(QString, backend);
        const QByteArray url = qgetenv("VGN_TEST_PG_SUPERUSER_URL");
        if (backend != QLatin1String("postgres"))
            QSKIP("SQLite has no roles");
        if (url.isEmpty())
            VGN_SKIP_MISSING("the PostgreSQL superuser of scripts/with-postgres.sh, who has no client role "
                             "(VGN_TEST_PG_SUPERUSER_URL)");
        Database db;
        db.open(ConnectionParams::fromArgument(QString::fromLocal8Bit(url)));
        // The lambda passed to queryClient returns this store by reference, so it is declared
        // outside the try block and outlives the call.
        RowStore rows;
        try {
            db.queryClient(QStringLiteral("SELECT 1 AS X"), {}, {[&](const QSqlRecord&) -> RowStore& { return rows; }});
            QFAIL("a client statement ran without the client role");
        } catch (const ServerError& e) {
            // The message has to name the missing role, which sets this refusal apart from any
            // other error the login could cause.
            QVERIFY2(e.text().contains(QLatin1String("vgn_admin_cliente")), qPrintable(e.text()));
        }
    }

    void ejecutarSqlBindsValuesInOrder()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        // Company 1 goes to the first placeholder and template 2 to the second. Bound the other
        // way round, the statement would look for company 2 and template 1, and the first count
        // below would still be 3.
        QVariantList args = ejecutarArgs(kDeleteStages, {1, 2});
        db.server()->callMethod("EjecutarSQL", args);
        QCOMPARE(db.count("GN_DFADC", "COD_EMPR = 1 AND COD_PPLA = 2"), 0);
        QCOMPARE(db.count("GN_DFADC", "COD_EMPR = 2 AND COD_PPLA = 2"), 3);
        QCOMPARE(db.count("GN_DFADC", "COD_EMPR = 1 AND COD_PPLA = 3"), 3);
        // A value holding SQL is only a value.
        args = ejecutarArgs(kDeleteStages, {1, QString("3) OR (1=1")});
        try {
            db.server()->callMethod("EjecutarSQL", args);
        } catch (const ServerError&) {
            // PostgreSQL refuses the text for an integer column; SQLite compares and deletes nothing.
        }
        // Nine rows is what the first delete left. Had the text been pasted into the statement,
        // its end would read (COD_PPLA = 3) OR (1=1), which is true for every row, and the table
        // would be empty.
        QCOMPARE(db.count("GN_DFADC"), 9);
        // The first half is a delete that is accepted on its own, so the count after it shows that
        // the refusal covers the whole text and not just the appended part.
        args = ejecutarArgs(kDeleteStages + "; DELETE FROM GN_PPLAD", {1, 3});
        QVERIFY_THROWS_EXCEPTION(ServerError, db.server()->callMethod("EjecutarSQL", args));
        QCOMPARE(db.count("GN_DFADC", "COD_EMPR = 1 AND COD_PPLA = 3"), 3);
        QVariantList none;
        // The server's clock and the test's may differ a little, so up to five seconds either way
        // is accepted.
        const QDateTime now = db.server()->callMethod("BuscarFechaServidor", none).toDateTime();
        QVERIFY(qAbs(now.secsTo(QDateTime::currentDateTime())) < 5);
        QVERIFY_THROWS_EXCEPTION(ServerError, db.server()->callMethod("BorrarTodo", none));
    }

    // Client reads, client changes and the program's own writes in any order, inside and
    // outside a user action: the read-only guard of one never stops the next, and a
    // statement that failed runs again once its values are good.
    void readsAndWritesInAnyOrder()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        ApplicationServer& srv = *db.server();
        const QString read = QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = :E");
        const QString rename = QStringLiteral("UPDATE GN_EMPRE SET NOM_EMPR = :N WHERE COD_EMPR = :E");
        // Reads through a generic provider, so each call is a client read under the read-only
        // guard and not a shortcut to the table. It expects the company to exist, as front() needs
        // a row.
        auto nameOf = [&](int company) {
            return srv.open("DtsPTemporal", read, {{"E", company}}).rows.front()[0].toString();
        };
        // The second round sends the same statement texts over the same connection, now that it
        // has seen them all. The round number in the names makes each write a real change, so a
        // stale read cannot pass.
        for (int round = 0; round < 2; ++round) {
            const QString own = QStringLiteral("PROPIA %1").arg(round);
            const QString client = QStringLiteral("CLIENTE %1").arg(round);
            // The result is ignored on purpose: this read puts the guard in place just before the
            // program's own write.
            nameOf(1);
            // Values follow the order in which the placeholders appear in the text, so the name
            // goes to :N and the company to :E.
            srv.database().executePositional(rename, {own, 1});
            QCOMPARE(nameOf(1), own);
            QVariantList args = ejecutarArgs(rename, {client, 2});
            srv.callMethod("EjecutarSQL", args);
            QCOMPARE(nameOf(2), client);
            srv.beginAction();
            QCOMPARE(nameOf(1), own);
            // The write follows a client read in the same open transaction, and the next read must
            // already see it before the commit.
            srv.database().executePositional(rename, {client, 1});
            QCOMPARE(nameOf(1), client);
            srv.commitAction();
            QVERIFY_THROWS_EXCEPTION(ServerError, srv.open("DtsPTemporal", rename, {{"N", own}, {"E", 1}}));
            QCOMPARE(nameOf(1), client);
        }
        // Both operands are integers, so 10 / 5 gives 2 and 10 / 2 gives 5. Zero is an error on
        // PostgreSQL but yields null on SQLite, which is why only PostgreSQL is expected to throw.
        const QString divide = QStringLiteral("SELECT 10 / :D AS Q FROM GN_EMPRE WHERE COD_EMPR = 1");
        if (backend == QLatin1String("postgres"))
            QVERIFY_THROWS_EXCEPTION(ServerError, srv.open("DtsPTemporal", divide, {{"D", 0}}));
        QCOMPARE(srv.open("DtsPTemporal", divide, {{"D", 5}}).rows.front()[0].toInt(), 2);
        QCOMPARE(srv.open("DtsPTemporal", divide, {{"D", 2}}).rows.front()[0].toInt(), 5);
    }

    // A statement read before (and so prepared on PostgreSQL) still reads after its table
    // gained a column, inside and outside an action.
    void readsAfterTheTableChanged()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        ApplicationServer& srv = *db.server();
        const QString read = QStringLiteral("SELECT * FROM GN_EMPRE WHERE COD_EMPR = :E");
        const int before = srv.open("DtsPTemporal", read, {{"E", 1}}).columns.size();
        // Reading again makes sure the statement is one the connection already knows when the
        // table changes under it.
        srv.open("DtsPTemporal", read, {{"E", 1}});
        srv.database().executePlain(QStringLiteral("ALTER TABLE GN_EMPRE ADD COLUMN VGN_EXTRA INTEGER"));
        QCOMPARE(srv.open("DtsPTemporal", read, {{"E", 1}}).columns.size(), before + 1);
        srv.database().executePlain(QStringLiteral("ALTER TABLE GN_EMPRE DROP COLUMN VGN_EXTRA"));
        // PostgreSQL refuses a prepared statement whose result columns have changed, and an error
        // inside a transaction aborts all of it. Recovering within an action is therefore a case
        // of its own.
        srv.beginAction();
        QCOMPARE(srv.open("DtsPTemporal", read, {{"E", 1}}).columns.size(), before);
        srv.commitAction();
        // The same for a provider's own statement with a star.
        const QVariantMap stage{{"COD_EMPR", 1}, {"COD_PPLA", 2}};
        const int stageColumns = srv.open("SPrvdrGnDfadc", {}, stage).columns.size();
        srv.open("SPrvdrGnDfadc", {}, stage);
        srv.database().executePlain(QStringLiteral("ALTER TABLE GN_DFADC ADD COLUMN VGN_EXTRA INTEGER"));
        // The new column must also arrive with its name and in last place, where ADD COLUMN puts
        // it, and not only raise the count.
        const ResultSet wider = srv.open("SPrvdrGnDfadc", {}, stage);
        QCOMPARE(wider.columns.size(), stageColumns + 1);
        QCOMPARE(wider.columns.last().name, QStringLiteral("VGN_EXTRA"));
        QVERIFY(wider.rows.size() > 0);
    }

    void changesCommitTogetherOrNotAtAll()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        const int before = db.count("GN_DPLAD");
        // Makes a new field row for template 4 of company 1. Only COD_OPCI varies, so two calls
        // with the same number give the same key.
        auto insert = [](int opci) {
            RowChange c;
            c.kind = RowChange::Kind::Insert;
            c.newValues = {{"ACT_USUA", "T"}, {"ACT_HORA", QDateTime::currentDateTime()}, {"ACT_ESTA", "A"},
                           {"COD_EMPR", 1}, {"COD_PPLA", 4}, {"COD_OPCI", opci}};
            return c;
        };
        // The second row violates the key: the first is not written either, and the refusal
        // names the table and the key it was sent with.
        try {
            db.server()->applyUpdates("DtsPGnDplad", {insert(500), insert(500)});
            QFAIL("duplicate key accepted");
        } catch (const KeyViolation& e) {
            QVERIFY(!e.detail().isEmpty());
            QCOMPARE(e.text(), QString("Ya existe un registro de GN_DPLAD con la llave COD_EMPR = 1, COD_PPLA = 4, "
                                       "COD_OPCI = 500"));
            QCOMPARE(e.table(), QString("GN_DPLAD"));
            QCOMPARE(e.keyValues().value("COD_OPCI").toInt(), 500);
        }
        QCOMPARE(db.count("GN_DPLAD"), before);
        // A required column left null is refused by the database, and is no key violation.
        RowChange bad = insert(501);
        // The column is left out of the insert altogether, so the database would have to store a
        // null in it.
        bad.newValues.remove("ACT_USUA");
        // Handlers are tried in order, so a KeyViolation lands in the first one and fails the
        // test, while any other ServerError reaches the second and is the expected result.
        try {
            db.server()->applyUpdates("DtsPGnDplad", {bad});
            QFAIL("null required column accepted");
        } catch (const KeyViolation&) {
            QFAIL("a null column reported as a key violation");
        } catch (const ServerError&) {
        }
        QCOMPARE(db.count("GN_DPLAD"), before);
        // An action rolled back takes back what a server method wrote inside it.
        db.server()->beginAction();
        QVariantList args = ejecutarArgs(kDeleteStages, {1, 2});
        db.server()->callMethod("EjecutarSQL", args);
        // Called inside an action, applyUpdates must not commit on its own; otherwise row 502 and
        // the deleted stages would survive the rollback.
        db.server()->applyUpdates("DtsPGnDplad", {insert(502)});
        db.server()->rollbackAction();
        QCOMPARE(db.count("GN_DFADC", "COD_EMPR = 1 AND COD_PPLA = 2"), 3);
        QCOMPARE(db.count("GN_DPLAD"), before);
        // A change that finds no row is an error, not a silent success.
        RowChange gone;
        gone.kind = RowChange::Kind::Modify;
        gone.keyValues = {{"COD_EMPR", 1}, {"COD_PPLA", 999}};
        gone.newValues = {{"NOM_PPLA", "X"}};
        // The original value is supplied because a change without it is refused for that reason
        // alone, which would hide the missing row tested here.
        gone.originalValues = {{"NOM_PPLA", "Y"}};
        QVERIFY_THROWS_EXCEPTION(ServerError, db.server()->applyUpdates("DtsPGnPplad", {gone}));
        // Read-only names are never written back.
        RowChange names;
        names.kind = RowChange::Kind::Modify;
        names.keyValues = {{"COD_EMPR", 1}, {"COD_PPLA", 2}};
        // The read-only column travels beside a writable one. The update has to drop NOM_TIPO and
        // still write NOM_PPLA, not refuse the whole change.
        names.newValues = {{"NOM_TIPO", "NO"}, {"NOM_PPLA", "RENOMBRADA"}};
        // The original is read from the row just before the update, so it agrees with what the
        // table holds and the change is let through.
        names.originalValues = {
            {"NOM_PPLA", db.scalar("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 2")}};
        db.server()->applyUpdates("DtsPGnPplad", {names});
        QCOMPARE(db.scalar("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 2").toString(),
                 QString("RENOMBRADA"));
    }

    // A template's field rows, graph image and stages go with it, in its transaction;
    // the other company's rows of the same code stay, and a refused delete keeps them all.
    void deletingATemplateDeletesItsDetailRows()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        const QStringList details{"GN_DPLAD", "GN_GRPLA", "GN_DFADC"};
        // Counts the rows of template 2 for one company in each detail table, in the order of the
        // list above, so two results can be compared as a whole.
        auto detailCounts = [&](int empr) {
            QList<int> counts;
            for (const QString& t : details)
                counts << db.count(t, "COD_EMPR = :E AND COD_PPLA = 2", {empr});
            return counts;
        };
        const QList<int> kept = detailCounts(2);
        // Each detail table needs at least one row at the start, or finding none after the delete
        // would prove nothing.
        QVERIFY(!detailCounts(1).contains(0));
        const QVariant hora = db.scalar("SELECT ACT_HORA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 2");
        RowChange del;
        del.kind = RowChange::Kind::Delete;
        del.keyValues = {{"COD_EMPR", 1}, {"COD_PPLA", 2}};
        // A time the row does not hold stands for an outdated read. The same RowChange is sent
        // again below with the real value, so this field alone decides between refusal and
        // success.
        del.originalValues = {{"ACT_HORA", QDateTime(QDate(2001, 1, 1), QTime(0, 0))}};
        // Read before another user changed the row: refused after its details were deleted,
        // and the rollback brings them back.
        QVERIFY_THROWS_EXCEPTION(ServerError, db.server()->applyUpdates("DtsPGnPplad", {del}));
        QCOMPARE(db.count("GN_PPLAD", "COD_EMPR = 1 AND COD_PPLA = 2"), 1);
        QVERIFY(!detailCounts(1).contains(0));
        del.originalValues = {{"ACT_HORA", hora}};
        db.server()->applyUpdates("DtsPGnPplad", {del});
        QCOMPARE(db.count("GN_PPLAD", "COD_EMPR = 1 AND COD_PPLA = 2"), 0);
        QCOMPARE(detailCounts(1), QList<int>({0, 0, 0}));
        QCOMPARE(detailCounts(2), kept);
    }

    void lostConnectionIsReportedAndRecovered()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        // The same server object is used before and after the cut. Nothing here tells it to
        // reconnect, so the last open has to do that by itself.
        auto server = db.server();
        db.cutConnection();
        QVERIFY_THROWS_EXCEPTION(ServerError, server->open("DtsPGnEmpre", {}, {{"PSM_COD_EMPR", 1}}));
        db.restoreConnection();
        // The next request finds the database again.
        QCOMPARE(int(server->open("DtsPGnEmpre", {}, {{"PSM_COD_EMPR", 1}}).rows.size()), 1);
    }
};

// Supplies a main function with a QCoreApplication, so the test needs no display. The moc file is
// included after it because a Q_OBJECT class defined in a .cpp file needs its generated code in
// the same unit.
QTEST_GUILESS_MAIN(ApplicationServerTest)
#include "applicationserver_test.moc"
