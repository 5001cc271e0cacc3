// "vgnpplad layout migrate IN.fr3 OUT.fr3": the data module's migration of old ADO queries to
// the suite's report query, as a plain rewrite of the layout's text, without question or backup.
// The bytes are handled as Latin-1, so nothing but the rewritten spans changes; the result must
// read back as a layout before it replaces OUT, and OUT is written whole or not at all.
#include "tools/commands/CommandLine.h"

#include "module/core/DGnPplad.h"
#include "report/model/Report.h"
#include "report/xml/LayoutReader.h"
#include "suite/core/TBwFrxDBComponents.h"

#include <QFile>
#include <QSaveFile>

namespace vgn::tools {

int layoutMigrateCommand(const QStringList& args, CommandContext& c)
{
    if (args.size() != 2)
        throw CommandError("usage: vgnpplad layout migrate IN.fr3 OUT.fr3");
    QFile in(args[0]);
    if (!in.open(QIODevice::ReadOnly))
        throw CommandError(QStringLiteral("cannot read %1: %2").arg(args[0], in.errorString()).toStdString());
    const QString text = QString::fromLatin1(in.readAll());
    in.close();
    const QString migrated = module::TDtmGnPplad::migrateLayoutText(text);
    const QByteArray bytes = migrated.toLatin1();

    suite::TBwFrxDBComponents::registerClasses();
    report::Report check;
    report::LayoutReader().read(bytes, check);

    QSaveFile out(args[1]);
    // Flushed first: QSaveFile's commit does not see a buffer that fails to reach the disk.
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush() || !out.commit())
        throw CommandError(QStringLiteral("cannot write %1: %2").arg(args[1], out.errorString()).toStdString());
    const int queries = int(text.count(QLatin1String("TfrxADOQuery")));
    c.out << "layout migrated to " << args[1] << " (" << queries << (queries == 1 ? " query" : " queries") << ")\n";
    return 0;
}

} // namespace vgn::tools
