// What a provider delivers for one open: the columns with their metadata and the rows,
// held compactly, read as values in column order. Null values are null variants; an
// empty text is a value.
#pragma once

#include "server/ColumnType.h"
#include "server/RowStore.h"

#include <QList>
#include <QString>

namespace vgn::server {

struct ColumnInfo
{
    QString name;
    ColumnType type = ColumnType::String;
    int size = 0;
    bool required = false;
    bool readOnly = false; // delivered by the provider, never written back
    bool key = false;      // one of the columns that find the row for updates
};

struct ResultSet
{
    QList<ColumnInfo> columns;
    RowStore rows;

    int columnIndex(const QString& name) const
    {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
};

} // namespace vgn::server
