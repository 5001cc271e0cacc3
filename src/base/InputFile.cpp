/*
 * Turns an input name into its bytes, or an Error, under a byte limit. read() sends "-" to a loop
 * over the process's standard input, which a process-wide flag lets run once; other names pass
 * check() and are then read from disk. check() also registers an accepted file with RunInputs, so
 * that a later output can be compared with it. Both readers fetch at most one byte past the limit,
 * which is enough to prove an input too large.
 */
#include "base/InputFile.h"

#include "base/Error.h"
#include "base/RunInputs.h"

#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <unistd.h>

namespace vgn {

namespace {

// Set once standard input has been handed to an input: a second reader would get nothing.
std::atomic<bool> standardInputRead{false};

QString tooLarge(const QString& what, qint64 limit)
{
    return QStringLiteral("cannot read %1: larger than the limit of %2 bytes (VGN_MAX_INPUT_BYTES)").arg(what).arg(limit);
}

QByteArray readStandardInput(qint64 limit)
{
    // The exchange tests and sets the flag in one step, so two threads cannot both pass. It is set
    // before reading, so a failed attempt uses up standard input too.
    if (standardInputRead.exchange(true))
        throw Error(QStringLiteral("cannot read standard input again: only one input may be - (standard input)"));
    QFile in;
    if (!in.open(STDIN_FILENO, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::DontCloseHandle))
        throw Error(QStringLiteral("cannot read standard input"), in.errorString());
    // A pipe ends when its writer closes it; one that runs on is cut at the limit.
    QByteArray bytes;
    for (;;) {
        // With a limit of 10 and 8 bytes held this asks for 3; getting all 3 makes 11 and throws
        // below. The request cannot fall to zero, since passing the limit leaves the loop first.
        const QByteArray chunk = in.read(qMin<qint64>(limit + 1 - bytes.size(), 1 << 20));
        if (in.error() != QFile::NoError)
            throw Error(QStringLiteral("cannot read standard input"), in.errorString());
        if (chunk.isEmpty())
            break;
        bytes += chunk;
        if (bytes.size() > limit)
            throw Error(tooLarge(QStringLiteral("standard input"), limit));
    }
    return bytes;
}

} // namespace

qint64 InputFile::sizeLimit()
{
    bool ok = false;
    const qint64 value = qgetenv("VGN_MAX_INPUT_BYTES").trimmed().toLongLong(&ok);
    // Unset, non-numeric, overflowing, zero and negative values all fall back to the default.
    return ok && value > 0 ? value : kDefaultLimit;
}

void InputFile::check(const QString& path, qint64 limit)
{
    if (isStandardInput(path)) {
        if (standardInputRead)
            throw Error(QStringLiteral("cannot read standard input again: only one input may be - (standard input)"));
        return;
    }
    const QFileInfo info(path);
    if (path.trimmed().isEmpty())
        throw Error(QStringLiteral("No input file given"));
    if (!info.exists())
        throw Error(QStringLiteral("cannot open %1: no such file").arg(path));
    if (!info.isFile())
        throw Error(QStringLiteral("cannot read %1: not a regular file (a device, FIFO or folder)").arg(path));
    if (info.size() > limit)
        throw Error(tooLarge(path, limit));
    RunInputs::add(path);
}

QByteArray InputFile::read(const QString& path, qint64 limit)
{
    if (isStandardInput(path))
        return readStandardInput(limit);
    check(path, limit);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot open %1").arg(path), file.errorString());
    // Read one byte past the limit: a file that grew after the check is still refused.
    QByteArray bytes = file.read(qMin(limit, file.size()) + 1);
    // The first read trusts the reported size; this loop collects what a growing file, or one that
    // reports size 0, still holds.
    while (bytes.size() <= limit && !file.atEnd() && file.error() == QFile::NoError)
        bytes += file.read(qMin<qint64>(limit + 1 - bytes.size(), 1 << 20));
    if (file.error() != QFile::NoError)
        throw Error(QStringLiteral("cannot read %1").arg(path), file.errorString());
    if (bytes.size() > limit)
        throw Error(tooLarge(path, limit));
    return bytes;
}

} // namespace vgn
