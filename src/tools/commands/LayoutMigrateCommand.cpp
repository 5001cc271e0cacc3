// "vgnpplad layout migrate IN.fr3 OUT.fr3": the data module's migration of old ADO queries to
// the suite's report query, as a plain rewrite of the layout's text, without question or backup.
// The bytes are handled as Latin-1, so nothing but the rewritten spans changes; the result must
// read back as a layout before it replaces OUT, and OUT is written whole or not at all. IN and
// OUT are checked as every command's inputs and outputs are ("-": standard input and output).
#include "tools/commands/CommandLine.h"

#include "base/InputFile.h"
#include "base/OutputPath.h"

#include "module/core/DGnPplad.h"
#include "report/model/Report.h"
#include "report/xml/LayoutReader.h"
#include "suite/core/TBwFrxDBComponents.h"

namespace vgn::tools {

int layoutMigrateCommand(const QStringList& args, CommandContext& c)
{
    if (args.size() != 2)
        throw CommandError("usage: vgnpplad layout migrate IN.fr3 OUT.fr3");
    InputFile::check(args[0]); // known as the input before the output is checked
    const OutputPath target(args[1]); // refused before any work when it cannot be written or is the input
    const QString text = QString::fromLatin1(InputFile::read(args[0]));
    const QString migrated = module::TDtmGnPplad::migrateLayoutText(text);
    const QByteArray bytes = migrated.toLatin1();

    suite::TBwFrxDBComponents::registerClasses();
    report::Report check;
    report::LayoutReader().read(bytes, check);

    target.write(bytes);
    const int queries = int(text.count(QLatin1String("TfrxADOQuery")));
    c.err << "layout migrated to " << args[1] << " (" << queries << (queries == 1 ? " query" : " queries") << ")\n";
    return 0;
}

} // namespace vgn::tools
