#include "base/OutputPath.h"

#include "base/Error.h"
#include "base/RunInputs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace vgn {

OutputPath::OutputPath(const QString& path) : given_(path)
{
    if (path == QLatin1String("-")) {
        standardOutput_ = true;
        refuseInput(path);
        return;
    }
    if (path.trimmed().isEmpty())
        throw Error(QStringLiteral("No output file given"));
    const QFileInfo info(path);
    target_ = info.absoluteFilePath();
    if (info.isSymLink()) {
        // A link is written through to its target, which must itself be a plain file.
        const QString resolved = info.canonicalFilePath();
        if (resolved.isEmpty())
            throw Error(QStringLiteral("Cannot write %1: it links to a file that does not exist").arg(path));
        target_ = resolved;
    }
    const QFileInfo final(target_);
    if (final.exists() && !final.isFile())
        throw Error(QStringLiteral("Cannot write %1: it exists and is not a regular file (a device, FIFO or "
                                   "folder); give another name, or - for standard output")
                        .arg(path));
    if (!final.absoluteDir().exists())
        throw Error(QStringLiteral("Cannot write %1: its folder does not exist").arg(path));
    refuseInput(path);
}

void OutputPath::refuseInput(const QString& path)
{
    if (path == QLatin1String("-")) {
        const QString input = RunInputs::findStandardOutput();
        if (!input.isEmpty())
            throw Error(QStringLiteral("Cannot write standard output: it is an input of this command (%1); send it "
                                       "to another file")
                            .arg(input));
        return;
    }
    const QString input = RunInputs::find(path);
    if (!input.isEmpty())
        throw Error(QStringLiteral("Cannot write %1: it is an input of this command (%2); give the output another name")
                        .arg(path, input));
}

void OutputPath::write(const QByteArray& bytes) const
{
    if (standardOutput_) {
        refuseInput(given_);
        QFile out;
        if (!out.open(stdout, QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.flush())
            throw Error(QStringLiteral("Cannot write to standard output"), out.errorString());
        return;
    }
    // Inputs read since the check (a parent layout the layout inherits) are refused too.
    refuseInput(given_);
    QSaveFile file(target_);
    if (!file.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("Cannot write %1").arg(given_), file.errorString());
    // Flushed before commit(): QSaveFile's commit does not see a buffer that fails to reach
    // the disk when it closes, and would put an empty file in place as a success.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString detail = file.errorString();
        file.cancelWriting();
        throw Error(QStringLiteral("Cannot write %1").arg(given_), detail);
    }
    if (!file.commit())
        throw Error(QStringLiteral("Cannot write %1").arg(given_), file.errorString());
}

} // namespace vgn
