/*
 * Reads rows for a client and writes its changes back, both as one provider definition says. open
 * settles the statement and its parameters and has the database fill a row store that startFilling
 * sets up, with columns from describe or from the cache; settleTypes corrects the column types
 * afterwards. apply turns a change into an INSERT, UPDATE or DELETE, the last two matching the row
 * by key and by values as read. It begins no transaction itself, so after a throw the earlier
 * changes are the caller's to roll back.
 */
#include "server/Provider.h"

#include "server/Schema.h"
#include "server/ServerError.h"
#include "server/SqlText.h"

#include <QDateTime>
#include <QSet>
#include <QSqlField>
#include <QSqlRecord>
#include <QVarLengthArray>

namespace vgn::server {

namespace {

// Position counts as well as name. Case is ignored because cached names are in upper case and a
// driver may report lower case.
bool sameColumns(const QList<ColumnInfo>& columns, const QSqlRecord& record)
{
    if (columns.size() != record.count())
        return false;
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(record.fieldName(i), Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

// Used for columns the schema does not know. Types not listed become String, which startFilling
// treats as still open.
ColumnType typeFromMeta(const QSqlField& field)
{
    switch (field.metaType().id()) {
    case QMetaType::Short:
    case QMetaType::UShort: return ColumnType::SmallInt;
    case QMetaType::Int:
    case QMetaType::UInt: return ColumnType::Integer;
    case QMetaType::LongLong:
    case QMetaType::ULongLong: return ColumnType::LargeInt;
    case QMetaType::Double:
    case QMetaType::Float: return ColumnType::Float;
    case QMetaType::QByteArray: return ColumnType::Blob;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: return ColumnType::DateTime;
    default: return ColumnType::String;
    }
}

// Trims again after each semicolon, so "SELECT 1 ; ;" ends as "SELECT 1". One in the middle stays.
QString stripTrailingSemicolon(QString s)
{
    s = s.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s = s.left(s.size() - 1).trimmed();
    return s;
}

// The row is found only as it was read: by its audit time where the table keeps one,
// and by the values it was read with of the columns a change writes (a delete: of all
// its columns but blobs). A row another user changed or
// deleted in between is then not found, and the change is refused instead of lost.
void addUnchangedConditions(Dialect dialect, const TableDef& table, const QStringList& keys, const RowChange& change,
                            QStringList& where, QVariantList& values)
{
    static const QString audit = QStringLiteral("ACT_HORA");
    const bool hasAudit = table.column(audit) != nullptr && change.originalValues.contains(audit);
    QStringList columns;
    if (hasAudit)
        columns << audit;
    // A modification compares only the columns it brings. Without an audit time, two users can
    // therefore change different columns of the same row.
    if (change.kind == RowChange::Kind::Modify) {
        for (auto it = change.newValues.constBegin(); it != change.newValues.constEnd(); ++it)
            columns << it.key();
    } else {
        for (auto it = change.originalValues.constBegin(); it != change.originalValues.constEnd(); ++it)
            columns << it.key();
    }
    QSet<QString> seen;
    for (const QString& name : columns) {
        const ColumnDef* column = table.column(name);
        // apply has already added the key conditions. `seen` drops repeats, such as an audit
        // column that is also among the new values.
        if (!column || column->type == ColumnType::Blob || keys.contains(column->name, Qt::CaseInsensitive)
            || seen.contains(column->name))
            continue;
        auto original = change.originalValues.constFind(column->name);
        // requireOriginalValues has ruled this out for columns that will be written; the ones
        // skipped here are those apply drops, such as read-only ones.
        if (original == change.originalValues.constEnd())
            continue;
        seen.insert(column->name);
        // Date-times are compared as instants to the millisecond a client holds (SQLite
        // keeps them as text, which may be spelled either way).
        const bool dateTime = column->type == ColumnType::DateTime;
        // A plain = is never true for NULL, so a row read with a NULL would not be found again. IS
        // NOT DISTINCT FROM, and IS in SQLite, take two NULLs as equal.
        if (dialect == Dialect::PostgreSQL)
            where << QStringLiteral("%1 IS NOT DISTINCT FROM :O_%2")
                         .arg(dateTime ? QStringLiteral("date_trunc('milliseconds', %1)").arg(column->name)
                                       : column->name,
                              column->name);
        else if (dateTime)
            where << QStringLiteral("julianday(%1) IS julianday(:O_%1)").arg(column->name);
        else
            where << QStringLiteral("%1 IS :O_%1").arg(column->name);
        values << *original;
    }
}

// A change or deletion is applied only as a change of the row as it was read: one that
// carries no values it was read with (or none for a column it writes) would overwrite
// another user's work unseen, so it is refused, whoever sends it.
// `written`: the columns the change writes.
void requireOriginalValues(const TableDef& table, const QStringList& keys, const RowChange& change,
                           const QStringList& written)
{
    // A deletion passes no written columns, so this is its only test: at least one value as read
    // must have come.
    bool missing = change.originalValues.isEmpty();
    for (const QString& name : written) {
        // Names in `written` must belong to the table, as the pointer is used without a null test;
        // apply takes them from the table itself. Blobs and keys are excused because
        // addUnchangedConditions does not compare them. If A and B are written and only A's old
        // value came, the change is refused.
        const ColumnDef* column = table.column(name);
        missing = missing
                  || (column->type != ColumnType::Blob && !keys.contains(column->name, Qt::CaseInsensitive)
                      && !change.originalValues.contains(column->name));
    }
    if (missing)
        throw ServerError(QStringLiteral("El cambio en %1 no trae los valores con que se leyó el registro y no se "
                                         "aplicó")
                              .arg(table.name));
}

} // namespace

Provider::Provider(ProviderDef def) : def_(std::move(def)) {}

QStringList Provider::keyColumns() const
{
    if (!def_.keyColumns.isEmpty())
        return def_.keyColumns;
    if (const TableDef* t = Schema::instance().table(def_.table))
        return t->primaryKey;
    return {};
}

ResultSet Provider::open(Database& db, const QString& clientStatement, const QVariantMap& params,
                         int company) const
{
    QString statement = def_.statement;
    if (!clientStatement.trimmed().isEmpty()) {
        if (!def_.acceptsClientStatement)
            throw ServerError(QStringLiteral("El proveedor %1 no admite sentencias del cliente").arg(def_.name));
        statement = stripTrailingSemicolon(clientStatement);
    }
    if (statement.trimmed().isEmpty())
        throw ServerError(QStringLiteral("Sentencia SQL no definida para el proveedor %1").arg(def_.name));
    QVariantMap bound = params;
    // A negative company turns the filter off, while 0 still filters. The insert replaces a
    // parameter of the same name from the caller, so the company given here wins.
    const bool companyFilter = !def_.companyColumn.isEmpty() && company >= 0;
    if (companyFilter)
        bound.insert(QStringLiteral("VGN_EMPRESA_ACTUAL"), company);
    if (def_.wrap)
        statement = def_.wrap(statement, companyFilter);
    if (!clientStatement.trimmed().isEmpty()) {
        // The client's text runs under the database's own read-only guard.
        ResultSet result;
        // The callback sets up the result from the record's columns and returns its row store to
        // be filled. That reference points into the local `result`, which has to outlive the call.
        db.queryClient(statement, bound, {[&](const QSqlRecord& record) -> RowStore& {
                           result = startFilling(record, statement);
                           return result.rows;
                       }});
        settleTypes(result);
        return result;
    }
    ResultSet result;
    db.readOwn(statement, bound, {[&](const QSqlRecord& record) -> RowStore& {
                   result = startFilling(record, statement);
                   return result.rows;
               }});
    settleTypes(result);
    return result;
}

QList<ColumnInfo> Provider::describe(const QSqlRecord& record) const
{
    QList<ColumnInfo> columns;
    const TableDef* table = Schema::instance().table(def_.table);
    const QStringList keys = keyColumns();
    const int n = record.count();
    columns.reserve(n);
    for (int i = 0; i < n; ++i) {
        const QSqlField field = record.field(i);
        ColumnInfo info;
        info.name = field.name().toUpper();
        // The provider's own table is asked first. A column known only elsewhere in the schema, as
        // from a join, takes its type and size there but is read-only, not required and no key.
        const ColumnDef* def = table ? table->column(info.name) : nullptr;
        const bool inTable = def != nullptr;
        if (!def)
            def = Schema::instance().anyColumn(info.name);
        if (def) {
            info.type = def->type;
            info.size = def->size;
            info.required = def->required && inTable;
        } else {
            info.type = typeFromMeta(field);
            info.size = field.length() > 0 ? field.length() : 0;
        }
        info.readOnly = !inTable || def_.readOnlyColumns.contains(info.name, Qt::CaseInsensitive);
        info.key = inTable && keys.contains(info.name, Qt::CaseInsensitive);
        columns.append(info);
    }
    return columns;
}

ResultSet Provider::startFilling(const QSqlRecord& record, const QString& statement) const
{
    ResultSet result;
    // The columns of a statement are described once and kept while the statement keeps
    // delivering the same columns (a table can change under it: `SELECT *`).
    auto cached = columnCache_.constFind(statement);
    if (cached != columnCache_.constEnd() && !sameColumns(*cached, record)) {
        columnCache_.erase(cached);
        cached = columnCache_.constEnd();
    }
    if (cached == columnCache_.constEnd()) {
        // Client texts can vary without end, so the cache is emptied at 256 entries; the price is
        // describing columns again.
        if (columnCache_.size() >= 256)
            columnCache_.clear();
        cached = columnCache_.insert(statement, describe(record));
    }
    // A copy: settleTypes changes the types of this result only, and the next run of the statement
    // starts again from the cached ones.
    result.columns = *cached;
    const int n = result.columns.size();
    // Columns the schema does not know take their type from the first value the driver
    // delivers (SQLite reports none for computed columns).
    std::vector<ColumnType> types(static_cast<size_t>(n));
    std::vector<bool> guessed(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        types[i] = cached->at(i).type;
        guessed[i] = cached->at(i).type == ColumnType::String
                     && Schema::instance().anyColumn(result.columns[i].name) == nullptr;
    }
    result.rows = RowStore(std::move(types), std::move(guessed));
    return result;
}

// Call it after the rows are read, as their values decide the open types. A result that was never
// set up has no columns and stays as it is.
void Provider::settleTypes(ResultSet& result)
{
    for (int i = 0; i < result.columns.size() && i < result.rows.columnCount(); ++i)
        result.columns[i].type = result.rows.columnType(i);
}

// Owned tables must name their key columns as the main table does: keys A and B give WHERE A =
// :K_A AND B = :K_B. The row count is not checked, since having no owned rows is normal.
void Provider::deleteOwnedRows(Database& db, const QStringList& keys, const RowChange& change) const
{
    for (const QString& owned : def_.ownedTables) {
        const TableDef* table = Schema::instance().table(owned);
        if (!table)
            throw ServerError(QStringLiteral("El proveedor %1 nombra una tabla desconocida: %2").arg(def_.name, owned));
        QStringList where;
        QVariantList values;
        for (const QString& k : keys) {
            where << QStringLiteral("%1 = :K_%1").arg(k);
            values << change.keyValues.value(k);
        }
        db.executePositional(
            QStringLiteral("DELETE FROM %1 WHERE %2").arg(table->name, where.join(QStringLiteral(" AND "))), values);
    }
}

void Provider::apply(Database& db, const QList<RowChange>& changes) const
{
    const TableDef* table = Schema::instance().table(def_.table);
    if (!table)
        throw ServerError(QStringLiteral("El proveedor %1 no admite cambios").arg(def_.name));
    const QStringList keys = keyColumns();
    // Null for a column that is read-only or not in the table; its value is dropped without an
    // error. The SQL below uses the schema's spelling of the name, not the client's text.
    auto writable = [&](const QString& column) -> const ColumnDef* {
        if (def_.readOnlyColumns.contains(column, Qt::CaseInsensitive))
            return nullptr;
        return table->column(column);
    };
    for (const RowChange& change : changes) {
        QStringList columns;
        QVariantList values;
        if (change.kind != RowChange::Kind::Delete) {
            for (auto it = change.newValues.constBegin(); it != change.newValues.constEnd(); ++it) {
                if (const ColumnDef* c = writable(it.key())) {
                    columns << c->name;
                    values << it.value();
                }
            }
        }
        // Has to come before any SQL of this change, so that a deletion refused here has not yet
        // touched the owned rows.
        if (change.kind != RowChange::Kind::Insert)
            requireOriginalValues(*table, keys, change, columns);
        QStringList where;
        QVariantList whereValues;
        if (change.kind != RowChange::Kind::Insert) {
            for (const QString& k : keys) {
                auto it = change.keyValues.constFind(k);
                // A comparison with NULL matches nothing, so without this test a missing key would
                // be reported as a row that no longer exists.
                if (it == change.keyValues.constEnd() || it->isNull())
                    throw ServerError(QStringLiteral("Falta el valor de la llave %1 para %2").arg(k, table->name));
                where << QStringLiteral("%1 = :K_%1").arg(k);
                whereValues << *it;
            }
            addUnchangedConditions(db.dialect(), *table, keys, change, where, whereValues);
        }
        QString sql;
        QVariantList bound;
        switch (change.kind) {
        case RowChange::Kind::Insert: {
            QStringList marks;
            for (const QString& c : columns)
                marks << QStringLiteral(":V_%1").arg(c);
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(table->name, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
            bound = values;
            break;
        }
        case RowChange::Kind::Modify: {
            // Goes on with the next change: with no writable column there is no UPDATE to run and
            // no row count to check.
            if (columns.isEmpty())
                continue;
            QStringList sets;
            for (const QString& c : columns)
                sets << QStringLiteral("%1 = :V_%1").arg(c);
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3")
                      .arg(table->name, sets.join(QStringLiteral(", ")), where.join(QStringLiteral(" AND ")));
            // SET stands before WHERE, so the new values go first. Changing QTY from 1 to 2 in row
            // ID 7 gives, on SQLite, SET QTY = :V_QTY WHERE ID = :K_ID AND QTY IS :O_QTY with 2,
            // 7, 1. The prefixes keep a column's parameters apart.
            bound = values + whereValues;
            break;
        }
        case RowChange::Kind::Delete:
            // Owned rows go first, so that foreign keys to the main row do not block its deletion.
            // If that row then proves changed, the throw below comes after they were deleted, and
            // only a rollback brings them back.
            deleteOwnedRows(db, keys, change);
            sql = QStringLiteral("DELETE FROM %1 WHERE %2").arg(table->name, where.join(QStringLiteral(" AND ")));
            bound = whereValues;
            break;
        }
        if (change.kind == RowChange::Kind::Insert) {
            // Only a key violation is caught, to be thrown again with the table and key values;
            // other errors pass through unchanged.
            try {
                db.executePositional(sql, bound);
            } catch (const KeyViolation& e) {
                QVariantMap keyValues;
                QStringList spelled;
                for (const QString& k : keys) {
                    keyValues.insert(k, change.newValues.value(k));
                    spelled << QStringLiteral("%1 = %2").arg(k, change.newValues.value(k).toString());
                }
                throw KeyViolation(QStringLiteral("Ya existe un registro de %1 con la llave %2")
                                       .arg(table->name, spelled.join(QStringLiteral(", "))),
                                   e.detail(), table->name, keyValues);
            }
            continue;
        }
        QSqlQuery& query = db.executePositional(sql, bound);
        // Both databases count the rows WHERE matched, even if the new values equal the old, so 0
        // means the row is gone or no longer as it was read.
        if (query.numRowsAffected() != 1)
            throw ServerError(
                QStringLiteral("El registro de %1 ya no existe o fue cambiado por otro usuario").arg(table->name));
    }
}

} // namespace vgn::server
