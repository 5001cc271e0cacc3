// The write-ahead log and shared-memory files beside an SQLite database. A read-only
// connection to a database in WAL mode makes them when they are missing and cannot take them
// away when it closes (only a connection that may checkpoint does), so a command that only
// read would leave two files behind. A database another process writes is never opened
// immutable for this: that would read its pages without locks.
#pragma once

#include <QString>

namespace vgn::server {

// True when neither the -wal nor the -shm file of `database` exists.
bool sqliteLogFilesAbsent(const QString& database);

// Takes away the -wal and -shm files a read-only connection made, once it has closed: a short
// read-write connection that reads nothing and closes, which SQLite ends by checkpointing
// (an empty log writes nothing to the database) and removing both files, but only when no
// other connection has the database open; one that has keeps them, as it must. Does nothing
// when the files are not there or the database cannot be opened for writing (read-only media).
void removeSqliteLogFilesLeftByReading(const QString& database);

} // namespace vgn::server
