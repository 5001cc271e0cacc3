// Client statements on a Database: what makes a client's text unable to do more than
// the caller allowed, whatever it holds.
#include "server/Database.h"

#include "server/ClientWallsForTests.h"
#include "server/DriverHandles.h"
#include "server/PostgresPlanCheck.h"
#include "server/Schema.h"
#include "server/ServerError.h"
#include "server/SqlText.h"
#include "server/SqliteClientGuard.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <QDateTime>
#include <QDeadlineTimer>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlResult>

#include <charconv>
#include <memory>

namespace vgn::server {

namespace {

// Session-level advisory locks outlive the transaction that took them.
const QByteArray kUnlockAll = "SELECT pg_advisory_unlock_all()";

QString missingClientRole(const QString& user)
{
    return QStringLiteral("Falta el rol %1_cliente de las consultas de los clientes: el administrador de la base de "
                          "datos lo crea y se lo concede a %1 (README, PostgreSQL compartido)")
        .arg(user);
}

[[noreturn]] void timedOut(const StatementLimits& limits)
{
    throw ServerError(QStringLiteral("La consulta superó el tiempo máximo de %1 s y fue cancelada")
                          .arg(limits.timeoutMs / 1000.0));
}

// Counts what a client statement returns and stops it at the limits.
class RowBudget
{
public:
    explicit RowBudget(const StatementLimits& limits) : limits_(limits) {}
    void count(const QVariant& v)
    {
        switch (v.typeId()) {
        case QMetaType::QString: countText(static_cast<const QString*>(v.constData())->size()); break;
        case QMetaType::QByteArray: countBytes(static_cast<const QByteArray*>(v.constData())->size()); break;
        default: countValue(); break;
        }
    }
    // The same measure for cells read straight from the driver.
    void countText(qsizetype utf16Units) { bytes_ += 2 * utf16Units; }
    void countBytes(qsizetype bytes) { bytes_ += bytes; }
    void countValue() { bytes_ += 16; }
    // After the values of one row were counted.
    void endRow()
    {
        if (++rows_ > limits_.maxRows)
            throw ServerError(
                QStringLiteral("La consulta devuelve más de %1 filas (límite VGN_MAX_ROWS)").arg(limits_.maxRows));
        if (bytes_ > limits_.maxBytes)
            throw ServerError(QStringLiteral("La consulta devuelve más de %1 bytes (límite VGN_MAX_BYTES)")
                                  .arg(limits_.maxBytes));
    }
private:
    const StatementLimits& limits_;
    qint64 rows_ = 0;
    qint64 bytes_ = 0;
};

// --- PostgreSQL ---------------------------------------------------------------------

struct ResultDeleter
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

QString errorText(PGconn* conn, const PGresult* result)
{
    const char* text = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return QString::fromUtf8(text ? text : PQerrorMessage(conn)).trimmed();
}

bool isCancelled(const PGresult* result)
{
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    return state && qstrcmp(state, "57014") == 0;
}

void runOwn(PGconn* conn, const char* sql)
{
    Result r(PQexec(conn, sql));
    const ExecStatusType status = PQresultStatus(r.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), errorText(conn, r.get()));
}

// Values travel as text (binary for byte arrays); the server takes each parameter's type
// from where it stands in the statement.
struct PgValues
{
    std::vector<QByteArray> texts;
    std::vector<const char*> pointers;
    std::vector<int> lengths;
    std::vector<int> formats;

    explicit PgValues(const QVariantList& values)
    {
        texts.reserve(values.size());
        for (const QVariant& v : values) {
            int format = 0;
            QByteArray text;
            if (!v.isNull()) {
                switch (v.typeId()) {
                case QMetaType::Bool: text = v.toBool() ? "t" : "f"; break;
                case QMetaType::QDateTime: text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).toUtf8(); break;
                case QMetaType::QDate: text = v.toDate().toString(Qt::ISODate).toUtf8(); break;
                case QMetaType::QTime: text = v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")).toUtf8(); break;
                case QMetaType::QByteArray: text = v.toByteArray(); format = 1; break;
                case QMetaType::Double: text = QByteArray::number(v.toDouble(), 'g', 17); break;
                default: text = v.toString().toUtf8(); break;
                }
            }
            texts.push_back(text);
            formats.push_back(format);
            lengths.push_back(static_cast<int>(text.size()));
        }
        for (size_t i = 0; i < texts.size(); ++i)
            pointers.push_back(values[static_cast<int>(i)].isNull() ? nullptr : texts[i].constData());
    }
    int count() const { return static_cast<int>(texts.size()); }
};

QMetaType metaTypeOf(Oid type)
{
    switch (type) {
    case 16: return QMetaType(QMetaType::Bool);
    case 20: return QMetaType(QMetaType::LongLong);
    case 21: return QMetaType(QMetaType::Int); // as Qt's driver delivers it
    case 23: return QMetaType(QMetaType::Int);
    case 26: return QMetaType(QMetaType::UInt);
    case 700:
    case 701:
    case 1700: return QMetaType(QMetaType::Double);
    case 17: return QMetaType(QMetaType::QByteArray);
    case 1082: return QMetaType(QMetaType::QDate);
    case 1083: return QMetaType(QMetaType::QTime);
    case 1114:
    case 1184: return QMetaType(QMetaType::QDateTime);
    default: return QMetaType(QMetaType::QString);
    }
}

QVariant valueOf(const PGresult* r, int row, int column, QMetaType type)
{
    if (PQgetisnull(r, row, column))
        return QVariant(type);
    const char* raw = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (type.id()) {
    case QMetaType::Bool: return QVariant(raw[0] == 't');
    case QMetaType::LongLong: return QVariant(QByteArray(raw, length).toLongLong());
    case QMetaType::Int: return QVariant(QByteArray(raw, length).toInt());
    case QMetaType::UInt: return QVariant(QByteArray(raw, length).toUInt());
    case QMetaType::Double: return QVariant(QByteArray(raw, length).toDouble());
    case QMetaType::QByteArray: {
        size_t size = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(raw), &size);
        QByteArray out(reinterpret_cast<const char*>(bytes), static_cast<qsizetype>(size));
        PQfreemem(bytes);
        return QVariant(out);
    }
    case QMetaType::QDate: return QVariant(QDate::fromString(QString::fromLatin1(raw, length), Qt::ISODate));
    case QMetaType::QTime: return QVariant(QTime::fromString(QString::fromLatin1(raw, length).left(12), Qt::ISODateWithMs));
    case QMetaType::QDateTime: {
        // "yyyy-MM-dd HH:mm:ss[.ffffff][+hh[:mm]]": cut to the milliseconds a QDateTime
        // holds; a time with a zone becomes local time.
        const QString text = QString::fromLatin1(raw, length);
        int end = 19;
        if (end < text.size() && text.at(end) == QLatin1Char('.')) {
            ++end;
            while (end < text.size() && text.at(end).isDigit())
                ++end;
        }
        QString local = text.left(qMin(end, 23));
        local.replace(10, 1, QLatin1Char('T'));
        QDateTime dt = QDateTime::fromString(local, Qt::ISODateWithMs);
        const QString zone = text.mid(end);
        if (!zone.isEmpty() && (zone.at(0) == QLatin1Char('+') || zone.at(0) == QLatin1Char('-'))) {
            const QStringList parts = zone.mid(1).split(QLatin1Char(':'));
            int seconds = parts.value(0).toInt() * 3600 + parts.value(1).toInt() * 60 + parts.value(2).toInt();
            if (zone.at(0) == QLatin1Char('-'))
                seconds = -seconds;
            dt = QDateTime(dt.date(), dt.time(), Qt::OffsetFromUTC, seconds).toLocalTime();
        }
        return QVariant(dt);
    }
    default: return QVariant(QString::fromUtf8(raw, length));
    }
}

bool plainAscii(const char* text, int length)
{
    for (int i = 0; i < length; ++i)
        if (static_cast<unsigned char>(text[i]) >= 0x80)
            return false;
    return true;
}

// "yyyy-MM-dd HH:mm:ss.fff[fff]" without a zone, the common shape of a timestamp; false
// for every other shape, which valueOf reads.
bool plainTimestamp(const char* raw, int length, int& year, int& month, int& day, int& msecs)
{
    if (length < 23 || raw[4] != '-' || raw[7] != '-' || raw[10] != ' ' || raw[13] != ':' || raw[16] != ':'
        || raw[19] != '.')
        return false;
    auto digits = [&](int from, int count, int& out) {
        out = 0;
        for (int i = from; i < from + count; ++i) {
            if (raw[i] < '0' || raw[i] > '9')
                return false;
            out = out * 10 + (raw[i] - '0');
        }
        return true;
    };
    int h = 0, mi = 0, se = 0, ms = 0;
    if (!digits(0, 4, year) || !digits(5, 2, month) || !digits(8, 2, day) || !digits(11, 2, h) || !digits(14, 2, mi)
        || !digits(17, 2, se) || !digits(20, 3, ms))
        return false;
    for (int i = 23; i < length; ++i)
        if (raw[i] < '0' || raw[i] > '9')
            return false; // a zone or an era
    const QTime time(h, mi, se, ms);
    if (!time.isValid() || !QDate(year, month, day).isValid())
        return false;
    msecs = time.msecsSinceStartOfDay();
    return true;
}

// The whole text as a number of the type; false for anything else (NaN, Infinity, spaces).
template <typename Number>
bool wholeNumber(const char* raw, int length, Number& value)
{
    const auto [end, error] = std::from_chars(raw, raw + length, value);
    return error == std::errc() && end == raw + length;
}

// One cell of a text result into the row being built, converted once, and counted.
void addPgCell(RowStore& store, RowBudget& budget, const PGresult* r, int row, int column, QMetaType type)
{
    if (PQgetisnull(r, row, column)) {
        if (type.id() == QMetaType::QString)
            budget.countText(0);
        else
            budget.countValue();
        store.addNull();
        return;
    }
    const char* raw = PQgetvalue(r, row, column);
    const int length = PQgetlength(r, row, column);
    switch (type.id()) {
    case QMetaType::LongLong: {
        qint64 v = 0;
        if (!wholeNumber(raw, length, v))
            break;
        budget.countValue();
        store.addInteger(v);
        return;
    }
    case QMetaType::Int: {
        int v = 0;
        if (!wholeNumber(raw, length, v))
            break;
        budget.countValue();
        store.addInt32(v);
        return;
    }
    case QMetaType::Double: {
        double v = 0;
        if (!wholeNumber(raw, length, v))
            break; // NaN, Infinity: as QByteArray reads them
        budget.countValue();
        store.addDouble(v);
        return;
    }
    case QMetaType::QDateTime: {
        int year = 0, month = 0, day = 0, msecs = 0;
        if (!plainTimestamp(raw, length, year, month, day, msecs))
            break;
        budget.countValue();
        store.addLocalDateTime(year, month, day, msecs);
        return;
    }
    case QMetaType::QString:
        if (plainAscii(raw, length)) {
            budget.countText(length);
            store.addAscii(raw, length);
            return;
        }
        break;
    default: break;
    }
    QVariant v = valueOf(r, row, column, type);
    budget.count(v);
    store.addValue(std::move(v));
}

// What reading one statement's results came to; raise() throws what the caller sees.
struct ReadOutcome
{
    std::exception_ptr failure; // from the caller's handlers: a limit was reached
    QString error;
    bool cancelled = false;
    // The server refused a statement prepared earlier because a table it reads has
    // changed shape since ("cached plan must not change result type"); no row was read.
    bool planChanged = false;

    void raise(const StatementLimits& limits) const
    {
        if (failure)
            std::rethrow_exception(failure);
        if (cancelled)
            timedOut(limits);
        if (!error.isEmpty())
            throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), error);
    }
};

void cancelRunning(PGconn* conn)
{
    if (PGcancel* cancel = PQgetCancel(conn)) {
        char buffer[256];
        PQcancel(cancel, buffer, sizeof buffer);
        PQfreeCancel(cancel);
    }
}

// Reads the results of the statement being answered, handing every row to `onRow` as it
// arrives, so limits stop it without holding it whole; throws nothing, every result is
// consumed.
template <typename ColumnsFn, typename RowFn>
ReadOutcome readRows(PGconn* conn, ColumnsFn onColumns, RowFn onRow)
{
    ReadOutcome outcome;
    bool described = false;
    bool stopped = false;
    std::vector<QMetaType> types;
    while (PGresult* raw = PQgetResult(conn)) {
        Result r(raw);
        if (stopped)
            continue; // the rest is drained after a cancel
        const ExecStatusType status = PQresultStatus(raw);
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            try {
                if (!described) {
                    const int columns = PQnfields(raw);
                    types.resize(columns);
                    for (int c = 0; c < columns; ++c)
                        types[c] = metaTypeOf(PQftype(raw, c));
                    QSqlRecord record;
                    for (int c = 0; c < columns; ++c) {
                        QSqlField field(QString::fromUtf8(PQfname(raw, c)), types[c]);
                        const int modifier = PQfmod(raw, c);
                        if ((PQftype(raw, c) == 1043 || PQftype(raw, c) == 1042) && modifier > 4)
                            field.setLength(modifier - 4);
                        record.append(field);
                    }
                    described = true;
                    onColumns(record);
                }
                for (int row = 0; row < PQntuples(raw); ++row)
                    onRow(raw, row, types);
            } catch (...) {
                outcome.failure = std::current_exception();
                stopped = true;
                cancelRunning(conn);
            }
        } else if (status != PGRES_COMMAND_OK && outcome.error.isEmpty()) {
            outcome.error = errorText(conn, raw);
            outcome.cancelled = isCancelled(raw);
            const char* state = PQresultErrorField(raw, PG_DIAG_SQLSTATE);
            outcome.planChanged = !described && state && qstrcmp(state, "0A000") == 0;
        }
    }
    return outcome;
}

// Sends one statement through the extended protocol (which refuses a second one) and
// reads its rows.
template <typename ColumnsFn, typename RowFn>
void sendOne(PGconn* conn, const QString& sql, const PgValues& values, const StatementLimits& limits,
             ColumnsFn onColumns, RowFn onRow)
{
    const QByteArray text = sql.toUtf8();
    if (!PQsendQueryParams(conn, text.constData(), values.count(), nullptr, values.pointers.data(),
                           values.lengths.data(), values.formats.data(), 0))
        throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), errorText(conn, nullptr));
    PQsetSingleRowMode(conn);
    readRows(conn, onColumns, onRow).raise(limits);
}

// Reads the results of one of the program's own statements of a pipeline (a status, or
// a row it does not need); false, with the first error kept, unless it succeeded.
bool commandDone(PGconn* conn, QString& error)
{
    bool ok = false;
    while (PGresult* raw = PQgetResult(conn)) {
        Result r(raw);
        const ExecStatusType status = PQresultStatus(raw);
        ok = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!ok && status != PGRES_PIPELINE_ABORTED && error.isEmpty())
            error = errorText(conn, raw);
    }
    return ok;
}

// Reads up to the end of a pipeline and leaves pipeline mode; false when the
// connection could not be brought back to its ordinary mode.
bool endPipeline(PGconn* conn)
{
    for (int empty = 0; empty < 2;) {
        PGresult* raw = PQgetResult(conn);
        if (!raw) {
            ++empty;
            continue;
        }
        empty = 0;
        Result r(raw);
        if (PQresultStatus(raw) == PGRES_PIPELINE_SYNC)
            break;
    }
    return PQexitPipelineMode(conn) == 1;
}

// A statement prepared as prepareCheckedPostgres prepares it, its plan not looked at:
// only where a test has switched the plan check off.
void prepareUncheckedPostgres(PGconn* conn, const QByteArray& name, const QString& sql, bool nested)
{
    if (nested)
        runOwn(conn, "SAVEPOINT vgn_plan");
    Result made(PQprepare(conn, name.constData(), sql.toUtf8().constData(), 0, nullptr));
    const bool ok = PQresultStatus(made.get()) == PGRES_COMMAND_OK;
    const QString error = ok ? QString() : errorText(conn, made.get());
    if (nested)
        Result(PQexec(conn, ok ? "RELEASE SAVEPOINT vgn_plan"
                               : "ROLLBACK TO SAVEPOINT vgn_plan; RELEASE SAVEPOINT vgn_plan"));
    if (!ok)
        throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), error);
}

// --- SQLite -------------------------------------------------------------------------

int stopWhenLate(void* context)
{
    auto* watch = static_cast<SqliteClientWatch*>(context);
    if (watch->active && watch->deadline.hasExpired()) {
        watch->expired = true;
        return 1;
    }
    return 0;
}

bool refusedFunction(const char* name)
{
    if (!name)
        return false;
    for (const char* refused : {"load_extension", "fts3_tokenizer", "readfile", "writefile", "edit", "fts5"})
        if (qstricmp(name, refused) == 0)
            return true;
    return false;
}

// What a client's statement may do on SQLite, asked by SQLite as the statement is
// compiled: reading (and, for EjecutarSQL, changing rows of the module's tables); never
// attaching, pragmas, schema changes, transactions or the functions that reach outside
// the database.
// The program's own statements, compiled while no client statement is current, pass.
int allowClientAction(void* context, int action, const char* first, const char* second, const char*, const char*)
{
    const auto* watch = static_cast<const SqliteClientWatch*>(context);
    if (!watch->active || watch->authorizerDown)
        return SQLITE_OK;
    switch (action) {
    case SQLITE_SELECT:
    case SQLITE_READ:
    case SQLITE_RECURSIVE: return SQLITE_OK;
    case SQLITE_FUNCTION: return refusedFunction(second) ? SQLITE_DENY : SQLITE_OK;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE:
        return watch->writing && first && Schema::instance().table(QString::fromUtf8(first)) ? SQLITE_OK
                                                                                              : SQLITE_DENY;
    default: return SQLITE_DENY;
    }
}

// The program's own statements are not held to the client limits.
struct NoBudget
{
    void countValue() {}
    void countBytes(qsizetype) {}
    void countText(qsizetype) {}
    void endRow() {}
};

// One row of a stepped statement into the store, each cell as the driver would read it
// (64-bit integers, doubles, bytes, text) and counted the same way.
template <typename Budget>
void addSqliteRow(sqlite3_stmt* stmt, int columns, RowStore& store, Budget& budget)
{
    store.beginRow();
    for (int c = 0; c < columns; ++c) {
        switch (sqlite3_column_type(stmt, c)) {
        case SQLITE_INTEGER:
            budget.countValue();
            store.addInteger(sqlite3_column_int64(stmt, c));
            break;
        case SQLITE_FLOAT:
            budget.countValue();
            store.addDouble(sqlite3_column_double(stmt, c));
            break;
        case SQLITE_BLOB: {
            const void* bytes = sqlite3_column_blob(stmt, c);
            const int size = sqlite3_column_bytes(stmt, c);
            budget.countBytes(size);
            if (bytes)
                store.addBytes(QByteArrayView(static_cast<const char*>(bytes), size));
            else
                store.addValue(QVariant(QByteArray())); // an empty blob reads as a null byte array
            break;
        }
        case SQLITE_NULL:
            budget.countText(0); // the driver's null is a null text
            store.addNull();
            break;
        default: {
            // Plain ASCII is read as stored; other text through SQLite's own UTF-16, as
            // the driver reads it.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
            const int size = sqlite3_column_bytes(stmt, c);
            if (text && plainAscii(text, size)) {
                budget.countText(size);
                store.addAscii(text, size);
            } else {
                const auto* wide = static_cast<const char16_t*>(sqlite3_column_text16(stmt, c));
                const qsizetype units = sqlite3_column_bytes16(stmt, c) / 2;
                budget.countText(units);
                store.addText(QStringView(wide ? wide : u"", units));
            }
            break;
        }
        }
    }
    budget.endRow();
    store.endRow();
}

// Steps a bound statement to its end, its rows into the store the sink gives once the
// first step has described the columns; returns SQLite's code for how it ended
// (SQLITE_DONE: every row read). The statement is reset when it did not end.
template <typename Budget>
int readSqliteRows(SqliteStatement& statement, const ClientSink& sink, Budget& budget)
{
    sqlite3_stmt* stmt = statement.handle();
    int rc = sqlite3_step(stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        return rc;
    try {
        RowStore& store = sink.columns(statement.columns(rc == SQLITE_DONE));
        const int columns = sqlite3_column_count(stmt);
        while (rc == SQLITE_ROW) {
            addSqliteRow(stmt, columns, store, budget);
            rc = sqlite3_step(stmt);
        }
    } catch (...) {
        statement.reset(); // a stopped read would hold its snapshot open
        throw;
    }
    return rc;
}

QVariantList valuesByName(const ParsedStatement& parsed, const QVariantMap& params)
{
    QVariantList values;
    values.reserve(parsed.parameters.size());
    for (int i = 0; i < parsed.parameters.size(); ++i) {
        auto it = params.constFind(parsed.upperParameters[i]);
        if (it == params.constEnd())
            it = params.constFind(parsed.parameters[i]);
        values.append(it == params.constEnd() ? QVariant() : *it);
    }
    return values;
}

} // namespace

void installSqliteClientGuard(sqlite3* handle, SqliteClientWatch* watch)
{
    if (!handle)
        return;
    watch->active = false;
    watch->handle = handle;
    // Often enough that a run of calls each bounded by the length limit adds little.
    sqlite3_progress_handler(handle, 1000, stopWhenLate, watch);
    sqlite3_set_authorizer(handle, allowClientAction, watch);
}

#ifdef VGN_TEST_HOOKS
// A build without tests has no way to switch a wall off: the walls stay null, every one up.
void setClientWallsForTests(Database& db, const ClientWalls& walls)
{
    db.walls_ = std::make_unique<ClientWalls>(walls);
    db.forgetSqliteReads();
    db.clientWrites_.clear();
    for (const auto& entry : db.pgPrepared_)
        db.pgForgotten_.push_back(entry.second);
    db.pgPrepared_.clear();
}
#endif

bool Database::wallUp(bool ClientWalls::*wall) const
{
    return !walls_ || (*walls_).*wall;
}

void Database::queryClient(const QString& statement, const QVariantMap& params, const ClientSink& sink)
{
    const ParsedStatement parsed = wallUp(&ClientWalls::wordCheck)
                                       ? checkedClientRead(statement, params_.dialect)
                                       : parseParameters(statement, params_.dialect);
    ensureOpen();
    const QVariantList values = valuesByName(parsed, params);
    if (params_.dialect == Dialect::PostgreSQL)
        queryClientPostgres(parsed, values, sink);
    else
        queryClientSqlite(parsed, values, sink);
}

void Database::executeClient(const QString& statement, const QVariantList& values)
{
    const ParsedStatement parsed = wallUp(&ClientWalls::wordCheck)
                                       ? checkedClientChange(statement, params_.dialect)
                                       : parseParameters(statement, params_.dialect);
    ensureOpen();
    if (parsed.parameters.size() != values.size())
        throw ServerError(QStringLiteral("La sentencia espera %1 valores y recibió %2")
                              .arg(parsed.parameters.size())
                              .arg(values.size()));
    begin();
    auto rollbackOnFailure = qScopeGuard([this] { rollback(); });
    if (params_.dialect == Dialect::PostgreSQL)
        executeClientPostgres(parsed, values);
    else
        executeClientSqlite(parsed, values);
    rollbackOnFailure.dismiss();
    commit();
    // A setting the statement changed (set_config in an UPDATE) does not reach the
    // requests that follow.
    if (params_.dialect == Dialect::PostgreSQL) {
        executePlain(QStringLiteral("RESET ALL"));
        executePlain(QStringLiteral("SELECT pg_advisory_unlock_all()"));
        applySessionSettings();
    }
}

void Database::queryClientPostgres(const ParsedStatement& parsed, const QVariantList& values, const ClientSink& sink)
{
    PGconn* conn = postgresHandle(db_);
    if (!conn)
        throw ServerError(QStringLiteral("La conexión con la base de datos está cerrada"));
    // Inside a user action the statement runs in a read-only savepoint; otherwise in a
    // read-only transaction of its own. Either is rolled back afterwards, which also
    // undoes any setting the statement changed. All of it travels in one round trip, in
    // libpq's pipeline mode: after an error the server runs nothing more of a pipeline,
    // so the statement never runs unless the read-only rule and the time-out were set.
    const bool nested = depth_ > 0;
    if (pgClientRole_.isEmpty())
        throw ServerError(missingClientRole(pgLoginRole_));
    const QByteArray timeout = QByteArray("SET LOCAL statement_timeout = ").append(QByteArray::number(limits_.timeoutMs));
    // It runs as the client role, which reads the module's tables and can do nothing
    // else; a session lock it took outlives its transaction and is let go after it.
    const QByteArray role = "SET LOCAL ROLE " + pgClientRole_;
    const bool readOnly = wallUp(&ClientWalls::readOnlyTransaction);
    std::vector<QByteArray> opening;
    if (nested) {
        opening.push_back("SAVEPOINT vgn_client");
        if (readOnly)
            opening.push_back("SET LOCAL transaction_read_only = on");
    } else {
        opening.push_back(readOnly ? "BEGIN READ ONLY" : "BEGIN");
    }
    if (wallUp(&ClientWalls::clientRole))
        opening.push_back(role);
    opening.push_back(timeout);
    const std::vector<QByteArray> closing =
        nested ? std::vector<QByteArray>{"ROLLBACK TO SAVEPOINT vgn_client", "RELEASE SAVEPOINT vgn_client",
                                         kUnlockAll}
               : std::vector<QByteArray>{"ROLLBACK", kUnlockAll};
    // A statement seen before on this connection is prepared already, and its plan was
    // checked; a new one is prepared and checked first, in a round trip of its own.
    auto known = pgPrepared_.find(parsed.numberedSql);
    const bool fresh = known == pgPrepared_.end();
    if (fresh && pgPrepared_.size() >= kClientCacheSize) {
        for (const auto& entry : pgPrepared_)
            pgForgotten_.push_back(entry.second);
        pgPrepared_.clear();
    }
    const QByteArray name =
        fresh ? QByteArray("vgn_client_") + QByteArray::number(++pgPreparedCount_) : known->second;
    if (fresh) {
        if (wallUp(&ClientWalls::planCheck))
            prepareCheckedPostgres(conn, name, parsed.numberedSql, int(parsed.parameters.size()), nested,
                                   pgClientRole_, limits_.timeoutMs);
        else
            prepareUncheckedPostgres(conn, name, parsed.numberedSql, nested);
        pgPrepared_.emplace(parsed.numberedSql, name);
    }
    const PgValues bound(values);
    // The opening and closing statements are prepared on the server once as well (each
    // one parsed per request cost the server about a third of their time); one not
    // prepared yet is prepared in the pipeline, ahead of its run.
    if (pgFixed_.size() >= kFixedCacheSize) {
        for (const auto& entry : pgFixed_)
            pgForgotten_.push_back(entry.second);
        pgFixed_.clear();
    }
    struct FixedStep
    {
        QByteArray text;
        QByteArray name;
        bool fresh = false;
    };
    auto fixedStep = [&](const QByteArray& text) {
        auto it = pgFixed_.find(text);
        if (it != pgFixed_.end())
            return FixedStep{text, it->second, false};
        return FixedStep{text, QByteArray("vgn_fixed_") + QByteArray::number(++pgPreparedCount_), true};
    };
    std::vector<FixedStep> openingSteps, closingSteps;
    for (const QByteArray& text : opening)
        openingSteps.push_back(fixedStep(text));
    for (const QByteArray& text : closing)
        closingSteps.push_back(fixedStep(text));
    auto sendFixed = [&](const FixedStep& step) {
        return (!step.fresh || PQsendPrepare(conn, step.name.constData(), step.text.constData(), 0, nullptr) == 1)
               && PQsendQueryPrepared(conn, step.name.constData(), 0, nullptr, nullptr, nullptr, 0) == 1;
    };
    // Reads the results a step sent; false, with the first error kept, unless it ran.
    auto fixedDone = [&](const FixedStep& step, QString& error) {
        if (step.fresh) {
            if (!commandDone(conn, error)) {
                commandDone(conn, error);
                return false;
            }
            pgFixed_.emplace(step.text, step.name);
        }
        return commandDone(conn, error);
    };
    // What the driver left unread of the program's own last statement is dropped first,
    // as libpq does before any statement outside a pipeline.
    while (PGresult* rest = PQgetResult(conn))
        PQclear(rest);
    if (!PQenterPipelineMode(conn))
        throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), errorText(conn, nullptr));
    bool sent = true;
    for (const FixedStep& step : openingSteps)
        sent = sent && sendFixed(step);
    sent = sent && PQsendQueryPrepared(conn, name.constData(), bound.count(), bound.pointers.data(),
                                       bound.lengths.data(), bound.formats.data(), 0) == 1;
    for (const FixedStep& step : closingSteps)
        sent = sent && sendFixed(step);
    const QString sendError = sent ? QString() : errorText(conn, nullptr);
    bool synced = PQpipelineSync(conn) == 1;

    QString openError;
    bool opened = sent && synced;
    ReadOutcome outcome;
    bool closed = false;
    if (opened) {
        for (const FixedStep& step : openingSteps)
            opened = fixedDone(step, openError) && opened;
        if (opened) {
            PQsetSingleRowMode(conn);
            RowBudget budget(limits_);
            RowStore* store = nullptr;
            outcome = readRows(
                conn, [&](const QSqlRecord& record) { store = &sink.columns(record); },
                [&](const PGresult* r, int row, const std::vector<QMetaType>& types) {
                    store->beginRow();
                    for (int c = 0; c < static_cast<int>(types.size()); ++c)
                        addPgCell(*store, budget, r, row, c, types[c]);
                    budget.endRow();
                    store->endRow();
                });
        } else {
            commandDone(conn, openError);
        }
        closed = true;
        for (const FixedStep& step : closingSteps)
            closed = fixedDone(step, openError) && closed;
    }
    if (!synced || !endPipeline(conn)) {
        // The connection is in no state to go on: opened again for the next request.
        const QString detail = sendError.isEmpty() ? errorText(conn, nullptr) : sendError;
        if (depth_ > 0)
            doomed_ = true;
        else
            close();
        throw ServerError(QStringLiteral("La conexión con la base de datos se perdió"), detail);
    }
    if (!closed) {
        // Stopped before its rollback (an error, a cancel): undone now.
        Result r(PQexec(conn, nested ? "ROLLBACK TO SAVEPOINT vgn_client; RELEASE SAVEPOINT vgn_client; "
                                       "SELECT pg_advisory_unlock_all()"
                                     : "ROLLBACK; SELECT pg_advisory_unlock_all()"));
    }
    if (!sent)
        throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), sendError);
    if (!opened || !outcome.error.isEmpty() || outcome.failure || outcome.cancelled)
        forgetPreparedPostgres(parsed.numberedSql); // prepared again the next time
    freeForgottenPostgres(conn);
    if (!opened)
        throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), openError);
    if (outcome.planChanged && !fresh && !outcome.failure) {
        // Prepared before a table changed: prepared afresh once, as a new text would be.
        queryClientPostgres(parsed, values, sink);
        return;
    }
    outcome.raise(limits_);
}

void Database::executeClientPostgres(const ParsedStatement& parsed, const QVariantList& values)
{
    PGconn* conn = postgresHandle(db_);
    if (!conn)
        throw ServerError(QStringLiteral("La conexión con la base de datos está cerrada"));
    if (pgClientRole_.isEmpty())
        throw ServerError(missingClientRole(pgLoginRole_));
    // Its plan is held to the functions a read may call, as a read's is (inside the
    // action's transaction, in a savepoint of its own).
    if (wallUp(&ClientWalls::planCheck)) {
        const QByteArray checked = "vgn_change_" + QByteArray::number(++pgPreparedCount_);
        prepareCheckedPostgres(conn, checked, parsed.numberedSql, int(parsed.parameters.size()), true,
                               pgClientRole_, limits_.timeoutMs);
        Result(PQexec(conn, ("DEALLOCATE " + checked).constData()));
    }
    auto fail = qScopeGuard([this] { doomed_ = true; });
    // As the client role, which may change the module's rows and nothing else.
    const bool asClient = wallUp(&ClientWalls::clientRole);
    if (asClient)
        runOwn(conn, ("SET LOCAL ROLE " + pgClientRole_).constData());
    runOwn(conn, QByteArray("SET LOCAL statement_timeout = ").append(QByteArray::number(limits_.timeoutMs)).constData());
    RowBudget budget(limits_);
    sendOne(conn, parsed.numberedSql, PgValues(values), limits_, [](const QSqlRecord&) {},
            [&](const PGresult* r, int row, const std::vector<QMetaType>& types) {
                for (int c = 0; c < static_cast<int>(types.size()); ++c)
                    budget.count(valueOf(r, row, c, types[c]));
                budget.endRow();
            });
    runOwn(conn, "SET LOCAL statement_timeout TO DEFAULT");
    if (asClient)
        runOwn(conn, "RESET ROLE");
    fail.dismiss();
    // A change may have freed the session's prepared statements (DEALLOCATE): the reads
    // are prepared again.
    for (const auto& entry : pgPrepared_)
        pgForgotten_.push_back(entry.second);
    pgPrepared_.clear();
    for (const auto& entry : pgFixed_)
        pgForgotten_.push_back(entry.second);
    pgFixed_.clear();
}

void Database::forgetPreparedPostgres(const QString& sql)
{
    auto it = pgPrepared_.find(sql);
    if (it == pgPrepared_.end())
        return;
    pgForgotten_.push_back(std::move(it->second));
    pgPrepared_.erase(it);
}

// Outside a failed transaction only; a name the server no longer knows is passed over.
void Database::freeForgottenPostgres(PGconn* conn)
{
    for (const QByteArray& name : pgForgotten_)
        Result r(PQexec(conn, QByteArray("DEALLOCATE ").append(name).constData()));
    pgForgotten_.clear();
}

QSqlQuery* Database::preparedClientQuery(ClientQueries& cache, const QString& sql, QSqlError& error)
{
    // A statement compiled under the client rules stays checked: SQLite asks the
    // authorizer when compiling, also when it compiles a statement again after a schema
    // change, and that happens while the statement runs as the client's.
    auto it = cache.find(sql);
    if (it != cache.end())
        return it->second.get();
    if (cache.size() >= kClientCacheSize)
        cache.clear();
    auto query = std::make_unique<QSqlQuery>(db_);
    query->setForwardOnly(true);
    if (!query->prepare(sql)) {
        error = query->lastError();
        return nullptr;
    }
    return cache.emplace(sql, std::move(query)).first->second.get();
}

void Database::readOwnRows(QSqlQuery& query, RowStore& store)
{
    const int columns = query.record().count();
    if (!query.next()) {
        if (query.lastError().isValid())
            fail(QStringLiteral("La base de datos rechazó la sentencia"), query.lastError());
        return;
    }
    // On SQLite the rows after the first, which the driver holds, are read straight from
    // the statement, as a client's read is.
    sqlite3_stmt* stmt = sqliteStatement(query);
    if (stmt && sqlite3_data_count(stmt) == columns) {
        NoBudget unlimited;
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW) {
            addSqliteRow(stmt, columns, store, unlimited);
            rc = sqlite3_step(stmt);
        }
        if (rc != SQLITE_DONE) {
            const QString detail = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)));
            query.finish();
            if (depth_ > 0)
                doomed_ = true;
            throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), detail);
        }
        return;
    }
    do {
        store.beginRow();
        for (int c = 0; c < columns; ++c)
            store.addValue(query.value(c));
        store.endRow();
    } while (query.next());
    if (query.lastError().isValid())
        fail(QStringLiteral("La base de datos rechazó la sentencia"), query.lastError());
}

SqliteStatement* Database::keptSqliteRead(SqliteReads& cache, int capacity, const QString& sql, QString& error)
{
    auto it = cache.find(sql);
    if (it != cache.end())
        return it->second.get();
    if (static_cast<int>(cache.size()) >= capacity)
        cache.clear();
    std::unique_ptr<SqliteStatement> statement = SqliteStatement::prepare(sqliteHandle(db_), sql, error);
    if (!statement)
        return nullptr;
    return cache.emplace(sql, std::move(statement)).first->second.get();
}

void Database::forgetSqliteReads()
{
    sqliteClientReads_.clear();
    sqliteOwnReads_.clear();
}

void Database::queryClientSqlite(const ParsedStatement& parsed, const QVariantList& values, const ClientSink& sink)
{
    sqlite3* handle = sqliteHandle(db_);
    if (!handle || !sqliteWatch_)
        throw ServerError(QStringLiteral("La conexión con la base de datos está cerrada"));
    // A read runs with query_only set as well, a second wall behind the authorizer. It is
    // left on afterwards: switching it expires every prepared statement of the connection.
    setSqliteQueryOnly(handle, *sqliteWatch_, wallUp(&ClientWalls::queryOnly));
    sqliteWatch_->authorizerDown = !wallUp(&ClientWalls::authorizer);
    SqliteClientScope scope(*sqliteWatch_, limits_, false);
    auto refuse = [&](const QString& detail) {
        if (scope.expired())
            timedOut(limits_);
        if (sqlite3_errcode(handle) == SQLITE_TOOBIG)
            throw ServerError(QStringLiteral("La consulta calcula un valor de más de %1 bytes (límite "
                                             "VGN_MAX_VALUE_BYTES)")
                                  .arg(limits_.maxValueBytes),
                              detail);
        throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), detail);
    };
    // Compiled under the client rules, and so are its compiles again after a schema
    // change: SQLite asks the authorizer then too, inside a step of the client's.
    QString error;
    SqliteStatement* statement = keptSqliteRead(sqliteClientReads_, kClientCacheSize, parsed.sql, error);
    if (!statement)
        refuse(error);
    try {
        if (!statement->bind(values, error))
            refuse(error);
        RowBudget budget(limits_);
        if (readSqliteRows(*statement, sink, budget) != SQLITE_DONE)
            refuse(QString::fromUtf8(sqlite3_errmsg(handle)));
    } catch (...) {
        // Not kept after a failure.
        sqliteClientReads_.erase(parsed.sql);
        throw;
    }
    statement->reset();
}

void Database::readOwn(const QString& text, const QVariantMap& params, const ClientSink& sink)
{
    if (params_.dialect != Dialect::SQLite) {
        for (int attempt = 0;; ++attempt) {
            QSqlQuery& query = bindByName(statement(text), params);
            if (!query.exec()) {
                // Prepared before a table it reads changed shape ("cached plan must not
                // change result type"): prepared once more. Not inside a transaction,
                // which the server has given up on by then.
                if (attempt == 0 && depth_ == 0 && query.lastError().nativeErrorCode() == QLatin1String("0A000")) {
                    statements_.erase(text);
                    continue;
                }
                failAndForget(text, query);
            }
            RowStore& store = sink.columns(query.record());
            readOwnRows(query, store);
            query.finish();
            return;
        }
    }
    ensureOpen();
    sqlite3* handle = sqliteHandle(db_);
    if (!handle)
        throw ServerError(QStringLiteral("La conexión con la base de datos está cerrada"));
    auto it = sqliteOwnReads_.find(text);
    if (it == sqliteOwnReads_.end()) {
        OwnSqliteRead read;
        read.parsed = parseParameters(text);
        QString error;
        read.statement = SqliteStatement::prepare(handle, read.parsed.sql, error);
        if (!read.statement) {
            if (depth_ > 0)
                doomed_ = true;
            throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), error);
        }
        if (static_cast<int>(sqliteOwnReads_.size()) >= kStatementCacheSize)
            sqliteOwnReads_.clear();
        it = sqliteOwnReads_.emplace(text, std::move(read)).first;
    }
    SqliteStatement& statement = *it->second.statement;
    const QVariantList values = valuesByName(it->second.parsed, params);
    auto refuse = [&](const QString& detail) {
        sqliteOwnReads_.erase(text);
        if (depth_ > 0)
            doomed_ = true;
        throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"), detail);
    };
    QString error;
    if (!statement.bind(values, error))
        refuse(error);
    // The program's own statements never set query_only themselves; one that writes runs
    // with it off.
    if (sqliteWatch_->queryOnly && !sqlite3_stmt_readonly(statement.handle()))
        setSqliteQueryOnly(handle, *sqliteWatch_, false);
    NoBudget unlimited;
    if (readSqliteRows(statement, sink, unlimited) != SQLITE_DONE)
        refuse(QString::fromUtf8(sqlite3_errmsg(handle)));
    statement.reset();
}

void Database::executeClientSqlite(const ParsedStatement& parsed, const QVariantList& values)
{
    if (!sqliteHandle(db_) || !sqliteWatch_)
        throw ServerError(QStringLiteral("La conexión con la base de datos está cerrada"));
    if (parsed.sql.contains(QLatin1Char('*')))
        dropStatementsIfSchemaMoved(); // a change can return rows too
    setSqliteQueryOnly(sqliteHandle(db_), *sqliteWatch_, false);
    sqliteWatch_->authorizerDown = !wallUp(&ClientWalls::authorizer);
    SqliteClientScope scope(*sqliteWatch_, limits_, true);
    auto failure = [&](const QSqlError& error) {
        doomed_ = true;
        if (scope.expired())
            timedOut(limits_);
        throw ServerError(QStringLiteral("La base de datos rechazó la sentencia"),
                          error.databaseText().trimmed().isEmpty() ? error.text() : error.databaseText());
    };
    QSqlError prepareError;
    QSqlQuery* query = preparedClientQuery(clientWrites_, parsed.sql, prepareError);
    if (!query)
        failure(prepareError);
    try {
        for (int i = 0; i < values.size(); ++i)
            query->bindValue(i, values[i]);
        if (!query->exec())
            failure(query->lastError());
    } catch (...) {
        query->finish();
        clientWrites_.erase(parsed.sql);
        throw;
    }
    query->finish();
}

} // namespace vgn::server
