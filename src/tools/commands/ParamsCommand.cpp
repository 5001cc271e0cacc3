// "vgnpplad params TEXT" splits a launch filter text as the module's start does and
// prints {"params": [...], "clause": "..."}.
#include "tools/commands/CommandLine.h"

#include "module/core/SepararParametros.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace vgn::tools {
namespace {

int paramsCommand(CommandContext& c)
{
    if (c.args.size() != 1)
        throw CommandError("usage: vgnpplad params TEXT");
    module::LaunchParams parsed;
    try {
        parsed = module::splitLaunchText(c.args.first());
    } catch (const module::LaunchParamsError& e) {
        throw CommandError(e.what());
    }
    // Written piece by piece so the keys keep this order (QJsonObject sorts them); each
    // piece is still encoded by QJsonDocument.
    const QByteArray params = QJsonDocument(QJsonArray::fromStringList(parsed.params)).toJson(QJsonDocument::Compact);
    QByteArray clause = QJsonDocument(QJsonArray{parsed.clause}).toJson(QJsonDocument::Compact);
    clause = clause.mid(1, clause.size() - 2); // the one string without its brackets
    c.out << QString::fromUtf8("{\"params\": " + params + ", \"clause\": " + clause + "}") << "\n";
    return 0;
}

CommandRegistration registration("params", "params TEXT", paramsCommand);

} // namespace
} // namespace vgn::tools
