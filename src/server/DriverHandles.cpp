#include "server/DriverHandles.h"

#include <QSqlDriver>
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
    return *static_cast<T* const*>(handle.constData());
}
} // namespace

sqlite3* sqliteHandle(const QSqlDatabase& db) { return handleOf<sqlite3>(db, "sqlite3*"); }
pg_conn* postgresHandle(const QSqlDatabase& db) { return handleOf<pg_conn>(db, "pg_conn*"); }

} // namespace vgn::server
