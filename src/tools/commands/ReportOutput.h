// Where the report commands put an export: the file --out names (each page's file for a
// picture export of several pages) or, for "-", standard output, which then carries the
// export alone; the status line that names what was written goes to standard error.
#pragma once

#include "base/OutputPath.h"
#include "tools/commands/CommandLine.h"

namespace vgn::report {
class Exporter;
class PreparedReport;
} // namespace vgn::report

namespace vgn::tools {

// Writes the export where `target` says. Every page file must be a plain file or new; "-"
// takes one file only (made in a temporary folder first). Throws CommandError or the
// exporter's error; nothing is left half-written.
void exportTo(report::Exporter& exporter, const report::PreparedReport& prepared, const OutputPath& target);

// "report written: FILE (N pages, FORMAT)" on standard error, naming every page file of a
// picture export of several pages.
void tellReportWritten(CommandContext& c, const report::Exporter& exporter, const OutputPath& target, int pageCount);

} // namespace vgn::tools
