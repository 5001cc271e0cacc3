// Entry of the command-line tool: a Qt GUI application without widgets (text layout and
// painting for reports need one) on the offscreen platform unless told otherwise, and the
// command registry. The person's own environment is kept first, for the programs the tool
// starts on the person's display.
#include "tools/commands/CommandLine.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <unistd.h>

int main(int argc, char** argv)
{
    vgn::tools::keepUserEnvironment();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A runtime folder of our own keeps Qt from warning on stderr, which carries only the
    // tool's one-line messages.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString dir = QDir::tempPath() + QStringLiteral("/vgnpplad-runtime-%1").arg(getuid());
        if (QDir().mkpath(dir) &&
            QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", dir.toLocal8Bit());
    }
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    return vgn::tools::runCommandLine(app.arguments(), out, err);
}
