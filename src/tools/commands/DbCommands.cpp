// "vgnpplad db init DATABASE [--demo]" creates the schema (and the demo rows);
// "vgnpplad db show DATABASE" lists the companies and their templates.
#include "tools/commands/CommandLine.h"

#include "server/ApplicationServer.h"
#include "server/DemoData.h"
#include "server/Schema.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QFileInfo>

namespace vgn::tools {
namespace {

// Parameters for init. SQLite creates a missing file but not its folder, so for data/new/x.db this
// makes data/new first. Other dialects pass through unchanged.
server::ConnectionParams specFor(const QString& argument)
{
    server::ConnectionParams params = server::ConnectionParams::fromArgument(argument);
    if (params.dialect == server::Dialect::SQLite) {
        const QFileInfo info(params.database);
        if (!info.absoluteDir().exists() && !QDir().mkpath(info.absolutePath()))
            throw CommandError("cannot create the folder of " + params.database.toStdString());
    }
    return params;
}

// The module's tables the database lacks (all of them for a database of something else).
QStringList missingTables(server::Database& db)
{
    // Both sides of the comparison are upper-cased because PostgreSQL folds unquoted names to
    // lower case, while the schema's own spelling may differ. The PostgreSQL query looks in the
    // current schema alone, so a table of the same name elsewhere does not count.
    const QString sql = db.dialect() == server::Dialect::SQLite
                            ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND upper(name) = :name")
                            : QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = "
                                             "current_schema() AND upper(table_name) = :name");
    QStringList missing;
    for (const server::TableDef& table : server::Schema::instance().tables()) {
        QSqlQuery& q = db.execute(sql, {{QStringLiteral("name"), table.name.toUpper()}});
        if (!q.next() || q.value(0).toInt() == 0)
            missing << table.name;
        // Releases the result before the next statement runs, so no read stays open on the
        // catalogue.
        q.finish();
    }
    return missing;
}

// Works on a copy of the arguments: the verb comes off first, then the flag, and one word must
// remain. "init x.db --demo" and "init --demo x.db" both leave {"x.db"}. Failures are thrown for
// runCommandLine to report.
int dbCommand(CommandContext& c)
{
    QStringList args = c.args;
    if (args.isEmpty())
        throw CommandError("usage: vgnpplad db init DATABASE [--demo] | db show DATABASE");
    const QString verb = args.takeFirst();
    const bool demo = takeFlag(args, QStringLiteral("--demo"));
    if (args.size() != 1)
        throw CommandError("db " + verb.toStdString() + " needs exactly one DATABASE");
    server::ApplicationServer srv;
    if (verb == QLatin1String("init")) {
        // Whether the file is new has to be settled before connect, which creates it; asked
        // afterwards, the answer would be no and a failed init would leave its file behind.
        const server::ConnectionParams params = specFor(args.first());
        // A database file this init creates goes again when the init fails (a full disk, a
        // refused statement), with SQLite's journal files: no half-made database is left.
        const bool newFile = params.dialect == server::Dialect::SQLite && !QFileInfo::exists(params.database);
        // Runs when an exception leaves this block. Being declared after srv, it acts while srv
        // still exists, and it disconnects first because some platforms refuse to delete an open
        // file. A database that was there before is left alone.
        auto removeNewFile = qScopeGuard([&] {
            if (!newFile)
                return;
            srv.disconnect();
            for (const char* suffix : {"", "-journal", "-wal", "-shm"})
                QFile::remove(params.database + QLatin1String(suffix));
        });
        srv.connect(params);
        if (demo)
            server::createDemoData(srv);
        else
            srv.createSchema();
        // From here the database is complete, so a failure in the messages below must not delete
        // it.
        removeNewFile.dismiss();
        // The report goes to the error stream, leaving standard output to results such as the
        // listing of show.
        c.err << "database ready: " << srv.database().params().describe() << (demo ? " (demo data)" : "") << "\n";
        // Roles exist in PostgreSQL but not in SQLite. Tables belong to the role that creates
        // them, so the role connected now is the one worth naming.
        if (srv.database().dialect() == server::Dialect::PostgreSQL) {
            QSqlQuery& who = srv.database().execute(
                QStringLiteral("SELECT current_user, rolsuper FROM pg_roles WHERE rolname = current_user"), {});
            if (who.next()) {
                c.err << "tables owned by role " << who.value(0).toString() << "; the module logs in with an ordinary "
                      << "role that owns them (no superuser, no role creation):\n"
                      << "  CREATE ROLE vgn LOGIN NOSUPERUSER NOCREATEDB NOCREATEROLE;\n"
                      << "  CREATE DATABASE vgnpplad OWNER vgn;\n";
                // Column 1 is rolsuper. The warning does not change the exit code, as the tables
                // are already made.
                if (who.value(1).toBool())
                    c.err << "warning: " << who.value(0).toString()
                          << " is a superuser; run db init as the module's own ordinary role instead\n";
            }
            who.finish();
        }
        return 0;
    }
    if (verb == QLatin1String("show")) {
        // Parsed directly rather than through specFor, which would create a missing folder.
        server::ConnectionParams params = server::ConnectionParams::fromArgument(args.first());
        if (params.dialect == server::Dialect::SQLite && !QFileInfo::exists(params.database))
            throw CommandError("no database at " + params.database.toStdString());
        // Has to be set before connect, which takes the parameters as they are then.
        params.readOnly = true; // showing never changes the database, not even its journal mode
        srv.connect(params);
        const QStringList missing = missingTables(srv.database());
        // The total loss is tested first, or a foreign database would get the message below with
        // the whole table list in it. With five tables defined, five missing means another
        // program's database and two missing means an incomplete one.
        if (missing.size() == server::Schema::instance().tables().size())
            throw CommandError(QStringLiteral("%1 is not a database of this module (it has none of its tables); "
                                              "create one with: vgnpplad db init DATABASE [--demo]")
                                   .arg(params.describe()));
        if (!missing.isEmpty())
            throw CommandError(QStringLiteral("%1 lacks tables of this module (%2); it is not one db init made")
                                   .arg(params.describe(), missing.join(QStringLiteral(", "))));
        // Opened after the table check, so a database lacking tables gets a message that says so
        // rather than a failed query.
        const server::ResultSet companies = srv.open(QStringLiteral("DtsPFrmGnEmpre"), {}, {});
        if (companies.rows.empty())
            throw CommandError(QStringLiteral("%1 has no company: its tables are empty; add the demo data with: "
                                              "vgnpplad db init DATABASE --demo")
                                   .arg(params.describe()));
        for (const auto& row : companies.rows) {
            const int empr = row[0].toInt();
            c.out << "Empresa " << empr << ": " << row[2].toString() << "\n";
            // The company code is passed along, so each company's templates are listed under its
            // own heading.
            const server::ResultSet tpls = srv.open(QStringLiteral("DtsPGnPplad"), {}, {}, empr);
            // Columns are found by name, so this listing does not depend on their order in the
            // result.
            const int code = tpls.columnIndex(QStringLiteral("COD_PPLA"));
            const int name = tpls.columnIndex(QStringLiteral("NOM_PPLA"));
            const int layout = tpls.columnIndex(QStringLiteral("PLA_PPLA"));
            // A template without a stored layout is still listed, just without the mark.
            for (const auto& t : tpls.rows)
                c.out << "  " << t[code].toInt() << "  " << t[name].toString()
                      << (t[layout].isNull() ? "" : "  [plantilla]") << "\n";
        }
        return 0;
    }
    throw CommandError("unknown db command '" + verb.toStdString() + "'");
}

// Constructing this object at start-up enters "db" in the command table; nothing else refers to
// it.
CommandRegistration registration("db", "db init DATABASE [--demo] | db show DATABASE", dbCommand);

} // namespace
} // namespace vgn::tools
