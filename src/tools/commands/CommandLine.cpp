/*
 * Dispatches the tool's arguments to a subcommand and turns its outcome into an exit code.
 * Registration objects fill a shared table during static initialisation; runCommandLine looks the
 * first word up there and hands the rest to the function found. Commands strip options from their
 * arguments with the take helpers and throw to fail, which becomes one line on the error stream.
 * The remaining helpers settle which database and environment a command uses.
 */
#include "tools/commands/CommandLine.h"

#include "base/RunInputs.h"
#include "server/ConnectionParams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <map>
#include <optional>

namespace vgn::tools {

namespace {
struct Entry
{
    QString usage;
    CommandFunction run;
};
// A function-local static is built at first use, so registrations in other source files can reach
// it whatever order static initialisation runs in.
std::map<QString, Entry>& registry()
{
    static std::map<QString, Entry> commands;
    return commands;
}
std::optional<QProcessEnvironment>& keptEnvironment()
{
    static std::optional<QProcessEnvironment> kept;
    return kept;
}
} // namespace

void keepUserEnvironment() { keptEnvironment() = QProcessEnvironment::systemEnvironment(); }

QProcessEnvironment userEnvironment()
{
    return keptEnvironment().value_or(QProcessEnvironment::systemEnvironment());
}

CommandRegistration::CommandRegistration(const char* name, const char* usage, CommandFunction run)
{
    // A name registered twice keeps the later entry.
    registry()[QString::fromLatin1(name)] = Entry{QString::fromUtf8(usage), std::move(run)};
}

QString takeOption(QStringList& args, const QString& name, const QString& fallback)
{
    // Takes the first occurrence; a repeated option stays in args. From {"--db", "x.db", "7"} it
    // returns "x.db" and leaves {"7"}.
    const int i = args.indexOf(name);
    if (i < 0)
        return fallback;
    if (i + 1 >= args.size())
        throw CommandError(QStringLiteral("option %1 needs a value").arg(name).toStdString());
    QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

bool takeFlag(QStringList& args, const QString& name)
{
    // Removes repeats too, so a doubled flag is not left behind as a positional argument.
    return args.removeAll(name) > 0;
}

QStringList defaultDatabaseCandidates()
{
    const QString file = QStringLiteral("demo/vgnpplad-demo.db");
    QStringList candidates{QDir::current().absoluteFilePath(file)};
    // The program sits in <build>/src/tools/main (its build tree, beside the source tree)
    // or in <prefix>/bin (installed, the database in <prefix>/share/vgnpplad).
    const QString home = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    if (!home.isEmpty()) {
        // From /w/build/src/tools/main, three levels up is /w/build and four is /w.
        const QDir dir(home);
        for (const QString& relative : {QStringLiteral("../../../") + file, QStringLiteral("../../../../") + file,
                                        QStringLiteral("../share/vgnpplad/vgnpplad-demo.db")})
            candidates << QDir::cleanPath(dir.absoluteFilePath(relative));
    }
    // Run from /w, the current folder and the four-level path coincide; the earlier one stays,
    // keeping the search order.
    candidates.removeDuplicates();
    return candidates;
}

QString defaultDemoDatabase()
{
    // An empty variable counts as unset; a set one is returned without checking that the file
    // exists.
    for (const char* name : {"VGNPPLAD_DATABASE", "VGN_DEMO_DB"}) {
        const QByteArray env = qgetenv(name);
        if (!env.isEmpty())
            return QString::fromLocal8Bit(env);
    }
    const QStringList candidates = defaultDatabaseCandidates();
    for (const QString& candidate : candidates)
        if (QFileInfo(candidate).isFile())
            return candidate;
    // The list holds at least the current folder's path, so first() is valid.
    return candidates.first();
}

void noteDatabaseInput(const QString& argument)
{
    const server::ConnectionParams params = server::ConnectionParams::fromArgument(argument);
    if (params.dialect == server::Dialect::SQLite)
        RunInputs::addDatabase(params.database);
}

std::string missingDefaultDatabase()
{
    return ("no database given and none found at " + defaultDatabaseCandidates().join(QStringLiteral(", ")) +
            "; choose one with --db DATABASE or VGNPPLAD_DATABASE, or create it with: vgnpplad db init "
            "DATABASE --demo")
        .toStdString();
}

int runCommandLine(const QStringList& arguments, QTextStream& out, QTextStream& err)
{
    QStringList args = arguments.mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help")) {
        err << "usage:\n";
        for (const auto& [name, entry] : registry())
            err << "  vgnpplad " << entry.usage << "\n";
        err.flush();
        // Missing arguments are a usage error, while requested help succeeds.
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    auto it = registry().find(name);
    if (it == registry().end()) {
        err << "vgnpplad: unknown command '" << name << "'\n";
        err.flush();
        return 2;
    }
    CommandContext context{args, out, err};
    const RunInputs::Scope inputs; // no output of the command may be one of its inputs
    try {
        const int code = it->second.run(context);
        out.flush();
        return code;
    } catch (const std::exception& e) {
        // Output written before the failure goes out ahead of the message.
        out.flush();
        // Line breaks in the error text collapse to spaces, keeping the message on one line.
        QString message = QString::fromUtf8(e.what()).simplified();
        err << "vgnpplad: " << message << "\n";
        err.flush();
        return 1;
    }
}

} // namespace vgn::tools
