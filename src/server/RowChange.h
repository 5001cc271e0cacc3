// One posted or deleted row as a client sends it to a provider: the key columns'
// values as the row was read, the other values it was read with (so a change made by
// another user in between is noticed), and for inserts and changes the new values.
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
    QVariantMap originalValues; // Modify, Delete: the row's other values as read (no blobs)
};

} // namespace vgn::server
