/*
 * Compiles one SQL text, binds values to it and describes its result columns; stepping and reading
 * rows are left to the caller, through handle(). The working order is prepare, bind, a first step,
 * columns, then reset before the bound values go away. A successful prepare hands the sqlite3_stmt
 * to the object, whose destructor finalizes it. The column description is cached and rebuilt when
 * the recompile count, the column count, the emptiness of the result or the value kind of an
 * undeclared column differs.
 */
#include "server/SqliteStatement.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QSqlField>
#include <QUuid>

namespace vgn::server {

namespace {

// The driver's reading of a declared column type.
QMetaType::Type declaredType(const QString& declared)
{
    // The whole lower-cased name must match, except for numeric, which may carry a size:
    // NUMERIC(10,2) gives Double, while VARCHAR(20) and BIGINT fall through to QString.
    const QString name = declared.toLower();
    if (name == QLatin1String("integer") || name == QLatin1String("int"))
        return QMetaType::Int;
    if (name == QLatin1String("double") || name == QLatin1String("float") || name == QLatin1String("real")
        || name.startsWith(QLatin1String("numeric")))
        return QMetaType::Double;
    if (name == QLatin1String("blob"))
        return QMetaType::QByteArray;
    if (name == QLatin1String("boolean") || name == QLatin1String("bool"))
        return QMetaType::Bool;
    return QMetaType::QString;
}

// SQLITE_NULL and the -1 used for an empty result both reach the default, so such a column gets no
// type.
QMetaType::Type valueKindType(int kind)
{
    switch (kind) {
    case SQLITE_INTEGER: return QMetaType::Int;
    case SQLITE_FLOAT: return QMetaType::Double;
    case SQLITE_BLOB: return QMetaType::QByteArray;
    case SQLITE_TEXT: return QMetaType::QString;
    default: return QMetaType::UnknownType;
    }
}

QString text16(const void* text)
{
    return text ? QString(static_cast<const QChar*>(text)) : QString();
}

// What the driver binds as null: a null variant, a null text or byte array, an invalid
// date or time.
bool boundAsNull(const QVariant& v)
{
    if (v.isNull())
        return true;
    // QVariant::isNull does not ask the held value, so a variant holding QString() passes the test
    // above and is caught here.
    switch (v.typeId()) {
    case QMetaType::QString: return static_cast<const QString*>(v.constData())->isNull();
    case QMetaType::QByteArray: return static_cast<const QByteArray*>(v.constData())->isNull();
    case QMetaType::QDateTime: return !static_cast<const QDateTime*>(v.constData())->isValid();
    case QMetaType::QDate: return !static_cast<const QDate*>(v.constData())->isValid();
    case QMetaType::QTime: return !static_cast<const QTime*>(v.constData())->isValid();
    case QMetaType::QUuid: return static_cast<const QUuid*>(v.constData())->isNull();
    default: return false;
    }
}

// SQLITE_TRANSIENT makes SQLite copy the text before returning, which is needed because callers
// pass temporary strings. The length is in bytes: "abc" is 3 QChars, so 6.
int bindText(sqlite3_stmt* stmt, int at, const QString& text)
{
    return sqlite3_bind_text16(stmt, at, text.utf16(), static_cast<int>(text.size() * sizeof(QChar)),
                               SQLITE_TRANSIENT);
}

} // namespace

QSqlRecord describeSqliteColumns(sqlite3_stmt* stmt, bool empty)
{
    QSqlRecord record;
    const int count = sqlite3_column_count(stmt);
    for (int c = 0; c < count; ++c) {
        const QString name = text16(sqlite3_column_name16(stmt, c)).remove(QLatin1Char('"'));
        const QString table = text16(sqlite3_column_table_name16(stmt, c)).remove(QLatin1Char('"'));
        const QString declared = text16(sqlite3_column_decltype16(stmt, c));
        // Without a row there is no value whose kind could be asked.
        const int kind = empty ? -1 : sqlite3_column_type(stmt, c);
        // A declared type wins over the value: an INTEGER column is Int even when its first row
        // holds NULL, while count(*) has no declared type and takes Int from its value.
        QSqlField field(name, QMetaType(declared.isEmpty() ? valueKindType(kind) : declaredType(declared)), table);
        field.setSqlType(kind);
        record.append(field);
    }
    return record;
}

std::unique_ptr<SqliteStatement> SqliteStatement::prepare(sqlite3* handle, const QString& sql, QString& error)
{
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v3(handle, text.constData(), static_cast<int>(text.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) {
        error = QString::fromUtf8(sqlite3_errmsg(handle));
        sqlite3_finalize(stmt);
        return nullptr;
    }
    // The tail is what follows the first statement: "SELECT 1; " leaves a blank and passes, while
    // "SELECT 1; SELECT 2" leaves a second statement, so the compiled first one is finalized and
    // the text refused.
    if (tail && !QByteArrayView(tail, text.constData() + text.size() - tail).trimmed().isEmpty()) {
        error = QStringLiteral("Unable to execute multiple statements at a time");
        sqlite3_finalize(stmt);
        return nullptr;
    }
    if (!stmt) { // only blanks or comments
        // SQLite counts such text as a success, so its message can be "not an error", which says
        // nothing useful to the caller.
        error = QString::fromUtf8(sqlite3_errmsg(handle));
        if (error.isEmpty() || error == QLatin1String("not an error"))
            error = QStringLiteral("No query");
        return nullptr;
    }
    return std::unique_ptr<SqliteStatement>(new SqliteStatement(stmt));
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

void SqliteStatement::reset() { sqlite3_reset(stmt_); }

bool SqliteStatement::bind(const QVariantList& values, QString& error)
{
    // SQLite refuses to bind to a statement that was stepped and not reset. Reset keeps the old
    // bindings, but with the count check below a successful bind overwrites all of them.
    sqlite3_reset(stmt_);
    if (sqlite3_bind_parameter_count(stmt_) != values.size()) {
        error = QStringLiteral("Parameter count mismatch");
        return false;
    }
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        // SQLite numbers parameters from 1, so values[0] goes to parameter 1.
        const int at = i + 1;
        int rc = SQLITE_OK;
        if (boundAsNull(v)) {
            rc = sqlite3_bind_null(stmt_, at);
        } else {
            switch (v.typeId()) {
            case QMetaType::QByteArray: {
                const auto* bytes = static_cast<const QByteArray*>(v.constData());
                // SQLITE_STATIC makes no copy: SQLite reads the bytes held by the caller's list
                // while it steps. An empty array that is not null still has a valid pointer, so it
                // is bound as a zero-length blob and not as NULL.
                rc = sqlite3_bind_blob(stmt_, at, bytes->constData(), static_cast<int>(bytes->size()), SQLITE_STATIC);
                break;
            }
            case QMetaType::Int:
            case QMetaType::Bool: rc = sqlite3_bind_int(stmt_, at, v.toInt()); break;
            case QMetaType::Double: rc = sqlite3_bind_double(stmt_, at, v.toDouble()); break;
            case QMetaType::UInt:
            case QMetaType::LongLong: rc = sqlite3_bind_int64(stmt_, at, v.toLongLong()); break;
            case QMetaType::QDateTime: rc = bindText(stmt_, at, v.toDateTime().toString(Qt::ISODateWithMs)); break;
            case QMetaType::QTime: rc = bindText(stmt_, at, v.toTime().toString(u"hh:mm:ss.zzz")); break;
            case QMetaType::QString: {
                const auto* text = static_cast<const QString*>(v.constData());
                rc = sqlite3_bind_text16(stmt_, at, text->utf16(), static_cast<int>(text->size() * sizeof(QChar)),
                                         SQLITE_STATIC);
                break;
            }
            default: rc = bindText(stmt_, at, v.toString()); break;
            }
        }
        if (rc != SQLITE_OK) {
            error = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
            return false;
        }
    }
    return true;
}

bool SqliteStatement::describedAsNow(bool empty) const
{
    // The recompile counter is read without clearing it (the last argument is 0). When a schema
    // change makes a step compile again, it goes from 0 to 1, say, and the old description is
    // dropped even if the column count is the same.
    if (!described_ || describedEmpty_ != empty
        || describedCompiles_ != sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0)
        || columns_.count() != sqlite3_column_count(stmt_))
        return false;
    if (empty)
        return true;
    // Declared columns need no check here, as their type does not depend on the row. A computed
    // column that was NULL in the row described and is a float now must be described again.
    for (size_t i = 0; i < undeclared_.size(); ++i)
        if (sqlite3_column_type(stmt_, undeclared_[i]) != undeclaredKinds_[i])
            return false;
    return true;
}

// The reference points into the statement object, so a later call may change what it shows.
const QSqlRecord& SqliteStatement::columns(bool empty)
{
    if (describedAsNow(empty))
        return columns_;
    columns_ = describeSqliteColumns(stmt_, empty);
    described_ = true;
    describedEmpty_ = empty;
    describedCompiles_ = sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0);
    undeclared_.clear();
    undeclaredKinds_.clear();
    for (int c = 0; c < columns_.count(); ++c)
        if (!sqlite3_column_decltype(stmt_, c)) {
            undeclared_.push_back(c);
            // A kind is pushed even for an empty result, so both vectors keep the same length and
            // index i means the same column in each.
            undeclaredKinds_.push_back(empty ? -1 : sqlite3_column_type(stmt_, c));
        }
    return columns_;
}

} // namespace vgn::server
