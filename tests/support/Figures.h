// The figures a reliability test proves (faults injected, statements that got through, ...):
// one line "figure: <test program>: <text>" on the standard output, and the same line added
// to the file VGN_FIGURES_FILE names, where the CI scripts gather the figures of every test.
#pragma once

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <cstdio>

namespace vgn::testing {

inline void reportFigure(const QString& text)
{
    const QByteArray line = QStringLiteral("figure: %1: %2\n").arg(QCoreApplication::applicationName(), text).toUtf8();
    std::fputs(line.constData(), stdout);
    std::fflush(stdout);
    const QString path = qEnvironmentVariable("VGN_FIGURES_FILE");
    if (path.isEmpty())
        return;
    // One write of a short line in append mode: tests running side by side do not mix lines.
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        file.write(line);
}

} // namespace vgn::testing
