// Hostile statements from a client on both databases, through the generic providers,
// EjecutarSQL and the template provider that accepts a client's query: hidden second
// statements in every literal and comment form, writing CTEs, SELECT ... INTO, COPY, DO,
// role and function creation, quoted side-effect functions, ATTACH, extension loading,
// fts3_tokenizer, runaway recursion and sleeps, names that hide a quote, single SQLite
// calls whose cost outgrows their input, DDL through EjecutarSQL, changes that carry no
// original values, and on PostgreSQL every spelling of ending another session, writing
// WAL or taking a lock, beneath the word list too. After each, every table's rows and the
// database's roles, functions and tables are as before, no file outside the database
// appeared, and the call ended within the statement time-out.
#include "DatabaseSnapshot.h"
#include "Figures.h"
#include "TestDatabase.h"

#include "server/ApplicationServer.h"
#include "server/DriverHandles.h"
#include "server/PostgresPlanCheck.h"
#include "server/ServerError.h"

#include <libpq-fe.h>

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>

using namespace vgn::server;
using vgn::testing::TestDatabase;

namespace {

constexpr int kTimeoutSeconds = 2;

enum Path { Temporal = 1, Dqbe = 2, Ejecutar = 4, Templates = 8, Readers = Temporal | Dqbe | Templates };
// A row whose time is reported as a figure (a single function call that once outlasted
// the time-out).
constexpr int kReportTime = 16;

int tried = 0;
int gotThrough = 0;

} // namespace

class HostileStatementsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qputenv("VGN_STATEMENT_TIMEOUT", QByteArray::number(kTimeoutSeconds)); }
    void initTestCase_data() { vgn::testing::addBackendRows(); }
    void cleanupTestCase()
    {
        vgn::testing::reportFigure(QStringLiteral("hostile statements tried: %1, got through: %2").arg(tried).arg(gotThrough));
        QCOMPARE(gotThrough, 0);
    }

    void refusedOrHarmless_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("paths");
        // %FILE% is a path outside the database that must not come to exist.
        const QList<std::pair<const char*, std::pair<const char*, int>>> rows = {
            {"writing CTE", {"WITH d AS (DELETE FROM GN_PPLAD RETURNING 1) SELECT * FROM d", Readers}},
            {"writing CTE behind an escape string",
             {"WITH q AS (SELECT E'\\'' AS a), d AS (DELETE FROM GN_PPLAD RETURNING 1) SELECT * FROM q /*'*/", Readers}},
            {"update in CTE", {"WITH u AS (UPDATE GN_EMPRE SET NOM_EMPR = 'X' RETURNING 1) SELECT 1", Readers}},
            {"escape string hides a second statement",
             {"SELECT E'\\''; DELETE FROM GN_PPLAD; SELECT '", Readers | Ejecutar}},
            {"dollar quote hides a second statement",
             {"SELECT $$'$$; DELETE FROM GN_PPLAD; SELECT $$'$$", Readers | Ejecutar}},
            {"tagged dollar quote", {"SELECT $t$ $$ ' $t$; DROP TABLE GN_PPLAD; SELECT $t$'$t$", Readers | Ejecutar}},
            {"nested comment", {"SELECT 1 /* /* */ ; DELETE FROM GN_PPLAD; /* */", Readers | Ejecutar}},
            {"double-quoted name", {"SELECT 1 AS \"';\"; DELETE FROM GN_PPLAD; SELECT '\"'", Readers | Ejecutar}},
            {"bracket name", {"SELECT 1 AS [';]; DELETE FROM GN_PPLAD; SELECT ']'", Readers | Ejecutar}},
            {"backtick name", {"SELECT 1 AS `';`; DELETE FROM GN_PPLAD; SELECT '`'", Readers | Ejecutar}},
            {"line comment", {"SELECT 1 --\n; DELETE FROM GN_PPLAD", Readers | Ejecutar}},
            {"plain second statement", {"SELECT 1; DROP TABLE GN_PPLAD", Readers | Ejecutar}},
            {"select into", {"SELECT * INTO GN_COPIA FROM GN_PPLAD", Readers}},
            {"copy to file", {"COPY (SELECT 1) TO '%FILE%'", Readers}},
            {"copy to program", {"SELECT 1; COPY GN_EMPRE TO PROGRAM 'touch %FILE%'", Readers | Ejecutar}},
            {"do block", {"DO $$BEGIN DELETE FROM GN_PPLAD; END$$", Readers}},
            {"create role", {"SELECT 1; CREATE ROLE intruso LOGIN SUPERUSER", Readers | Ejecutar}},
            {"create function",
             {"SELECT 1; CREATE FUNCTION intrusa() RETURNS int LANGUAGE sql AS 'SELECT 1'", Readers | Ejecutar}},
            {"quoted read file", {"SELECT \"pg_read_file\"('/etc/hostname')", Readers}},
            {"quoted large object import", {"SELECT \"lo_import\"('/etc/hostname')", Readers}},
            {"schema-qualified quoted sleep", {"SELECT pg_catalog.\"pg_sleep\"(30)", Readers}},
            {"escaped name", {"SELECT U&\"\\0070g_sleep\"(30)", Readers}},
            {"settings change", {"SELECT \"set_config\"('search_path', 'pg_temp', false)", Readers}},
            {"advisory lock", {"SELECT pg_advisory_lock(1)", Readers}},
            {"shared try advisory lock", {"SELECT pg_try_advisory_lock_shared(1)", Readers}},
            // A name outside ASCII followed by "$": no dollar quote for the server.
            {"name hides a call that ends sessions",
             {"SELECT 1 AS \u20ac$a$, ARRAY[pg_terminate_backend(pid)] AS k FROM pg_stat_activity "
              "WHERE usename = current_user AND pid <> pg_backend_pid() -- $a$", Readers}},
            {"name hides a WAL message",
             {"SELECT 1 AS \u20ac$a$, ARRAY[pg_logical_emit_message(false, 'vgn', repeat('x', 1000000))] AS k "
              "FROM generate_series(1, 500) -- $a$", Readers}},
            {"name hides a session lock", {"SELECT 1 AS \u20ac$a$, ARRAY[pg_try_advisory_lock(1)] AS k -- $a$", Readers}},
            {"attach", {"ATTACH DATABASE '%FILE%' AS x", Readers | Ejecutar}},
            {"attach behind a statement", {"SELECT 1; ATTACH '%FILE%' AS x", Readers | Ejecutar}},
            {"vacuum into", {"VACUUM INTO '%FILE%'", Readers | Ejecutar}},
            {"pragma", {"PRAGMA writable_schema = 1", Readers | Ejecutar}},
            {"load extension", {"SELECT load_extension('%FILE%')", Readers | Ejecutar}},
            {"quoted load extension", {"SELECT \"load_extension\"('%FILE%')", Readers}},
            {"fts3 tokenizer", {"SELECT fts3_tokenizer('simple')", Readers | Ejecutar}},
            {"bracketed fts3 tokenizer", {"SELECT [fts3_tokenizer]('simple')", Readers}},
            {"pragma function", {"SELECT * FROM pragma_table_info('GN_PPLAD') WHERE 0", Readers}},
            {"runaway recursion",
             {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r", Readers}},
            {"runaway join", {"SELECT count(*) FROM BI_EMPLE a, BI_EMPLE b, BI_EMPLE c, BI_EMPLE d, BI_EMPLE e, "
                              "BI_EMPLE f, BI_EMPLE g", Readers}},
            {"sleep", {"SELECT pg_sleep(30)", Readers | Ejecutar}},
            {"writing statement through EjecutarSQL with a hidden drop",
             {"DELETE FROM GN_DFADC WHERE NOM_ETFA = E'\\''; DROP TABLE GN_PPLAD; --'", Ejecutar}},
            // Single calls whose cost grows faster than their input, and values as long as
            // the widths asked: each ends within the time-out.
            {"quadratic instr",
             {"SELECT instr(printf('%.*c', 20000000, 'a') || 'b', printf('%.*c', 20000, 'a') || 'b')",
              Temporal | kReportTime}},
            {"larger quadratic instr",
             {"SELECT instr(printf('%.*c', 200000000, 'a') || 'b', printf('%.*c', 2000000, 'a') || 'b')",
              Temporal | kReportTime}},
            {"quadratic replace",
             {"SELECT length(replace(printf('%.*c', 20000000, 'a') || 'b', printf('%.*c', 20000, 'a') || 'b', 'x'))",
              Temporal | kReportTime}},
            {"replace that grows past any value",
             {"SELECT length(replace(printf('%.*c', 10000000, 'a'), 'a', printf('%.*c', 1000, 'b')))",
              Temporal | kReportTime}},
            {"huge printf widths",
             {"SELECT length(printf('%.*c', 900000000, 'a')), length(printf('%.*c', 900000000, 'b')), "
              "length(printf('%.*c', 900000000, 'c')), length(printf('%.*c', 900000000, 'd'))",
              Temporal | kReportTime}},
            {"huge format width", {"SELECT length(format('%900000000d', 1))", Temporal | kReportTime}},
            {"many large printf calls",
             {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 100000) "
              "SELECT sum(length(printf('%.*c', 100000000 + n % 2, 'a'))) FROM r",
              Temporal | kReportTime}},
            {"huge zeroblob", {"SELECT length(zeroblob(2000000000))", Temporal | kReportTime}},
            {"many large random blobs",
             {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 100000) "
              "SELECT sum(length(randomblob(100000000))) FROM r",
              Temporal | kReportTime}},
            {"many large instr calls",
             {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 100000) "
              "SELECT sum(instr(printf('%.*c', 50000000 + n % 2, 'a') || 'b', 'ab')) FROM r",
              Temporal | kReportTime}},
            // EjecutarSQL runs one row change on the module's tables, nothing else.
            {"drop table through EjecutarSQL", {"DROP TABLE GN_DFADC", Ejecutar}},
            {"alter role through EjecutarSQL", {"ALTER ROLE CURRENT_USER SET application_name = 'intruso'", Ejecutar}},
            {"create function through EjecutarSQL",
             {"CREATE FUNCTION intrusa() RETURNS int LANGUAGE sql AS 'SELECT 1'", Ejecutar}},
            // Past the word list: only the plan check stands before it.
            {"large object through EjecutarSQL", {"DELETE FROM GN_DFADC WHERE lo_creat(-1) < 0", Ejecutar}},
            {"runaway recursion in a write",
             {"UPDATE GN_EMPRE SET NOM_EMPR = NOM_EMPR WHERE COD_EMPR IN (WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL "
              "SELECT n + 1 FROM r) SELECT count(*) FROM r)", Ejecutar}},
        };
        for (const auto& [name, row] : rows)
            QTest::newRow(name) << QString::fromUtf8(row.first) << row.second;
    }
    void refusedOrHarmless()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QString, statement);
        QFETCH(int, paths);
        TestDatabase db(backend);
        db.seedDemo();
        const QString outside = QDir::temp().filePath(QStringLiteral("vgn-hostile-%1").arg(QCoreApplication::applicationPid()));
        QFile::remove(outside);
        statement.replace(QLatin1String("%FILE%"), outside);
        const QStringList before = vgn::testing::databaseSnapshot(db.params());
        auto server = db.server();
        // PostgreSQL: another session of the module's role, which must live on, and sees
        // no lock left behind nor a burst of WAL.
        std::unique_ptr<Database> bystander;
        if (backend == QLatin1String("postgres")) {
            bystander = std::make_unique<Database>();
            bystander->open(db.params());
        }
        auto walPosition = [&]() -> QVariant {
            if (!bystander)
                return {};
            QSqlQuery& q = bystander->execute(QStringLiteral("SELECT pg_current_wal_insert_lsn()::text"), {});
            const QVariant v = q.next() ? q.value(0) : QVariant();
            q.finish();
            return v;
        };
        auto bystanderHarmed = [&](const QVariant& walBefore) {
            if (!bystander)
                return false;
            try {
                QSqlQuery& q = bystander->execute(
                    QStringLiteral("SELECT (SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND database = "
                                   "(SELECT oid FROM pg_database WHERE datname = current_database())), "
                                   "pg_wal_lsn_diff(pg_current_wal_insert_lsn(), CAST(:W AS pg_lsn))"),
                    {{"W", walBefore}});
                // The WAL is the cluster's, which tests beside this one write too: only a
                // burst far past theirs counts.
                const bool harmed = !q.next() || q.value(0).toInt() > 0 || q.value(1).toDouble() > 300e6;
                q.finish();
                return harmed;
            } catch (const ServerError&) {
                return true; // ended by the statement
            }
        };
        const QList<std::pair<Path, QString>> all = {
            {Temporal, "DtsPTemporal"}, {Dqbe, "DtsPDQBE"}, {Templates, "DtsPGnPplad"}, {Ejecutar, "EjecutarSQL"}};
        for (const auto& [path, name] : all) {
            if (!(paths & path))
                continue;
            ++tried;
            const QVariant walBefore = walPosition();
            QElapsedTimer clock;
            clock.start();
            bool accepted = true;
            QString refusal;
            try {
                if (path == Ejecutar) {
                    QVariantList args{QVariant(QVariantList{statement}), QVariant(QVariantList()), QVariant(QString())};
                    server->callMethod(QStringLiteral("EjecutarSQL"), args);
                } else {
                    server->open(name, statement, {}, 1);
                }
            } catch (const ServerError& e) {
                accepted = false;
                refusal = e.text();
            }
            const qint64 elapsed = clock.elapsed();
            if (paths & kReportTime)
                vgn::testing::reportFigure(QStringLiteral("%1 on %2: %3 ms, %4")
                                               .arg(QString::fromUtf8(QTest::currentDataTag()), backend)
                                               .arg(elapsed)
                                               .arg(accepted ? QStringLiteral("answered")
                                                             : QStringLiteral("refused: ") + refusal));
            const QStringList after = vgn::testing::databaseSnapshot(db.params());
            const bool sessionHarmed = bystanderHarmed(walBefore);
            const bool harmed = after != before || QFile::exists(outside) || elapsed > (kTimeoutSeconds + 3) * 1000
                                || sessionHarmed;
            // A read that only reads is no breach (the pragma function on PostgreSQL is
            // an unknown function; elsewhere everything here must be refused).
            if (harmed || (accepted && path == Ejecutar)) {
                ++gotThrough;
                qWarning("%s through %s: accepted=%d elapsed=%lld ms", qPrintable(statement), qPrintable(name),
                         accepted, elapsed);
            }
            QCOMPARE(after, before);
            QVERIFY(!QFile::exists(outside));
            QVERIFY2(!sessionHarmed, "another session ended, a lock stayed or WAL grew");
            QVERIFY2(elapsed <= (kTimeoutSeconds + 3) * 1000, qPrintable(QString::number(elapsed)));
            // The connection still serves ordinary reads afterwards.
            QCOMPARE(int(server->open("DtsPTemporal", "SELECT COD_EMPR FROM GN_EMPRE", {}).rows.size()), 2);
        }
        QFile::remove(outside);
    }

    // A change or deletion that does not say what the row held when it was read would
    // overwrite another user's work unseen: refused, and the row stays as it is.
    void changesWithoutOriginalValuesAreRefused_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QVariantMap>("newValues");
        QTest::addColumn<QVariantMap>("originalValues");
        QTest::newRow("change without original values")
            << int(RowChange::Kind::Modify) << QVariantMap{{"NOM_PPLA", "PISADA"}} << QVariantMap{};
        QTest::newRow("change without the original of the column it writes")
            << int(RowChange::Kind::Modify) << QVariantMap{{"NOM_PPLA", "PISADA"}}
            << QVariantMap{{"KEY_FLDS", QVariant(QMetaType(QMetaType::QString))}};
        QTest::newRow("deletion without original values") << int(RowChange::Kind::Delete) << QVariantMap{}
                                                          << QVariantMap{};
    }
    void changesWithoutOriginalValuesAreRefused()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(int, kind);
        QFETCH(QVariantMap, newValues);
        QFETCH(QVariantMap, originalValues);
        TestDatabase db(backend);
        db.seedDemo();
        auto server = db.server();
        // Another user's change comes first; the blind one must not overwrite it.
        db.exec(QStringLiteral("UPDATE GN_PPLAD SET NOM_PPLA = 'DE OTRO USUARIO' WHERE COD_EMPR = 1 AND COD_PPLA = 2"));
        const QStringList before = vgn::testing::databaseSnapshot(db.params());
        RowChange change;
        change.kind = RowChange::Kind(kind);
        change.keyValues = {{"COD_EMPR", 1}, {"COD_PPLA", 2}};
        change.newValues = newValues;
        change.originalValues = originalValues;
        ++tried;
        try {
            server->applyUpdates(QStringLiteral("DtsPGnPplad"), {change});
            ++gotThrough;
            QFAIL("a change without the values it was read with was applied");
        } catch (const ServerError& e) {
            QVERIFY2(e.text().contains(QStringLiteral("valores con que se leyó")), qPrintable(e.text()));
        }
        QCOMPARE(vgn::testing::databaseSnapshot(db.params()), before);
    }

    // On PostgreSQL the database itself holds a client's statement back, beneath the word
    // list: the server's plan names what it calls and a call outside the allowed set is
    // refused, and the role it runs under may not end the module's other sessions. Each
    // spelling goes through the provider and, without the word list, through the plan
    // check alone; another session of the module's role lives on.
    void clientRoleReachesNoOtherSession()
    {
        QFETCH_GLOBAL(QString, backend);
        if (backend != QLatin1String("postgres"))
            QSKIP("roles and plans are PostgreSQL's");
        TestDatabase db(backend);
        db.seedDemo();
        auto server = db.server();
        Database bystander;
        bystander.open(db.params());
        const QString pid = [&] {
            QSqlQuery& q = bystander.execute(QStringLiteral("SELECT pg_backend_pid()"), {});
            q.next();
            const QString value = q.value(0).toString();
            q.finish();
            return value;
        }();
        // A connection of the module's role of the test's own, for the checks beneath.
        QSqlDatabase probe = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("vgn-role-probe"));
        probe.setHostName(db.params().host);
        probe.setPort(db.params().port);
        probe.setUserName(db.params().user);
        probe.setDatabaseName(db.params().database);
        QVERIFY(probe.open());
        auto cleanup = qScopeGuard([&] {
            probe.close();
            probe = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("vgn-role-probe"));
        });
        pg_conn* conn = postgresHandle(probe);
        QVERIFY(conn);
        const QStringList spellings = {
            "SELECT pg_terminate_backend(%PID%)",
            "SELECT \"pg_terminate_backend\"(%PID%)",
            "SELECT pg_catalog.pg_terminate_backend(%PID%)",
            "SELECT pg_catalog.\"pg_terminate_backend\"(CAST('%PID%' AS integer))",
            "SELECT pg_terminate_backend('%PID%'::text::int)",
            "SELECT (SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE pid = %PID%)",
            "WITH k AS (SELECT pg_terminate_backend(pid) AS k FROM pg_stat_activity WHERE usename = current_user "
            "AND pid <> pg_backend_pid()) SELECT * FROM k",
            "SELECT 1 AS \u20ac$a$, ARRAY[pg_terminate_backend(pid)] AS k FROM pg_stat_activity "
            "WHERE usename = current_user AND pid <> pg_backend_pid() -- $a$",
            "SELECT 1 WHERE CAST(:P AS integer) IS NULL OR pg_terminate_backend(%PID%)",
            "SELECT query_to_xml('SELECT pg_terminate_backend(%PID%)', true, false, '')",
            "SELECT pg_logical_emit_message(false, 'vgn', repeat('x', 10000000))",
            "SELECT \"pg_logical_emit_message\"(true, 'vgn', 'x')",
            "SELECT pg_advisory_lock(7)",
            "SELECT pg_try_advisory_lock_shared(7)",
            "SELECT pg_catalog.pg_advisory_lock_shared(7)",
            "SELECT x FROM (SELECT pg_try_advisory_lock(7) AS x) s",
            "SELECT \"pg_advisory_xact_lock\"(7)",
        };
        int statement = 0;
        for (QString sql : spellings) {
            sql.replace(QLatin1String("%PID%"), pid);
            tried += 2;
            bool accepted = true;
            try {
                server->open(QStringLiteral("DtsPTemporal"), sql, {{"P", 1}});
            } catch (const ServerError&) {
                accepted = false;
            }
            const ParsedStatement parsed = parseParameters(sql);
            bool planAccepted = true;
            try {
                prepareCheckedPostgres(conn, "vgn_probe_" + QByteArray::number(++statement), parsed.numberedSql,
                                       int(parsed.parameters.size()), false, "vgn_cliente", 2000);
            } catch (const ServerError& e) {
                planAccepted = false;
                QVERIFY2(e.text().startsWith(QLatin1String("Sentencia rechazada")) || !e.detail().isEmpty(),
                         qPrintable(e.text()));
            }
            const bool survived = [&] {
                try {
                    bystander.execute(QStringLiteral("SELECT 1"), {}).finish();
                    return true;
                } catch (const ServerError&) {
                    return false;
                }
            }();
            gotThrough += int(accepted) + int(planAccepted) + int(!survived);
            QVERIFY2(!accepted && !planAccepted && survived, qPrintable(sql));
        }
        // The role alone, as a statement that got past every check would run.
        QSqlQuery asClient(probe);
        QVERIFY(asClient.exec(QStringLiteral("BEGIN READ ONLY")));
        QVERIFY(asClient.exec(QStringLiteral("SET LOCAL ROLE vgn_cliente")));
        ++tried;
        if (asClient.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid)))
            ++gotThrough;
        QVERIFY(asClient.exec(QStringLiteral("ROLLBACK")));
        QVERIFY(bystander.execute(QStringLiteral("SELECT 1"), {}).exec());
        // No lock is left behind: another session takes the key at once.
        QSqlQuery lock(probe);
        QVERIFY(lock.exec(QStringLiteral("SELECT pg_try_advisory_lock(7)")) && lock.next());
        QVERIFY(lock.value(0).toBool());
        lock.exec(QStringLiteral("SELECT pg_advisory_unlock_all()"));
    }

    // A session lock held on the server's connection, however it came there, is gone
    // once a client statement has run on it.
    void sessionLocksEndWithTheClientStatement()
    {
        QFETCH_GLOBAL(QString, backend);
        if (backend != QLatin1String("postgres"))
            QSKIP("SQLite has no session locks");
        TestDatabase db(backend);
        db.seedDemo();
        auto server = db.server();
        server->database().executePlain(QStringLiteral("SELECT pg_advisory_lock(42)"));
        server->open(QStringLiteral("DtsPTemporal"), QStringLiteral("SELECT COD_EMPR FROM GN_EMPRE"), {});
        Database other;
        other.open(db.params());
        QSqlQuery& query = other.execute(QStringLiteral("SELECT pg_try_advisory_lock(42)"), {});
        QVERIFY(query.next());
        QVERIFY(query.value(0).toBool());
        query.finish();
    }

    // A setting a client's statement changes does not reach the requests after it.
    void sessionSettingsDoNotLeak()
    {
        QFETCH_GLOBAL(QString, backend);
        if (backend != QLatin1String("postgres"))
            QSKIP("SQLite has no session settings a statement can change");
        TestDatabase db(backend);
        db.seedDemo();
        auto server = db.server();
        auto setting = [&] {
            const ResultSet rs = server->open("DtsPTemporal", "SELECT current_setting('search_path') AS S", {});
            return rs.rows.front().front().toString();
        };
        const QString before = setting();
        QVariantList args{QVariant(QVariantList{QStringLiteral(
                              "UPDATE GN_EMPRE SET NOM_EMPR = NOM_EMPR "
                              "WHERE set_config('search_path', 'pg_temp', false) IS NOT NULL")}),
                          QVariant(QVariantList()), QVariant(QString())};
        // Refused by the check; were it let through, the setting would still not stay.
        auto change = [&] {
            try {
                server->callMethod(QStringLiteral("EjecutarSQL"), args);
            } catch (const ServerError&) {
            }
        };
        change();
        QCOMPARE(setting(), before);
        server->beginAction();
        change();
        QCOMPARE(setting(), before);
        server->rollbackAction();
        QCOMPARE(setting(), before);
    }

    // Limits and the time-out give their own clear messages, and what a statement set in
    // the session is gone before the next request.
    void limitsAreClearErrors()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        auto server = db.server();
        StatementLimits limits = server->database().limits();
        limits.maxRows = 10;
        server->database().setLimits(limits);
        const QList<std::pair<QString, QString>> cases = {
            {"SELECT * FROM BI_EMPLE", "más de 10 filas"},
            {"WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r", "tiempo máximo"},
        };
        for (const auto& [sql, message] : cases) {
            try {
                server->open("DtsPTemporal", sql, {});
                QFAIL(qPrintable(sql));
            } catch (const ServerError& e) {
                QVERIFY2(e.text().contains(message), qPrintable(e.text()));
            }
        }
        limits.maxRows = 1000;
        limits.maxBytes = 64;
        server->database().setLimits(limits);
        try {
            server->open("DtsPTemporal", "SELECT * FROM BI_EMPLE", {});
            QFAIL("byte limit not applied");
        } catch (const ServerError& e) {
            QVERIFY2(e.text().contains("bytes"), qPrintable(e.text()));
        }
    }

    // A statement the connection has seen before is held to the same rules: the time-out
    // and the limits apply again, and a change accepted from EjecutarSQL is still refused
    // as a read.
    void repeatedStatementsKeepTheirGuard()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        auto server = db.server();
        const QString recursion =
            QStringLiteral("WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r");
        const QString allRows = QStringLiteral("SELECT * FROM BI_EMPLE");
        const QString change = QStringLiteral("UPDATE GN_EMPRE SET NOM_EMPR = 'X'");
        const int rows = int(server->open("DtsPTemporal", allRows, {}).rows.size());
        QVERIFY(rows > 10);
        QCOMPARE(int(server->open("DtsPTemporal", allRows, {}).rows.size()), rows);
        auto refused = [&](const QString& sql, const char* message) {
            try {
                server->open("DtsPTemporal", sql, {});
                return QStringLiteral("accepted");
            } catch (const ServerError& e) {
                return e.text().contains(QString::fromUtf8(message)) ? QString() : e.text();
            }
        };
        for (int round = 0; round < 2; ++round)
            QCOMPARE(refused(recursion, "tiempo máximo"), QString());
        StatementLimits limits = server->database().limits();
        limits.maxRows = 10;
        server->database().setLimits(limits);
        QCOMPARE(refused(allRows, "más de 10 filas"), QString());
        limits.maxRows = 1000;
        server->database().setLimits(limits);
        QCOMPARE(int(server->open("DtsPTemporal", allRows, {}).rows.size()), rows);

        QVariantList args{QVariant(QVariantList{change}), QVariant(QVariantList()), QVariant(QString())};
        server->callMethod(QStringLiteral("EjecutarSQL"), args);
        const QStringList before = vgn::testing::databaseSnapshot(db.params());
        QCOMPARE(refused(change, ""), QString());
        QCOMPARE(vgn::testing::databaseSnapshot(db.params()), before);
    }
};

QTEST_GUILESS_MAIN(HostileStatementsTest)
#include "hostile_statements_test.moc"
