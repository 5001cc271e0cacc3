// SQLite functions whose cost grows faster than their input, replaced on a connection by
// checked versions, so that no single call of a client's statement outlasts its time-out:
// instr() and replace() search in linear time, and printf()/format() and randomblob(),
// whose output is as long as the widths and sizes asked, give up once the statement's
// time is over. Each result is held to the connection's length limit as SQLite's own
// versions are, and means what SQLite's own versions give.
#pragma once

#include <memory>

struct sqlite3;

namespace vgn::server {

struct SqliteClientWatch;

class SqliteClientFunctions
{
public:
    // Registers the checked versions on `handle`; the object and `watch` must outlive
    // the connection. Throws ServerError when SQLite refuses them.
    static std::unique_ptr<SqliteClientFunctions> install(sqlite3* handle, SqliteClientWatch* watch);
    ~SqliteClientFunctions();
    SqliteClientFunctions(const SqliteClientFunctions&) = delete;
    SqliteClientFunctions& operator=(const SqliteClientFunctions&) = delete;

    struct State;

private:
    explicit SqliteClientFunctions(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

} // namespace vgn::server
