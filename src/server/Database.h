// One database connection of the application server, over Qt's SQL drivers. Keeps
// the transaction of the user action in progress: nested begin/commit pairs join the
// outermost one, and a failure anywhere inside rolls the whole action back.
#pragma once

#include "server/ConnectionParams.h"
#include "server/ResultSet.h"
#include "server/SqlText.h"
#include "server/SqliteClientGuard.h"
#include "server/SqliteStatement.h"
#include "server/StatementLimits.h"

#include <QHash>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>

struct pg_conn;
struct sqlite3_stmt;

namespace vgn::server {

class SqliteClientFunctions;
struct ClientWalls;

// Where the rows of a client's statement go as the driver delivers them: told the
// columns once, before any row, it gives the store the rows are read into.
struct ClientSink
{
    std::function<RowStore&(const QSqlRecord&)> columns;
};

class Database
{
public:
    Database();
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Opens the connection; throws ServerError with the driver's text when it fails.
    void open(const ConnectionParams& params);
    void close();
    bool isOpen() const;
    Dialect dialect() const { return params_.dialect; }
    const ConnectionParams& params() const { return params_; }

    // Runs one statement with :NAME parameters bound by name from `params` (missing ones
    // bind null). Throws ServerError on failure. Returns the executed query (owned by the
    // connection, valid until the next request with the same text); a caller that
    // does not read a SELECT to its end calls finish() on it (SQLite keeps a read snapshot
    // open for an unfinished statement, and statements are reused).
    QSqlQuery& execute(const QString& statement, const QVariantMap& params);
    // Runs one statement with values bound in the order its parameters appear.
    QSqlQuery& executePositional(const QString& statement, const QVariantList& values);
    // Runs a statement that has no parameters.
    void executePlain(const QString& statement);
    // Reads every row of a query that execute() ran into `store` (on SQLite straight
    // from the statement). Throws ServerError when the database fails in between.
    void readOwnRows(QSqlQuery& query, RowStore& store);
    // One of the program's own reads, :NAME parameters bound by name as execute() binds
    // them, its rows into the store the sink gives. On SQLite through a statement kept in
    // SQLite's own form, on PostgreSQL through execute(). Throws ServerError on failure.
    void readOwn(const QString& statement, const QVariantMap& params, const ClientSink& sink);

    // A client's query, held to reading by the database itself: exactly one statement
    // reaches the server (PostgreSQL: the extended protocol on the driver's connection),
    // it runs in a read-only transaction (SQLite: query_only and an authorizer that allows
    // reading only), within the time-out and row/byte limits, and whatever it changed in
    // the session is undone afterwards. Throws ServerError with a clear text otherwise.
    void queryClient(const QString& statement, const QVariantMap& params, const ClientSink& sink);
    // A client's statement that may write (EjecutarSQL): one statement, values bound in
    // order, within the time-out; no extension loading, attaching or pragmas on SQLite.
    void executeClient(const QString& statement, const QVariantList& values);
    const StatementLimits& limits() const { return limits_; }

    // PostgreSQL: grants the client role (made first where the login may make roles) the
    // rows of `tables`. Nothing on SQLite.
    void grantClientRole(const QStringList& tables);
    void setLimits(const StatementLimits& limits) { limits_ = limits; }

    // Transactions of a user action.
    void begin();
    void commit();
    void rollback();
    int transactionDepth() const { return depth_; }

    // After a failure outside any transaction, checks whether the connection is still
    // alive and reopens it when it is not, so the next request can succeed.
    void recoverIfBroken();

private:
    void ensureOpen();
    void applySessionSettings();
    void warnIfSuperuser();
    void findClientRole();
    bool readableAsOpened();
    void reopenImmutable();
    void queryClientPostgres(const ParsedStatement& parsed, const QVariantList& values, const ClientSink& sink);
    void queryClientSqlite(const ParsedStatement& parsed, const QVariantList& values, const ClientSink& sink);
    void executeClientPostgres(const ParsedStatement& parsed, const QVariantList& values);
    void executeClientSqlite(const ParsedStatement& parsed, const QVariantList& values);
    // Whether a wall of the client statements is up: always, unless a test switched it off.
    bool wallUp(bool ClientWalls::*wall) const;
    friend void setClientWallsForTests(Database& db, const ClientWalls& walls);
    std::unique_ptr<ClientWalls> walls_; // null: every wall up (ClientWallsForTests.h)
    struct Statement
    {
        ParsedStatement parsed;
        std::unique_ptr<QSqlQuery> query;
    };
    Statement& statement(const QString& text);
    QSqlQuery& bindByName(Statement& st, const QVariantMap& params);
    [[noreturn]] void failAndForget(const QString& statement, QSqlQuery& query);
    [[noreturn]] void fail(const QString& what, const QSqlError& error);

    ConnectionParams params_;
    StatementLimits limits_ = StatementLimits::fromEnvironment();
    QString connectionName_;
    QSqlDatabase db_;
    int depth_ = 0;
    bool doomed_ = false;
    bool removeLogFilesOnClose_ = false; // SQLite, read-only: the log files were not there at the start
    // Prepared statements of this connection by their text; a query handed out is valid
    // until the next request with the same text.
    static constexpr int kStatementCacheSize = 128;
    std::unordered_map<QString, Statement> statements_;
    std::vector<std::unique_ptr<QSqlQuery>> discarded_; // failed inside a transaction
    // SQLite: client statements compiled under the client rules, by text; reads and
    // changes apart, so a statement checked as one is never run as the other, and both
    // apart from the program's own statements above.
    using ClientQueries = std::unordered_map<QString, std::unique_ptr<QSqlQuery>>;
    static constexpr int kClientCacheSize = 32;
    QSqlQuery* preparedClientQuery(ClientQueries& cache, const QString& sql, QSqlError& error);
    ClientQueries clientWrites_;
    // SQLite: the reads, kept in SQLite's own form (the client's under the client rules,
    // by their text; the program's own by theirs, with their parameters).
    using SqliteReads = std::unordered_map<QString, std::unique_ptr<SqliteStatement>>;
    SqliteStatement* keptSqliteRead(SqliteReads& cache, int capacity, const QString& sql, QString& error);
    SqliteReads sqliteClientReads_;
    struct OwnSqliteRead
    {
        ParsedStatement parsed;
        std::unique_ptr<SqliteStatement> statement;
    };
    std::unordered_map<QString, OwnSqliteRead> sqliteOwnReads_;
    void forgetSqliteReads();
    // PostgreSQL: client statements prepared on the server once, by their numbered text;
    // the names of those given up (after a failure, or to make room) are freed when the
    // request that gave them up has ended.
    void forgetPreparedPostgres(const QString& sql);
    void freeForgottenPostgres(pg_conn* conn);
    std::unordered_map<QString, QByteArray> pgPrepared_;
    // The role client statements run under, as a quoted name; empty when the server has
    // none for this login (client statements are then refused).
    QByteArray pgClientRole_;
    QString pgLoginRole_;
    // The same for the statements around each read (the transaction, its rule and
    // time-out), by their text.
    static constexpr int kFixedCacheSize = 16;
    std::unordered_map<QByteArray, QByteArray> pgFixed_;
    std::vector<QByteArray> pgForgotten_;
    quint64 pgPreparedCount_ = 0;
    std::unique_ptr<SqliteClientWatch> sqliteWatch_ = std::make_unique<SqliteClientWatch>();
    // Declared after the watch it reads and destroyed before it; the connection closes
    // first (close() in the destructor).
    std::unique_ptr<SqliteClientFunctions> sqliteFunctions_;
    // SQLite compiles a statement again inside its next step when the schema has changed
    // since it was prepared (here or on another connection), and Qt's driver reads that
    // step's row into buffers sized for the old columns. Only a statement with a `*` can
    // come back wider (named columns that went away fail the compile instead), so before
    // such a kept statement of the driver is used again the schema cookie is read, and
    // when it has moved every kept statement of the driver is prepared anew (the reads
    // kept in SQLite's own form need none of it). Called outside the client rules only
    // (the probe is a pragma).
    void dropStatementsIfSchemaMoved();
    sqlite3_stmt* schemaProbe_ = nullptr;
    int schemaCookie_ = -1;
};

} // namespace vgn::server
