#include "server/SqliteLogFiles.h"

#include <QFile>

#include <sqlite3.h>

namespace vgn::server {

bool sqliteLogFilesAbsent(const QString& database)
{
    return !QFile::exists(database + QLatin1String("-wal")) && !QFile::exists(database + QLatin1String("-shm"));
}

void removeSqliteLogFilesLeftByReading(const QString& database)
{
    if (sqliteLogFilesAbsent(database))
        return;
    sqlite3* handle = nullptr;
    // No SQLITE_OPEN_CREATE: a database that has gone meanwhile is not made again.
    if (sqlite3_open_v2(QFile::encodeName(database).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_busy_timeout(handle, 2000);
        // The log is opened with the first read; closing then ends it as the last connection would.
        sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    sqlite3_close(handle);
}

} // namespace vgn::server
