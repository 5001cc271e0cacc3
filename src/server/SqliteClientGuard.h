// The guard on a SQLite connection's client statements, installed once when the
// connection opens: an authorizer and a progress handler that consult the connection's
// current client statement. Setting an authorizer expires every prepared statement of
// the connection, so it is never switched on and off per request.
#pragma once

#include "server/StatementLimits.h"

#include <QDeadlineTimer>

struct sqlite3;

namespace vgn::server {

struct SqliteClientWatch
{
    bool active = false;  // off: the program's own statements, allowed as they are
    bool writing = false; // EjecutarSQL: changes allowed, the rest of the guard holds
    bool authorizerDown = false; // a test's switch (ClientWallsForTests.h): the authorizer allows all
    bool expired = false;
    QDeadlineTimer deadline;
    // PRAGMA query_only as last set on the connection. Client reads run with it on; it
    // stays on between them and is switched off only before a statement that writes, so
    // a run of reads costs no pragma at all.
    bool queryOnly = false;
    sqlite3* handle = nullptr; // the connection watched
};

// Sets the longest text or blob a value on the connection may have (unchanged when
// `bytes` < 0; SQLite keeps it below its own maximum); returns the limit it replaced.
int setSqliteLengthLimit(sqlite3* handle, qint64 bytes);

// Brings query_only on the connection to `on` unless it is already so. Throws
// ServerError when SQLite refuses (a client read never runs without it).
void setSqliteQueryOnly(sqlite3* handle, SqliteClientWatch& watch, bool on);

// `watch` must outlive the connection (or the next install on it).
void installSqliteClientGuard(sqlite3* handle, SqliteClientWatch* watch);

// Marks the connection's statements as the client's for its lifetime: prepared and run
// under the client rules, the time-out and the length of a value.
class SqliteClientScope
{
public:
    SqliteClientScope(SqliteClientWatch& watch, const StatementLimits& limits, bool writing)
        : watch_(watch), ownLengthLimit_(setSqliteLengthLimit(watch.handle, limits.maxValueBytes))
    {
        watch_.deadline = QDeadlineTimer(limits.timeoutMs);
        watch_.writing = writing;
        watch_.expired = false;
        watch_.active = true;
    }
    ~SqliteClientScope()
    {
        watch_.active = false;
        watch_.writing = false;
        setSqliteLengthLimit(watch_.handle, ownLengthLimit_);
    }
    SqliteClientScope(const SqliteClientScope&) = delete;
    SqliteClientScope& operator=(const SqliteClientScope&) = delete;
    bool expired() const { return watch_.expired; }

private:
    SqliteClientWatch& watch_;
    int ownLengthLimit_;
};

} // namespace vgn::server
