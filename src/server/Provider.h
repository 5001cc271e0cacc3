// A named provider of the application server: the statement it runs (its own, or the
// client's where it accepts one), the table that posted and deleted rows reach, the
// key columns that find a row, and the columns it delivers read-only.
#pragma once

#include "server/Database.h"
#include "server/ResultSet.h"
#include "server/RowChange.h"

#include <QHash>
#include <functional>

namespace vgn::server {

struct ProviderDef
{
    QString name;
    QString table;           // empty: the provider delivers rows but accepts no changes
    QString statement;       // the provider's own statement; empty: the client must give one
    bool acceptsClientStatement = false; // a client's statement replaces the provider's
    QStringList keyColumns;  // empty: the table's primary key
    QStringList readOnlyColumns;
    QString companyColumn;   // rows are limited to the requesting company on this column
    // Builds the statement actually run around the chosen one (names delivered with rows).
    std::function<QString(const QString& statement, bool companyFilter)> wrap;
    // Tables whose rows belong to a row of `table` by its key columns: they go with the
    // row when it is deleted, in the same transaction, and are not left for a later row
    // of the same key to take as its own.
    QStringList ownedTables = {};
};

class Provider
{
public:
    explicit Provider(ProviderDef def);

    const QString& name() const { return def_.name; }
    const ProviderDef& definition() const { return def_; }

    // Runs the statement with the parameters. `clientStatement` empty means the provider's
    // own. `company` < 0 means no company context. Throws ServerError.
    ResultSet open(Database& db, const QString& clientStatement, const QVariantMap& params, int company) const;

    // Sends the changes to the table, in order. The caller holds the transaction.
    void apply(Database& db, const QList<RowChange>& changes) const;

private:
    QStringList keyColumns() const;
    // Deletes the rows of the owned tables that share the deleted row's key values.
    void deleteOwnedRows(Database& db, const QStringList& keys, const RowChange& change) const;
    QList<ColumnInfo> describe(const QSqlRecord& record) const;
    // A result ready to be filled: the columns of the statement and a store that brings
    // the rows to their types as they arrive.
    ResultSet startFilling(const QSqlRecord& record, const QString& statement) const;
    // The types the first values decided, from the store back to the columns.
    static void settleTypes(ResultSet& result);

    ProviderDef def_;
    mutable QHash<QString, QList<ColumnInfo>> columnCache_; // by statement text
};

} // namespace vgn::server
