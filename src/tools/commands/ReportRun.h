// What the report commands share: a layout read (a .fr3 file or a built-in layout), bound to the
// database and prepared, from the common options (--db, --company, --user and the layout
// argument); and a progress bar for long exports, drawn only when the output is a terminal.
#pragma once

#include "report/export/PdfExporter.h"
#include "report/layout/PreparedReport.h"
#include "tools/commands/CommandLine.h"

#include <QDateTime>
#include <QHash>
#include <QStringList>
#include <functional>

namespace vgn::report {
class ReportPreparer;
}

namespace vgn::tools {

// What an export takes from the layout besides its pages.
struct LayoutInfo
{
    QString name;             // the layout's ReportOptions name, else the built-in name or file's base name
    report::PdfSettings pdf;  // document information: the module's for its own layouts, the layout's own otherwise
};

// Runs the bound preparer; an export that draws pages as they come prepares through it.
using PrepareStep = std::function<report::PreparedReport(report::ReportPreparer& preparer)>;

// The common options of a report command.
struct ReportArgs
{
    QString database;
    int company = 1;
    QString user = QStringLiteral("ADMIN");
    QStringList csvFiles; // NAME=FILE.csv
    QString codePage;
    QString locale;
    QDateTime startTime;
    QHash<QString, QString> variables; // upper-cased name -> value
    QString layout;                    // a file, "-" or a built-in layout's name
};

// Takes the common options and the layout out of `args` (which must then be empty) and
// records the run's input files (the layout, every --data file, an SQLite database), so an
// output checked afterwards cannot be one of them. Throws CommandError for a bad option.
ReportArgs takeReportArgs(QStringList& args, const char* usage);

// Prepares the layout bound as `a` says. Throws PreparationError and the layout reader's errors
// as they come. `step`, when given, runs the preparer instead of prepare() (with `info` already filled).
report::PreparedReport prepareReport(const ReportArgs& a, LayoutInfo* info = nullptr, const PrepareStep& step = {});

// takeReportArgs() then prepareReport().
report::PreparedReport prepareReportFromArgs(QStringList& args, const char* usage, LayoutInfo* info = nullptr,
                                             const PrepareStep& step = {});

// A callback that redraws "[#####     ] 3/10" on the error stream when it is a terminal, and
// does nothing otherwise (logs and pipes stay clean).
std::function<void(int done, int total)> terminalProgress(QTextStream& err);

// "report mail LAYOUT --to ADDRESS --subject TEXT [--text TEXT] [--format F] ...".
int reportMailCommand(QStringList args, CommandContext& c);

} // namespace vgn::tools
