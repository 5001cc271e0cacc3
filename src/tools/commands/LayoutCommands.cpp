// "vgnpplad layout": rewrites a stored .fr3 layout through the report engine (load and save, to
// upgrade and normalise it) or writes one of the module's fixed layouts. The output is written
// to a temporary file and renamed, so an error never leaves a partial file behind; "-" reads
// standard input and writes standard output, which then carries the layout alone.
#include "tools/commands/CommandLine.h"

#include "base/InputFile.h"
#include "base/OutputPath.h"

#include "module/core/BuiltinLayouts.h"
#include "report/model/Report.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"
#include "suite/core/TBwFrxDBComponents.h"

#include <QStringDecoder>

namespace vgn::tools {
// LayoutCheckCommand.cpp
int layoutCheckCommand(const QStringList& args, CommandContext& c);
// LayoutMigrateCommand.cpp
int layoutMigrateCommand(const QStringList& args, CommandContext& c);
} // namespace vgn::tools

namespace {

int runLayout(vgn::tools::CommandContext& c)
{
    QStringList args = c.args;
    if (!args.isEmpty() && args[0] == QLatin1String("check"))
        return vgn::tools::layoutCheckCommand(args.mid(1), c);
    if (!args.isEmpty() && args[0] == QLatin1String("migrate"))
        return vgn::tools::layoutMigrateCommand(args.mid(1), c);
    // Layouts holding the suite's report query keep it as one.
    vgn::suite::TBwFrxDBComponents::registerClasses();
    // The code page of a layout's bytes that are not UTF-8 (an ICU name such as windows-1251).
    QString legacy = vgn::tools::takeOption(args, QStringLiteral("--codepage"));
    if (legacy.isEmpty())
        legacy = vgn::tools::takeOption(args, QStringLiteral("--legacy-encoding"));
    if (!legacy.isEmpty() && !QStringDecoder(legacy.toLatin1().constData()).isValid())
        throw vgn::tools::CommandError("--codepage: '" + legacy.toStdString() +
                                       "' is not a code page this system knows (ICU names such as windows-1251)");
    if (args.size() != 3 || (args[0] != QLatin1String("resave") && args[0] != QLatin1String("builtin")))
        throw vgn::tools::CommandError(
            "usage: vgnpplad layout resave IN.fr3 OUT.fr3 [--codepage NAME] | layout builtin NAME OUT.fr3 | "
            "layout migrate IN.fr3 OUT.fr3");
    if (args[0] == QLatin1String("resave"))
        vgn::InputFile::check(args[1]); // known as the input before the output is checked
    const vgn::OutputPath target(args[2]); // refused before any work when it cannot be written or is the input
    vgn::report::Report report;
    if (args[0] == QLatin1String("resave")) {
        vgn::report::LayoutReader reader;
        if (!legacy.isEmpty())
            reader.setLegacyEncoding(legacy.toLatin1());
        reader.read(vgn::InputFile::read(args[1]), report);
    } else {
        vgn::module::BuiltinLayouts::build(args[1], report);
    }
    target.write(vgn::report::LayoutWriter().write(report));
    c.err << "layout written to " << args[2] << "\n";
    return 0;
}

} // namespace

static vgn::tools::CommandRegistration reg("layout",
                                           "layout check LAYOUT.fr3 [--db DATABASE --company N] [--data NAME=FILE.csv]... | "
                                           "layout resave IN.fr3 OUT.fr3 | layout builtin NAME OUT.fr3 | "
                                           "layout migrate IN.fr3 OUT.fr3",
                                           [](vgn::tools::CommandContext& c) { return runLayout(c); });
