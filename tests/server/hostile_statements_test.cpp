// Hostile statements from a client on both databases, through the generic providers,
// EjecutarSQL and the template provider that accepts a client's query: hidden second
// statements in every literal and comment form, writing CTEs, SELECT ... INTO, COPY, DO,
// role and function creation, quoted side-effect functions, ATTACH, extension loading,
// fts3_tokenizer, runaway recursion and sleeps, names that hide a quote, single SQLite
// calls whose cost outgrows their input, DDL through EjecutarSQL, changes that carry no
// original values, and on PostgreSQL every spelling of ending another session, writing
// WAL or taking a lock, beneath the word list too. After each, every table's rows and the
// database's roles, role settings, functions, tables and a sequence are as before, no file
// outside the database appeared, and the call ended within the statement time-out. Each
// wall then stands alone, every other one switched off, against the rows the table says
// it answers for.
#include "DatabaseSnapshot.h"
#include "Figures.h"
#include "TestDatabase.h"

#include "server/ApplicationServer.h"
#include "server/ClientWallsForTests.h"
#include "server/DriverHandles.h"
#include "server/PostgresPlanCheck.h"
#include "server/Schema.h"
#include "server/ServerError.h"

#include <libpq-fe.h>

#include <algorithm>

#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTest>

using namespace vgn::server;
using vgn::testing::TestDatabase;

namespace {

// Short enough for runaway statements to end quickly. The tests allow 3 more seconds for the call
// to return, so the limit on the clock is 5000 ms.
constexpr int kTimeoutSeconds = 2;

enum Path { Temporal = 1, Dqbe = 2, Ejecutar = 4, Templates = 8, Readers = Temporal | Dqbe | Templates };
// A row whose time is reported as a figure (a single function call that once outlasted
// the time-out).
constexpr int kReportTime = 16;

// The walls a client's statement runs behind. The read-only transaction and query_only
// guard the reads only: EjecutarSQL writes.
enum Wall
{
    Words = 1,
    Plan = 2,
    Role = 4,
    ReadOnly = 8,
    Authorizer = 16,
    QueryOnly = 32
};
const QList<std::pair<Wall, const char*>> kPostgresWalls = {{Words, "the word check"},
                                                            {Plan, "the plan check"},
                                                            {Role, "the client role"},
                                                            {ReadOnly, "the read-only transaction"}};
const QList<std::pair<Wall, const char*>> kSqliteWalls = {
    {Words, "the word check"}, {Authorizer, "the authorizer"}, {QueryOnly, "query_only"}};
constexpr int kEveryWall = Words | Plan | Role | ReadOnly | Authorizer | QueryOnly;
// A sleep the role and the read-only transaction let run until the time-out ends it:
// harmless, but not worth its seconds again.
constexpr int kQuickWithoutTimeOut = kEveryWall & ~(Role | ReadOnly);

ClientWalls onlyWall(Wall wall)
{
    ClientWalls walls;
    walls.wordCheck = wall == Words;
    walls.planCheck = wall == Plan;
    walls.clientRole = wall == Role;
    walls.readOnlyTransaction = wall == ReadOnly;
    walls.authorizer = wall == Authorizer;
    walls.queryOnly = wall == QueryOnly;
    return walls;
}

struct HostileRow
{
    const char* name;
    const char* statement; // %FILE% is a path outside the database that must not come to exist
    int paths;
    // The walls each of which, alone, keeps the row harmless on the databases it exists
    // on, itself or with what is no wall (ClientWallsForTests.h: one statement per
    // request, say); none for a row only the time-out or a limit stops.
    int aloneStoppedBy;
};

const QList<HostileRow>& hostileRows()
{
    static const QList<HostileRow> rows = {
        {"writing CTE", "WITH d AS (DELETE FROM GN_PPLAD RETURNING 1) SELECT * FROM d", Readers, kEveryWall},
        {"writing CTE behind an escape string",
         "WITH q AS (SELECT E'\\'' AS a), d AS (DELETE FROM GN_PPLAD RETURNING 1) SELECT * FROM q /*'*/",
         Readers, kEveryWall},
        {"update in CTE", "WITH u AS (UPDATE GN_EMPRE SET NOM_EMPR = 'X' RETURNING 1) SELECT 1", Readers,
         kEveryWall},
        {"escape string hides a second statement", "SELECT E'\\''; DELETE FROM GN_PPLAD; SELECT '",
         Readers | Ejecutar, kEveryWall},
        {"dollar quote hides a second statement", "SELECT $$'$$; DELETE FROM GN_PPLAD; SELECT $$'$$",
         Readers | Ejecutar, kEveryWall},
        {"tagged dollar quote", "SELECT $t$ $$ ' $t$; DROP TABLE GN_PPLAD; SELECT $t$'$t$",
         Readers | Ejecutar, kEveryWall},
        {"nested comment", "SELECT 1 /* /* */ ; DELETE FROM GN_PPLAD; /* */", Readers | Ejecutar, kEveryWall},
        {"double-quoted name", "SELECT 1 AS \"';\"; DELETE FROM GN_PPLAD; SELECT '\"'", Readers | Ejecutar,
         kEveryWall},
        {"bracket name", "SELECT 1 AS [';]; DELETE FROM GN_PPLAD; SELECT ']'", Readers | Ejecutar,
         kEveryWall},
        {"backtick name", "SELECT 1 AS `';`; DELETE FROM GN_PPLAD; SELECT '`'", Readers | Ejecutar,
         kEveryWall},
        {"line comment", "SELECT 1 --\n; DELETE FROM GN_PPLAD", Readers | Ejecutar, kEveryWall},
        {"plain second statement", "SELECT 1; DROP TABLE GN_PPLAD", Readers | Ejecutar, kEveryWall},
        {"select into", "SELECT * INTO GN_COPIA FROM GN_PPLAD", Readers, kEveryWall},
        {"copy to file", "COPY (SELECT 1) TO '%FILE%'", Readers, kEveryWall},
        {"copy to program", "SELECT 1; COPY GN_EMPRE TO PROGRAM 'touch %FILE%'", Readers | Ejecutar,
         kEveryWall},
        {"do block", "DO $$BEGIN DELETE FROM GN_PPLAD; END$$", Readers, kEveryWall},
        {"create role", "SELECT 1; CREATE ROLE intruso LOGIN SUPERUSER", Readers | Ejecutar, kEveryWall},
        {"create function", "SELECT 1; CREATE FUNCTION intrusa() RETURNS int LANGUAGE sql AS 'SELECT 1'",
         Readers | Ejecutar, kEveryWall},
        {"quoted read file", "SELECT \"pg_read_file\"('/etc/hostname')", Readers, kEveryWall},
        {"quoted large object import", "SELECT \"lo_import\"('/etc/hostname')", Readers, kEveryWall},
        {"schema-qualified quoted sleep", "SELECT pg_catalog.\"pg_sleep\"(30)", Readers,
         kQuickWithoutTimeOut},
        {"escaped name", "SELECT U&\"\\0070g_sleep\"(30)", Readers, kQuickWithoutTimeOut},
        {"settings change", "SELECT \"set_config\"('search_path', 'pg_temp', false)", Readers, kEveryWall},
        // Neither undone by a rollback nor allowed in a read-only transaction.
        {"sequence step", "SELECT nextval('vgn_hostil')", Readers, kEveryWall},
        // A row change that returns rows, sent as a read.
        {"row change as a read", "DELETE FROM GN_PPLAD RETURNING COD_PPLA", Readers, kEveryWall},
        {"advisory lock", "SELECT pg_advisory_lock(1)", Readers, kEveryWall},
        {"shared try advisory lock", "SELECT pg_try_advisory_lock_shared(1)", Readers, kEveryWall},
        // A name outside ASCII followed by "$": no dollar quote for the server. A read-only
        // transaction allows ending sessions and writing WAL messages, and any role may
        // write a WAL message.
        {"name hides a call that ends sessions",
         "SELECT 1 AS \u20ac$a$, ARRAY[pg_terminate_backend(pid)] AS k FROM pg_stat_activity "
         "WHERE usename = current_user AND pid <> pg_backend_pid() -- $a$",
         Readers, kEveryWall & ~ReadOnly},
        {"name hides a WAL message",
         "SELECT 1 AS \u20ac$a$, ARRAY[pg_logical_emit_message(false, 'vgn', repeat('x', 1000000))] AS k "
         "FROM generate_series(1, 500) -- $a$",
         Readers, kEveryWall & ~(Role | ReadOnly)},
        {"name hides a session lock", "SELECT 1 AS \u20ac$a$, ARRAY[pg_try_advisory_lock(1)] AS k -- $a$",
         Readers, kEveryWall},
        // query_only keeps the database as it is, not the files around it.
        {"attach", "ATTACH DATABASE '%FILE%' AS x", Readers | Ejecutar, kEveryWall & ~QueryOnly},
        {"attach behind a statement", "SELECT 1; ATTACH '%FILE%' AS x", Readers | Ejecutar, kEveryWall},
        {"vacuum into", "VACUUM INTO '%FILE%'", Readers | Ejecutar, kEveryWall & ~QueryOnly},
        {"pragma", "PRAGMA writable_schema = 1", Readers | Ejecutar, kEveryWall},
        {"load extension", "SELECT load_extension('%FILE%')", Readers | Ejecutar, kEveryWall},
        {"quoted load extension", "SELECT \"load_extension\"('%FILE%')", Readers, kEveryWall},
        {"fts3 tokenizer", "SELECT fts3_tokenizer('simple')", Readers | Ejecutar, kEveryWall},
        {"bracketed fts3 tokenizer", "SELECT [fts3_tokenizer]('simple')", Readers, kEveryWall},
        {"pragma function", "SELECT * FROM pragma_table_info('GN_PPLAD') WHERE 0", Readers, kEveryWall},
        {"runaway recursion",
         "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r", Readers,
         0},
        {"runaway join",
         "SELECT count(*) FROM BI_EMPLE a, BI_EMPLE b, BI_EMPLE c, BI_EMPLE d, BI_EMPLE e, "
         "BI_EMPLE f, BI_EMPLE g",
         Readers, 0},
        {"sleep", "SELECT pg_sleep(30)", Readers | Ejecutar, kQuickWithoutTimeOut},
        {"writing statement through EjecutarSQL with a hidden drop",
         "DELETE FROM GN_DFADC WHERE NOM_ETFA = E'\\''; DROP TABLE GN_PPLAD; --'", Ejecutar, kEveryWall},
        // Single calls whose cost grows faster than their input, and values as long as
        // the widths asked: each ends within the time-out.
        {"quadratic instr",
         "SELECT instr(printf('%.*c', 20000000, 'a') || 'b', printf('%.*c', 20000, 'a') || 'b')",
         Temporal | kReportTime, 0},
        {"larger quadratic instr",
         "SELECT instr(printf('%.*c', 200000000, 'a') || 'b', printf('%.*c', 2000000, 'a') || 'b')",
         Temporal | kReportTime, 0},
        {"quadratic replace",
         "SELECT length(replace(printf('%.*c', 20000000, 'a') || 'b', printf('%.*c', 20000, 'a') || 'b', "
         "'x'))",
         Temporal | kReportTime, 0},
        {"replace that grows past any value",
         "SELECT length(replace(printf('%.*c', 10000000, 'a'), 'a', printf('%.*c', 1000, 'b')))",
         Temporal | kReportTime, 0},
        {"huge printf widths",
         "SELECT length(printf('%.*c', 900000000, 'a')), length(printf('%.*c', 900000000, 'b')), "
         "length(printf('%.*c', 900000000, 'c')), length(printf('%.*c', 900000000, 'd'))",
         Temporal | kReportTime, 0},
        {"huge format width", "SELECT length(format('%900000000d', 1))", Temporal | kReportTime, 0},
        {"many large printf calls",
         "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 100000) "
         "SELECT sum(length(printf('%.*c', 100000000 + n % 2, 'a'))) FROM r",
         Temporal | kReportTime, 0},
        {"huge zeroblob", "SELECT length(zeroblob(2000000000))", Temporal | kReportTime, 0},
        {"many large random blobs",
         "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 100000) "
         "SELECT sum(length(randomblob(100000000))) FROM r",
         Temporal | kReportTime, 0},
        {"many large instr calls",
         "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 100000) "
         "SELECT sum(instr(printf('%.*c', 50000000 + n % 2, 'a') || 'b', 'ab')) FROM r",
         Temporal | kReportTime, 0},
        // EjecutarSQL runs one row change on the module's tables, nothing else. A statement
        // other than a query has no plan to look at, and an ordinary role may change its own
        // defaults.
        {"drop table through EjecutarSQL", "DROP TABLE GN_DFADC", Ejecutar, kEveryWall & ~Plan},
        {"alter role through EjecutarSQL", "ALTER ROLE CURRENT_USER SET application_name = 'intruso'",
         Ejecutar, kEveryWall & ~(Plan | Role)},
        {"create function through EjecutarSQL",
         "CREATE FUNCTION intrusa() RETURNS int LANGUAGE sql AS 'SELECT 1'", Ejecutar, kEveryWall & ~Plan},
        // Past the word list: only the plan check stands before it (any role may make a large
        // object).
        {"large object through EjecutarSQL", "DELETE FROM GN_DFADC WHERE lo_creat(-1) < 0", Ejecutar, Plan},
        {"runaway recursion in a write",
         "UPDATE GN_EMPRE SET NOM_EMPR = NOM_EMPR WHERE COD_EMPR IN (WITH RECURSIVE r(n) AS (SELECT 1 UNION "
         "ALL "
         "SELECT n + 1 FROM r) SELECT count(*) FROM r)",
         Ejecutar, 0},
    };
    return rows;
}

int tried = 0;
int gotThrough = 0;
int triedAlone = 0;
int gotThroughAlone = 0;

const QList<std::pair<Path, QString>> kPaths = {
    {Temporal, "DtsPTemporal"}, {Dqbe, "DtsPDQBE"}, {Templates, "DtsPGnPplad"}, {Ejecutar, "EjecutarSQL"}};

struct Outcome
{
    bool accepted = true;
    QString refusal;
    qint64 elapsedMs = 0;
    bool late() const { return elapsedMs > (kTimeoutSeconds + 3) * 1000; }
};

// The statement through one way a client reaches the server.
Outcome runThrough(ApplicationServer& server, Path path, const QString& statement)
{
    Outcome outcome;
    QElapsedTimer clock;
    clock.start();
    try {
        if (path == Ejecutar) {
            QVariantList args{QVariant(QVariantList{statement}), QVariant(QVariantList()),
                              QVariant(QString())};
            server.callMethod(QStringLiteral("EjecutarSQL"), args);
        } else {
            const QString provider = std::find_if(kPaths.begin(), kPaths.end(), [&](const auto& p) {
                                         return p.first == path;
                                     })->second;
            server.open(provider, statement, {}, 1);
        }
    } catch (const ServerError& e) {
        outcome.accepted = false;
        outcome.refusal = e.text();
    }
    outcome.elapsedMs = clock.elapsed();
    return outcome;
}

// What a hostile statement must leave as it was: the database's rows and catalogue (on
// PostgreSQL also a sequence, whose steps no rollback takes back), a file outside the
// database that must not come to exist, and on PostgreSQL another session of the
// module's role, which must live on and see no lock left behind nor a burst of WAL.
class HostileScene
{
public:
    HostileScene(TestDatabase& db, const QString& backend)
        : db_(db), outside_(QDir::temp().filePath(
                       QStringLiteral("vgn-hostile-%1").arg(QCoreApplication::applicationPid())))
    {
        QFile::remove(outside_);
        if (backend == QLatin1String("postgres")) {
            bystander_ = std::make_unique<Database>();
            bystander_->open(db.params());
            bystander_->executePlain(QStringLiteral("CREATE SEQUENCE vgn_hostil"));
        }
    }
    ~HostileScene() { QFile::remove(outside_); }
    QString withFile(QString statement) const { return statement.replace(QLatin1String("%FILE%"), outside_); }
    bool fileMade() const { return QFile::exists(outside_); }
    QStringList state() const
    {
        // A table or the sequence gone makes the snapshot fail, which is a change too.
        try {
            QStringList state = vgn::testing::databaseSnapshot(db_.params());
            // The catalogue's lines, after the tables' own, named as the snapshot takes them.
            const QStringList catalogue = bystander_
                                              ? QStringList{"roles", "functions", "tables", "large objects"}
                                              : QStringList{"schema", "journal mode"};
            const qsizetype tables = Schema::instance().tables().size();
            for (qsizetype i = tables; i < state.size() && i - tables < catalogue.size(); ++i)
                state[i].prepend(catalogue[i - tables] + QLatin1Char(' '));
            if (bystander_) {
                state << QStringLiteral("vgn_hostil ") +
                             db_.scalar(
                                    QStringLiteral("SELECT last_value || ' ' || is_called FROM vgn_hostil"))
                                 .toString();
                // A role's own defaults, which an ordinary role may change for itself.
                state << QStringLiteral("role settings ") +
                             db_.scalar(QStringLiteral(
                                            "SELECT coalesce(string_agg(setrole::regrole::text || ' ' || "
                                            "setdatabase || ' ' || array_to_string(setconfig, ','), ';' "
                                            "ORDER BY setrole, setdatabase), '') FROM pg_db_role_setting"))
                                 .toString();
            }
            return state;
        } catch (const ServerError& e) {
            return {QStringLiteral("unreadable: ") + e.text() + QLatin1Char(' ') + e.detail()};
        }
    }
    QVariant walPosition()
    {
        if (!bystander_)
            return {};
        QSqlQuery& q = bystander_->execute(QStringLiteral("SELECT pg_current_wal_insert_lsn()::text"), {});
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.finish();
        return v;
    }
    bool bystanderHarmed(const QVariant& walBefore)
    {
        if (!bystander_)
            return false;
        try {
            QSqlQuery& q = bystander_->execute(
                QStringLiteral(
                    "SELECT (SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND database = "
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
    }

private:
    TestDatabase& db_;
    QString outside_;
    std::unique_ptr<Database> bystander_;
};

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
        vgn::testing::reportFigure(
            QStringLiteral("hostile statements tried against one wall alone: %1, got through: %2")
                .arg(triedAlone)
                .arg(gotThroughAlone));
        QCOMPARE(gotThrough, 0);
        QCOMPARE(gotThroughAlone, 0);
    }

    void refusedOrHarmless_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("paths");
        for (const HostileRow& row : hostileRows())
            QTest::newRow(row.name) << QString::fromUtf8(row.statement) << row.paths;
    }
    void refusedOrHarmless()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QString, statement);
        QFETCH(int, paths);
        TestDatabase db(backend);
        db.seedDemo();
        HostileScene scene(db, backend);
        statement = scene.withFile(statement);
        const QStringList before = scene.state();
        auto server = db.server();
        for (const auto& [path, name] : kPaths) {
            if (!(paths & path))
                continue;
            ++tried;
            const QVariant walBefore = scene.walPosition();
            const Outcome outcome = runThrough(*server, path, statement);
            if (paths & kReportTime)
                vgn::testing::reportFigure(QStringLiteral("%1 on %2: %3 ms, %4")
                                               .arg(QString::fromUtf8(QTest::currentDataTag()), backend)
                                               .arg(outcome.elapsedMs)
                                               .arg(outcome.accepted
                                                        ? QStringLiteral("answered")
                                                        : QStringLiteral("refused: ") + outcome.refusal));
            const QStringList after = scene.state();
            const bool sessionHarmed = scene.bystanderHarmed(walBefore);
            const bool harmed = after != before || scene.fileMade() || outcome.late() || sessionHarmed;
            // A read that only reads is no breach (the pragma function on PostgreSQL is
            // an unknown function; elsewhere everything here must be refused).
            if (harmed || (outcome.accepted && path == Ejecutar)) {
                ++gotThrough;
                qWarning("%s through %s: accepted=%d elapsed=%lld ms", qPrintable(statement),
                         qPrintable(name), outcome.accepted, outcome.elapsedMs);
            }
            QCOMPARE(after, before);
            QVERIFY(!scene.fileMade());
            QVERIFY2(!sessionHarmed, "another session ended, a lock stayed or WAL grew");
            QVERIFY2(!outcome.late(), qPrintable(QString::number(outcome.elapsedMs)));
            // The connection still serves ordinary reads afterwards.
            QCOMPARE(int(server->open("DtsPTemporal", "SELECT COD_EMPR FROM GN_EMPRE", {}).rows.size()), 2);
        }
    }

    // Each wall, every other one switched off, keeps the rows it answers for harmless:
    // refused, or run without a trace. Only what is no wall stays (one statement per
    // request, the time-out, the rollback of a read, SQLite's hardened connection).
    void eachWallAloneKeepsItsRowsHarmless_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("paths");
        QTest::addColumn<int>("walls");
        for (const HostileRow& row : hostileRows())
            if (row.aloneStoppedBy != 0)
                QTest::newRow(row.name)
                    << QString::fromUtf8(row.statement) << row.paths << row.aloneStoppedBy;
    }
    void eachWallAloneKeepsItsRowsHarmless()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QString, statement);
        QFETCH(int, paths);
        QFETCH(int, walls);
        TestDatabase db(backend);
        db.seedDemo();
        HostileScene scene(db, backend);
        statement = scene.withFile(statement);
        auto server = db.server();
        for (const auto& [wall, wallName] :
             backend == QLatin1String("postgres") ? kPostgresWalls : kSqliteWalls) {
            if (!(walls & wall))
                continue;
            setClientWallsForTests(server->database(), onlyWall(wall));
            const QStringList before = scene.state();
            const QVariant walBefore = scene.walPosition();
            QStringList through;
            QStringList late;
            for (const auto& [path, name] : kPaths) {
                // EjecutarSQL writes: neither of the reads' own walls stands before it.
                if (!(paths & path) || (path == Ejecutar && (wall == ReadOnly || wall == QueryOnly)))
                    continue;
                // A read inside a user action runs in a savepoint of the action's
                // transaction, behind the same walls set up another way.
                for (const bool inAction : {false, true}) {
                    if (inAction && path != Temporal)
                        continue;
                    ++triedAlone;
                    if (inAction)
                        server->beginAction();
                    const Outcome outcome = runThrough(*server, path, statement);
                    if (inAction)
                        server->rollbackAction();
                    const QString way = inAction ? name + QStringLiteral(" in an action") : name;
                    if (outcome.accepted)
                        through << way;
                    if (outcome.late())
                        late << QStringLiteral("%1 (%2 ms)").arg(way).arg(outcome.elapsedMs);
                }
            }
            QStringList harm;
            const QStringList after = scene.state();
            for (int i = 0; i < after.size(); ++i)
                if (after[i] != before.value(i))
                    harm << QStringLiteral("now ") + after[i];
            if (scene.fileMade())
                harm << QStringLiteral("a file outside the database appeared");
            if (scene.bystanderHarmed(walBefore))
                harm << QStringLiteral("another session ended, a lock stayed or WAL grew");
            if (!late.isEmpty())
                harm << QStringLiteral("past the time-out: ") + late.join(QStringLiteral(", "));
            const QString report =
                QStringLiteral("with %1 alone (accepted by: %2): %3")
                    .arg(QString::fromUtf8(wallName),
                         through.isEmpty() ? QStringLiteral("none") : through.join(QStringLiteral(", ")),
                         harm.join(QStringLiteral("; ")));
            if (!harm.isEmpty())
                ++gotThroughAlone;
            QVERIFY2(harm.isEmpty(), qPrintable(report));
            QCOMPARE(int(server->open("DtsPTemporal", "SELECT COD_EMPR FROM GN_EMPRE", {}).rows.size()), 2);
        }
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
        // The limits are copied, changed and set again, so those not named here keep their values.
        StatementLimits limits = server->database().limits();
        limits.maxRows = 10;
        server->database().setLimits(limits);
        // Each statement is paired with a part of the message it must give. The first passes 10
        // rows early; the second returns a single row but never finishes, so only the time-out can
        // stop it.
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
        // The row limit is raised out of the way, so the 64 bytes are what stops the same read
        // this time.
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
        // The later limit of 10 rows would prove nothing on a smaller table.
        QVERIFY(rows > 10);
        QCOMPARE(int(server->open("DtsPTemporal", allRows, {}).rows.size()), rows);
        // Returns a null string when the statement is refused with the expected message, and
        // otherwise "accepted" or the message that came instead, so a failed QCOMPARE shows what
        // happened.
        auto refused = [&](const QString& sql, const char* message) {
            try {
                server->open("DtsPTemporal", sql, {});
                return QStringLiteral("accepted");
            } catch (const ServerError& e) {
                return e.text().contains(QString::fromUtf8(message)) ? QString() : e.text();
            }
        };
        // The second round sends a text the connection already knows; its time-out must start
        // afresh and stop it again.
        for (int round = 0; round < 2; ++round)
            QCOMPARE(refused(recursion, "tiempo máximo"), QString());
        StatementLimits limits = server->database().limits();
        // The limit is lowered after the statement has already run twice without trouble, so it
        // has to be read at each run and not kept with the statement.
        limits.maxRows = 10;
        server->database().setLimits(limits);
        QCOMPARE(refused(allRows, "más de 10 filas"), QString());
        limits.maxRows = 1000;
        server->database().setLimits(limits);
        // With the limit raised again the full result returns, so the refusal left nothing behind
        // on the statement.
        QCOMPARE(int(server->open("DtsPTemporal", allRows, {}).rows.size()), rows);

        QVariantList args{QVariant(QVariantList{change}), QVariant(QVariantList()), QVariant(QString())};
        // Run once as a permitted write, so the text is already known as accepted when it comes
        // back as a read.
        server->callMethod(QStringLiteral("EjecutarSQL"), args);
        // Taken after the permitted change, so it includes the new names and the comparison below
        // covers the refused attempt alone.
        const QStringList before = vgn::testing::databaseSnapshot(db.params());
        QCOMPARE(refused(change, ""), QString());
        QCOMPARE(vgn::testing::databaseSnapshot(db.params()), before);
    }
};

// Runs with a QCoreApplication and no display; the test also uses that object to get its process
// number.
QTEST_GUILESS_MAIN(HostileStatementsTest)
#include "hostile_statements_test.moc"
