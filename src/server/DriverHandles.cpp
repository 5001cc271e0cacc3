/*
 * Takes the native connection or statement pointer out of the QVariant in which Qt's drivers hand
 * it over, giving null when there is none of the wanted kind. The pointers remain Qt's: callers
 * must not close or finalize them.
 */
#include "server/DriverHandles.h"

#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>
#include <QVariant>

namespace vgn::server {

namespace {
template <typename T>
T* handleOf(const QSqlDatabase& db, const char* typeName)
{
    if (!db.isValid() || !db.isOpen() || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), typeName) != 0)
        return nullptr;
    // The variant holds the pointer itself, so its data is a pointer to that pointer; the type
    // name check above makes the cast valid.
    return *static_cast<T* const*>(handle.constData());
}
} // namespace

sqlite3* sqliteHandle(const QSqlDatabase& db) { return handleOf<sqlite3>(db, "sqlite3*"); }
pg_conn* postgresHandle(const QSqlDatabase& db) { return handleOf<pg_conn>(db, "pg_conn*"); }

sqlite3_stmt* sqliteStatement(const QSqlQuery& query)
{
    const QSqlResult* result = query.result();
    if (!result)
        return nullptr;
    const QVariant handle = result->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3_stmt*") != 0)
        return nullptr;
    return *static_cast<sqlite3_stmt* const*>(handle.constData());
}

} // namespace vgn::server
