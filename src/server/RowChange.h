// One posted or deleted row as a client sends it to a provider: the key columns'
// values as the row was read, and for inserts and changes the new column values.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace vgn::server {

struct RowChange
{
    enum class Kind { Insert, Modify, Delete };
    Kind kind = Kind::Modify;
    QVariantMap keyValues;  // old values of the key columns (Modify, Delete)
    QVariantMap newValues;  // Insert: every column sent; Modify: only the changed ones
};

} // namespace vgn::server
