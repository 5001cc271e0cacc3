// The command-line tool's commands: each subcommand registers itself by name, so a new
// command is one file. A command returns the process's exit code; it throws
// CommandError for a one-line message.
#pragma once

#include "base/Error.h"

#include <QProcessEnvironment>
#include <QStringList>
#include <QTextStream>
#include <functional>
#include <string>

namespace vgn::tools {

struct CommandError : Error
{
    using Error::Error;
    explicit CommandError(const std::string& text) : Error(QString::fromStdString(text)) {}
    explicit CommandError(const char* text) : Error(QString::fromUtf8(text)) {}
};

struct CommandContext
{
    QStringList args; // after the command word
    QTextStream& out;
    QTextStream& err;
};

using CommandFunction = std::function<int(CommandContext&)>;

struct CommandRegistration
{
    CommandRegistration(const char* name, const char* usage, CommandFunction run);
};

// Takes "--name value" from args; returns fallback when absent. Throws on a missing value.
QString takeOption(QStringList& args, const QString& name, const QString& fallback = QString());
bool takeFlag(QStringList& args, const QString& name);
// The database used when a command is given no --db: VGNPPLAD_DATABASE (or VGN_DEMO_DB)
// when set, else the first of defaultDatabaseCandidates() that exists, else the first.
QString defaultDemoDatabase();
// Where the demo database is looked for: demo/vgnpplad-demo.db in the current folder,
// beside the program's build tree or source tree, and in the installed share folder.
QStringList defaultDatabaseCandidates();
// Records an SQLite database (a file path, not a URL) and its journal files as inputs of the
// run, so no output of the command can replace them. Throws for an argument that is no database.
void noteDatabaseInput(const QString& argument);

// The error text for a default database that is not there, naming where it was looked for.
std::string missingDefaultDatabase();

// The environment the person started the tool in, before the tool set its own defaults (the
// offscreen platform, a runtime folder): a program started for the person, such as the
// designer, gets this one and so the person's display. main() keeps it first thing; without
// that, the process's environment.
void keepUserEnvironment();
QProcessEnvironment userEnvironment();

int runCommandLine(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace vgn::tools
