// The native connections under Qt's SQL drivers, for what the drivers do not offer:
// one-statement execution on PostgreSQL, progress handlers and authorizers on SQLite.
#pragma once

#include <QSqlDatabase>

struct sqlite3;
struct sqlite3_stmt;
struct pg_conn;

class QSqlQuery;

namespace vgn::server {

// Null when the connection is not open or is of the other kind.
sqlite3* sqliteHandle(const QSqlDatabase& db);
pg_conn* postgresHandle(const QSqlDatabase& db);
// The statement a prepared SQLite query holds; null for any other query.
sqlite3_stmt* sqliteStatement(const QSqlQuery& query);

} // namespace vgn::server
