// Which database the application server works on: chosen from the login values
// (protocol, alias, server, user, password) or from a command-line argument (a file
// path for SQLite, a postgresql:// URL following libpq's conventions).
#pragma once

#include <QString>

namespace vgn::server {

enum class Dialect { SQLite, PostgreSQL };

struct ConnectionParams
{
    Dialect dialect = Dialect::SQLite;
    QString database; // SQLite: the file; PostgreSQL: the database name
    QString host;
    int port = -1;
    QString user;
    QString password; // goes to the driver and nowhere else
    QString options;  // extra driver options (PostgreSQL conninfo keywords, blank-separated)
    bool readOnly = false; // open an existing database only to read it; it is never changed

    // Protocol "SQLITE": alias is the file. Protocol "PGSQL": server is host[:port], alias the
    // database. Throws ServerError for an unknown protocol or a malformed server text.
    static ConnectionParams fromLogin(const QString& protocol, const QString& alias, const QString& server,
                                    const QString& user, const QString& password);
    // A file path, or postgresql://[user@][host][:port]/database[?keyword=value&...] with
    // libpq's connection keywords (sslmode, connect_timeout, application_name, ...). A
    // password in the URL is refused (it would stand in the process list): it comes from
    // PGPASSWORD or ~/.pgpass. An unknown keyword is an error.
    static ConnectionParams fromArgument(const QString& argument);

    // A description safe to show: never holds the password.
    QString describe() const;
};

} // namespace vgn::server
