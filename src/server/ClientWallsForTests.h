// Switches for the walls a client's statement runs behind, for tests alone: a wall is
// proven to hold by itself only with the others off. No setting, variable, option or
// statement reaches them, the setter exists in test builds only (VGN_TEST_HOOKS), and no
// code of the programs outside src/server includes this header
// (server_client_walls_hook_test checks it); a Database has every wall up unless a test
// switches one off.
// What is no wall here holds whatever the switches say: one statement per request
// (libpq's extended protocol, SQLite's single compile), the time-out and the limits, the
// rollback of a PostgreSQL read with the release of its session locks, and SQLite's
// hardened connection (no extension loading, no tokenizer from SQL, defensive mode).
#pragma once

namespace vgn::server {

class Database;

struct ClientWalls
{
    bool wordCheck = true;           // the statement's words (SqlText's checks)
    bool planCheck = true;           // PostgreSQL: the functions its plan calls
    bool clientRole = true;          // PostgreSQL: SET LOCAL ROLE <login>_cliente
    bool readOnlyTransaction = true; // PostgreSQL: BEGIN READ ONLY (transaction_read_only nested)
    bool authorizer = true;          // SQLite: the authorizer's rules
    bool queryOnly = true;           // SQLite: PRAGMA query_only for a read
};

// The walls of `db`'s client statements from now on, also after it opens again; the
// statements it keeps compiled or prepared are given up, so none runs under walls it
// was checked with before.
void setClientWallsForTests(Database& db, const ClientWalls& walls);

} // namespace vgn::server
