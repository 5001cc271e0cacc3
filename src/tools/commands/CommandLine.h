// The command-line tool's commands: each subcommand registers itself by name, so a new
// command is one file. A command returns the process's exit code; it throws
// CommandError for a one-line message.
#pragma once

#include <QStringList>
#include <QTextStream>
#include <functional>
#include <stdexcept>

namespace vgn::tools {

struct CommandError : std::runtime_error
{
    using std::runtime_error::runtime_error;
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
// The demo database's default location.
QString defaultDemoDatabase();

int runCommandLine(const QStringList& arguments, QTextStream& out, QTextStream& err);

} // namespace vgn::tools
