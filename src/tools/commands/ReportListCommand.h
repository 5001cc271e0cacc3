// "vgnpplad report list": the templates list report of one company, exported to a file.
#pragma once

#include "tools/commands/CommandLine.h"

namespace vgn::tools {

extern const char* const reportListUsage;
// Throws CommandError for bad options or a missing database; the engine's errors as they come.
int reportListCommand(QStringList args, CommandContext& c);

} // namespace vgn::tools
