// The one schema of every table the module reads or writes, written once and turned
// into DDL for SQLite and PostgreSQL. Column types, sizes, required flags, keys and an
// index for every lookup path the module uses.
#pragma once

#include "server/ColumnType.h"
#include "server/ConnectionParams.h"

#include <QHash>
#include <QList>
#include <QStringList>

namespace vgn::server {

struct ColumnDef
{
    QString name;
    ColumnType type;
    int size = 0; // characters, for String and FixedChar
    bool required = false;
};

struct IndexDef
{
    QString name;
    QStringList columns;
};

struct TableDef
{
    QString name;
    QList<ColumnDef> columns;
    QStringList primaryKey;
    QList<IndexDef> indexes;

    const ColumnDef* column(const QString& name) const;
};

class Schema
{
public:
    static const Schema& instance();

    const QList<TableDef>& tables() const { return tables_; }
    const TableDef* table(const QString& name) const;
    // The definition of a column name wherever it first stands in the schema; the module's
    // column names mean the same thing in every table.
    const ColumnDef* anyColumn(const QString& name) const;

    QStringList createStatements(Dialect dialect) const;
    static QString sqlType(const ColumnDef& column, Dialect dialect);

private:
    Schema();
    QList<TableDef> tables_;
    QHash<QString, int> byName_;
    QHash<QString, ColumnDef> columnsByName_;
};

} // namespace vgn::server
