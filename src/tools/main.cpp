// Entry of the command-line tool: a Qt GUI application without widgets (text layout and
// painting for reports need one) on the offscreen platform unless told otherwise, and the
// command registry.
#include "tools/CommandLine.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    return vgn::tools::runCommandLine(app.arguments(), out, err);
}
