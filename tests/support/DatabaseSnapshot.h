// Everything a statement could have changed in a database, as text to compare: a digest
// and row count per table of the schema, and the database's own catalogue (PostgreSQL:
// roles, functions, tables, large objects; SQLite: the schema and the journal mode).
#pragma once

#include "server/ConnectionParams.h"

#include <QStringList>

namespace vgn::testing {

QStringList databaseSnapshot(const server::ConnectionParams& params);

} // namespace vgn::testing
