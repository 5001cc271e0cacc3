/*
 * Reads a user-named file in two stages, because its size may change between them. check() refuses
 * it by path, kind and reported size; read() calls that first, then counts the bytes it really
 * receives. Both take their default limit from sizeLimit().
 */
#include "base/InputFile.h"

#include "base/Error.h"

#include <QFile>
#include <QFileInfo>

namespace vgn {

qint64 InputFile::sizeLimit()
{
    bool ok = false;
    const qint64 value = qgetenv("VGN_MAX_INPUT_BYTES").trimmed().toLongLong(&ok);
    // An unset or non-numeric variable leaves ok false, so it gives the default, as do zero and
    // negative numbers.
    return ok && value > 0 ? value : kDefaultLimit;
}

void InputFile::check(const QString& path, qint64 limit)
{
    const QFileInfo info(path);
    if (path.trimmed().isEmpty())
        throw Error(QStringLiteral("No input file given"));
    if (!info.exists())
        throw Error(QStringLiteral("cannot open %1: no such file").arg(path));
    if (!info.isFile())
        throw Error(QStringLiteral("cannot read %1: not a regular file (a device, FIFO or folder)").arg(path));
    if (info.size() > limit)
        throw Error(QStringLiteral("cannot read %1: larger than the limit of %2 bytes (VGN_MAX_INPUT_BYTES)")
                        .arg(path)
                        .arg(limit));
}

QByteArray InputFile::read(const QString& path, qint64 limit)
{
    check(path, limit);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("cannot open %1").arg(path), file.errorString());
    // Read one byte past the limit: a file that grew after the check is still refused.
    QByteArray bytes = file.read(qMin(limit, file.size()) + 1);
    // Continues when the file holds more than its reported size, in pieces of at most 1 MiB. With
    // a limit of 100 and a size of 40, the first read asks for 41 bytes and the loop for up to 60
    // more, stopping at 101.
    while (bytes.size() <= limit && !file.atEnd() && file.error() == QFile::NoError)
        bytes += file.read(qMin<qint64>(limit + 1 - bytes.size(), 1 << 20));
    if (file.error() != QFile::NoError)
        throw Error(QStringLiteral("cannot read %1").arg(path), file.errorString());
    if (bytes.size() > limit)
        throw Error(QStringLiteral("cannot read %1: larger than the limit of %2 bytes (VGN_MAX_INPUT_BYTES)")
                        .arg(path)
                        .arg(limit));
    return bytes;
}

} // namespace vgn
