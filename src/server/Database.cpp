#include "server/Database.h"

#include "server/ClientWallsForTests.h"
#include "server/DriverHandles.h"
#include "server/ServerError.h"
#include "server/SqlText.h"
#include "server/SqliteClientFunctions.h"
#include "server/SqliteLogFiles.h"

#include <sqlite3.h>

#include <QAtomicInt>
#include <utility>
#include <QFileInfo>
#include <QUrl>
#include <QSqlDriver>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlRecord>

#include <limits>

namespace vgn::server {

namespace {
QAtomicInt connectionCounter;

// A database opened only to read must already be one: a missing or empty file would
// otherwise become a new database.
void requireExistingSqliteFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw ServerError(QStringLiteral("La base de datos %1 no existe").arg(path));
    if (!info.isFile())
        throw ServerError(QStringLiteral("La base de datos %1 no es un archivo").arg(path));
    if (info.size() == 0)
        throw ServerError(QStringLiteral("La base de datos %1 está vacía").arg(path));
}

// No connection loads extensions or registers full-text tokenizers from SQL, and the
// schema cannot be corrupted through statements.
void hardenSqlite(sqlite3* handle)
{
    if (!handle)
        return;
    int unused = 0;
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_FTS3_TOKENIZER, 0, &unused);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, &unused);
    sqlite3_db_config(handle, SQLITE_DBCONFIG_DEFENSIVE, 1, &unused);
    sqlite3_enable_load_extension(handle, 0);
}
} // namespace

void setSqliteQueryOnly(sqlite3* handle, SqliteClientWatch& watch, bool on)
{
    if (watch.queryOnly == on)
        return;
    char* message = nullptr;
    const int rc = sqlite3_exec(handle, on ? "PRAGMA query_only = 1" : "PRAGMA query_only = 0", nullptr, nullptr,
                                &message);
    const QString detail = QString::fromUtf8(message ? message : sqlite3_errstr(rc));
    sqlite3_free(message);
    if (rc != SQLITE_OK) {
        // Unknown now: set again before the next statement that depends on it.
        watch.queryOnly = !on;
        throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), detail);
    }
    watch.queryOnly = on;
}

int setSqliteLengthLimit(sqlite3* handle, qint64 bytes)
{
    if (!handle)
        return -1;
    const int limit = bytes < 0 ? -1 : int(qMin<qint64>(bytes, std::numeric_limits<int>::max()));
    return sqlite3_limit(handle, SQLITE_LIMIT_LENGTH, limit);
}

namespace {
// The program's own statements never set query_only themselves; one that writes runs
// with it off.
void allowOwnWrite(const QSqlDatabase& db, SqliteClientWatch& watch, const QSqlQuery& query)
{
    if (!watch.queryOnly)
        return;
    sqlite3_stmt* stmt = sqliteStatement(query);
    if (!stmt || !sqlite3_stmt_readonly(stmt))
        setSqliteQueryOnly(sqliteHandle(db), watch, false);
}
} // namespace

Database::Database()
    : connectionName_(QStringLiteral("vgn-server-%1").arg(connectionCounter.fetchAndAddRelaxed(1)))
{
}

Database::~Database() { close(); }

void Database::open(const ConnectionParams& params)
{
    close();
    params_ = params;
    QSqlDatabase db = QSqlDatabase::addDatabase(
        params.dialect == Dialect::SQLite ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"), connectionName_);
    if (!db.isValid())
        throw ServerError(QStringLiteral("El controlador de base de datos no está disponible"),
                          db.lastError().text());
    db.setDatabaseName(params.database);
    if (params.dialect == Dialect::PostgreSQL) {
        if (!params.host.isEmpty())
            db.setHostName(params.host);
        if (params.port > 0)
            db.setPort(params.port);
        if (!params.user.isEmpty())
            db.setUserName(params.user);
        if (!params.password.isEmpty())
            db.setPassword(params.password);
        QString options = params.options;
        if (!options.contains(QLatin1String("connect_timeout=")))
            options = (QStringLiteral("connect_timeout=10 ") + options).trimmed();
        db.setConnectOptions(options);
    } else {
        if (params.readOnly) {
            requireExistingSqliteFile(params.database);
            removeLogFilesOnClose_ = sqliteLogFilesAbsent(params.database);
        }
        db.setConnectOptions(params.readOnly ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_READONLY")
                                             : QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    }
    if (!db.open()) {
        const QString detail = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw ServerError(QStringLiteral("No se pudo conectar con la base de datos %1").arg(params.describe()),
                          detail);
    }
    db_ = db; // kept, so requests do not look the connection up by name each time
    depth_ = 0;
    doomed_ = false;
    if (params.dialect == Dialect::SQLite && params.readOnly && !readableAsOpened())
        reopenImmutable();
    sqliteWatch_->queryOnly = false; // a new connection starts without it
    if (params.dialect == Dialect::SQLite) {
        hardenSqlite(sqliteHandle(db_));
        installSqliteClientGuard(sqliteHandle(db_), sqliteWatch_.get());
        sqliteFunctions_ = SqliteClientFunctions::install(sqliteHandle(db_), sqliteWatch_.get());
        executePlain(QStringLiteral("PRAGMA foreign_keys = ON"));
        // Only a database this program writes is switched to write-ahead logging.
        if (!params.readOnly)
            executePlain(QStringLiteral("PRAGMA journal_mode = WAL"));
    } else {
        warnIfSuperuser();
        findClientRole();
    }
    applySessionSettings();
}

bool Database::readableAsOpened()
{
    QSqlQuery probe(db_);
    return probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && probe.next();
}

// A database in write-ahead-log mode on read-only media cannot be read the ordinary way
// (SQLite cannot make its shared-memory file there); told that the file cannot change,
// SQLite reads it without one.
void Database::reopenImmutable()
{
    const QString path = QFileInfo(params_.database).absoluteFilePath();
    db_.close();
    db_.setDatabaseName(QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(path, "/"))
                        + QStringLiteral("?immutable=1"));
    db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"));
    if (!db_.open() || !readableAsOpened()) {
        const QString detail = db_.lastError().text();
        db_.close();
        throw ServerError(QStringLiteral("No se pudo leer la base de datos %1").arg(params_.describe()), detail);
    }
}

void Database::applySessionSettings()
{
    if (params_.dialect != Dialect::PostgreSQL)
        return;
    executePlain(QStringLiteral("SET CLIENT_ENCODING TO 'UTF8'"));
    executePlain(QStringLiteral("SET standard_conforming_strings = on"));
    executePlain(QStringLiteral("SET DATESTYLE TO 'ISO'"));
    if (params_.readOnly)
        executePlain(QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY"));
}

void Database::warnIfSuperuser()
{
    static QAtomicInt warned;
    if (warned.loadRelaxed())
        return;
    QSqlQuery query(db_);
    if (query.exec(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")) && query.next()
        && query.value(0).toBool() && warned.testAndSetRelaxed(0, 1))
        qWarning("Aviso: la conexión a %s usa un rol de superusuario; el módulo debe entrar con un rol propio "
                 "sin privilegios de superusuario",
                 qPrintable(params_.describe()));
}

void Database::close()
{
    if (schemaProbe_) {
        sqlite3_finalize(schemaProbe_);
        schemaProbe_ = nullptr;
    }
    schemaCookie_ = -1;
    statements_.clear();
    discarded_.clear();
    forgetSqliteReads(); // before the connection they belong to closes
    clientWrites_.clear();
    pgPrepared_.clear(); // they end with the session
    pgFixed_.clear();
    pgForgotten_.clear();
    if (db_.isValid() && db_.isOpen())
        db_.close();
    db_ = QSqlDatabase();
    sqliteFunctions_.reset(); // after the connection that calls them
    // A read-only connection leaves the database's folder as it found it.
    if (std::exchange(removeLogFilesOnClose_, false))
        removeSqliteLogFilesLeftByReading(params_.database);
    if (!QSqlDatabase::contains(connectionName_))
        return;
    QSqlDatabase::removeDatabase(connectionName_);
    depth_ = 0;
    doomed_ = false;
}

bool Database::isOpen() const { return db_.isValid() && db_.isOpen(); }

namespace {

// PostgreSQL's unique_violation; SQLite's constraint codes, the plain one only for a
// unique or primary key (it also stands for NOT NULL and CHECK failures).
bool isKeyViolation(Dialect dialect, const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    if (dialect == Dialect::PostgreSQL)
        return code == QLatin1String("23505");
    if (code == QLatin1String("1555") || code == QLatin1String("2067"))
        return true;
    const QString text = error.databaseText();
    return code == QLatin1String("19")
           && (text.contains(QLatin1String("UNIQUE constraint")) || text.contains(QLatin1String("PRIMARY KEY")));
}

// SQLite's busy and locked codes: another connection's write stands in the way, or was
// committed after this transaction began reading.
bool isBusy(Dialect dialect, const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return dialect == Dialect::SQLite
           && (code == QLatin1String("5") || code == QLatin1String("517") || code == QLatin1String("6"));
}

} // namespace

void Database::fail(const QString& what, const QSqlError& error)
{
    if (depth_ > 0)
        doomed_ = true;
    QString detail = error.databaseText().trimmed();
    if (detail.isEmpty())
        detail = error.text().trimmed();
    if (isKeyViolation(params_.dialect, error))
        throw KeyViolation(what, detail);
    if (isBusy(params_.dialect, error))
        throw ServerError(
            QStringLiteral("La base de datos está ocupada con los cambios de otro usuario; vuelva a intentarlo"), detail);
    throw ServerError(what, detail);
}

void Database::failAndForget(const QString& statement, QSqlQuery& query)
{
    const QSqlError error = query.lastError();
    auto it = statements_.find(statement);
    if (it != statements_.end()) {
        // Inside a failed transaction PostgreSQL refuses to free the statement; it is kept
        // until the transaction has ended.
        if (depth_ > 0)
            discarded_.push_back(std::move(it->second.query));
        statements_.erase(it);
    }
    fail(QStringLiteral("La base de datos rechazó la sentencia"), error);
}

Database::Statement& Database::statement(const QString& text)
{
    ensureOpen();
    // Statements are parsed and prepared once per connection and reused: the module
    // repeats the same few statements (lookups, detail reopens) on every scroll.
    auto it = statements_.find(text);
    if (it != statements_.end() && text.contains(QLatin1Char('*'))) {
        dropStatementsIfSchemaMoved();
        it = statements_.find(text);
    }
    if (it != statements_.end()) {
        it->second.query->finish();
        return it->second;
    }
    Statement entry;
    entry.parsed = parseParameters(text);
    entry.query = std::make_unique<QSqlQuery>(db_);
    entry.query->setForwardOnly(true);
    if (!entry.query->prepare(entry.parsed.sql))
        fail(QStringLiteral("La base de datos rechazó la sentencia"), entry.query->lastError());
    if (static_cast<int>(statements_.size()) >= kStatementCacheSize)
        statements_.clear();
    return statements_.emplace(text, std::move(entry)).first->second;
}

QSqlQuery& Database::bindByName(Statement& st, const QVariantMap& params)
{
    QSqlQuery& query = *st.query;
    const ParsedStatement& p = st.parsed;
    for (int i = 0; i < p.parameters.size(); ++i) {
        auto it = params.constFind(p.upperParameters[i]);
        if (it == params.constEnd())
            it = params.constFind(p.parameters[i]);
        query.bindValue(i, it == params.constEnd() ? QVariant() : *it);
    }
    allowOwnWrite(db_, *sqliteWatch_, query);
    return query;
}

QSqlQuery& Database::execute(const QString& text, const QVariantMap& params)
{
    QSqlQuery& query = bindByName(statement(text), params);
    if (!query.exec())
        failAndForget(text, query);
    return query;
}

QSqlQuery& Database::executePositional(const QString& text, const QVariantList& values)
{
    Statement& st = statement(text);
    if (st.parsed.parameters.size() != values.size())
        throw ServerError(QStringLiteral("La sentencia espera %1 valores y recibió %2")
                              .arg(st.parsed.parameters.size())
                              .arg(values.size()));
    QSqlQuery& query = *st.query;
    for (int i = 0; i < values.size(); ++i)
        query.bindValue(i, values[i]);
    allowOwnWrite(db_, *sqliteWatch_, query);
    if (!query.exec())
        failAndForget(text, query);
    return query;
}

void Database::executePlain(const QString& statement)
{
    if (!isOpen())
        throw ServerError(QStringLiteral("La conexión con la base de datos está cerrada"));
    if (params_.dialect == Dialect::SQLite)
        setSqliteQueryOnly(sqliteHandle(db_), *sqliteWatch_, false);
    QSqlQuery query(db_);
    if (!query.exec(statement))
        fail(QStringLiteral("La base de datos rechazó la sentencia"), query.lastError());
}

void Database::dropStatementsIfSchemaMoved()
{
    if (params_.dialect != Dialect::SQLite || (statements_.empty() && clientWrites_.empty()))
        return;
    sqlite3* handle = sqliteHandle(db_);
    if (!handle)
        return;
    if (!schemaProbe_ && sqlite3_prepare_v2(handle, "PRAGMA schema_version", -1, &schemaProbe_, nullptr) != SQLITE_OK)
        schemaProbe_ = nullptr;
    int cookie = -1;
    if (schemaProbe_) {
        if (sqlite3_step(schemaProbe_) == SQLITE_ROW)
            cookie = sqlite3_column_int(schemaProbe_, 0);
        sqlite3_reset(schemaProbe_);
    }
    if (cookie >= 0 && cookie == schemaCookie_)
        return;
    // The kept statements may be in a caller's hands until the next request: the program's
    // own are kept alive with the discarded ones; the client statements live only within
    // their request.
    for (auto& entry : statements_)
        discarded_.push_back(std::move(entry.second.query));
    statements_.clear();
    clientWrites_.clear();
    schemaCookie_ = cookie;
}

void Database::ensureOpen()
{
    if (isOpen())
        return;
    // Outside a transaction a connection the driver gave up on is opened again; inside
    // one, the work of the action is gone and the action must fail.
    if (depth_ == 0 && !params_.database.isEmpty())
        open(params_);
    if (!isOpen())
        throw ServerError(QStringLiteral("La conexión con la base de datos está cerrada"));
}

void Database::begin()
{
    if (depth_ == 0) {
        ensureOpen();
        QSqlDatabase& db = db_;
        if (!db.transaction()) {
            // Nothing is in progress yet: a connection lost since the last request is
            // opened again before giving up.
            const QString detail = db.lastError().text();
            try {
                open(params_);
            } catch (const ServerError&) {
                throw ServerError(QStringLiteral("No se pudo iniciar la transacción"), detail);
            }
            if (!db.transaction())
                throw ServerError(QStringLiteral("No se pudo iniciar la transacción"), db.lastError().text());
        }
        doomed_ = false;
    }
    ++depth_;
}

void Database::commit()
{
    if (depth_ <= 0)
        throw ServerError(QStringLiteral("Database::commit: no transaction in progress"));
    if (--depth_ > 0)
        return;
    QSqlDatabase& db = db_;
    const auto freeDiscarded = qScopeGuard([this] { discarded_.clear(); });
    if (doomed_) {
        db.rollback();
        doomed_ = false;
        throw ServerError(QStringLiteral("La operación fue revertida por un error anterior"));
    }
    if (!db.commit()) {
        const QString detail = db.lastError().text();
        db.rollback();
        throw ServerError(QStringLiteral("No se pudo confirmar la transacción"), detail);
    }
}

void Database::rollback()
{
    if (depth_ <= 0)
        return;
    doomed_ = true;
    if (--depth_ > 0)
        return;
    if (isOpen())
        db_.rollback();
    discarded_.clear();
    doomed_ = false;
}

void Database::recoverIfBroken()
{
    if (depth_ > 0)
        return;
    bool alive = false;
    if (isOpen()) {
        QSqlQuery probe(db_);
        alive = probe.exec(QStringLiteral("SELECT 1"));
    }
    if (alive)
        return;
    try {
        open(params_);
    } catch (const ServerError&) {
        // Still unreachable: the next request reports it.
    }
}

} // namespace vgn::server
