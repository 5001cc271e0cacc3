// Entry of the command-line tool: a Qt core application (no widgets) and the registry.
#include "tools/CommandLine.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    return vgn::tools::runCommandLine(app.arguments(), out, err);
}
