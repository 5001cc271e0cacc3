// "vgnpplad design LAYOUT.fr3 [--db DATABASE --company N]": the tool links no widgets, so the
// designer is the program vgnpplad-design installed beside it (or, in a build tree, in the
// design folder next to this program's); this command runs it with the same arguments, on the
// person's display: the tool's own offscreen platform is not passed on.
#include "tools/commands/CommandLine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace vgn::tools {
namespace {

QString designProgram()
{
    const QDir here(QCoreApplication::applicationDirPath());
    for (const QString& candidate : {here.filePath(QStringLiteral("vgnpplad-design")),
                                     here.filePath(QStringLiteral("../design/vgnpplad-design"))})
        if (QFileInfo(candidate).isExecutable())
            return QDir::cleanPath(candidate);
    return QString();
}

int runDesign(CommandContext& c)
{
    if (c.args.isEmpty() || c.args.first().startsWith(QLatin1String("--")))
        throw CommandError("usage: vgnpplad design LAYOUT.fr3 [--db DATABASE --company N]");
    const QString program = designProgram();
    if (program.isEmpty())
        throw CommandError("the designer program vgnpplad-design is not installed beside vgnpplad (built without widgets?)");
    QProcessEnvironment environment = userEnvironment();
    const bool hasDisplay = !environment.value(QStringLiteral("QT_QPA_PLATFORM")).isEmpty() ||
                            !environment.value(QStringLiteral("DISPLAY")).isEmpty() ||
                            !environment.value(QStringLiteral("WAYLAND_DISPLAY")).isEmpty();
    if (!hasDisplay) {
        // A picture of the window is unattended work; a designer for a person is not, and one
        // drawn nowhere would only wait for a close that cannot come.
        if (!c.args.contains(QLatin1String("--screenshot")))
            throw CommandError("the designer needs a display: none of DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM is set");
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }
    // The tool's own runtime folder stands in only where the person had none, so the
    // designer's standard error carries its messages and no warning about it.
    if (environment.value(QStringLiteral("XDG_RUNTIME_DIR")).isEmpty() && qEnvironmentVariableIsSet("XDG_RUNTIME_DIR"))
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), qEnvironmentVariable("XDG_RUNTIME_DIR"));
    QProcess p;
    p.setProcessEnvironment(environment);
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, c.args);
    if (!p.waitForStarted())
        throw CommandError(QStringLiteral("cannot start %1: %2").arg(program, p.errorString()).toStdString());
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit)
        throw CommandError("the designer stopped abnormally");
    return p.exitCode();
}

} // namespace
} // namespace vgn::tools

static vgn::tools::CommandRegistration reg("design", "design LAYOUT.fr3 [--db DATABASE --company N]",
                                           [](vgn::tools::CommandContext& c) { return vgn::tools::runDesign(c); });
