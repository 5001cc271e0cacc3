// Reading a file a user names (a layout, a CSV): only a regular file (or a link to one),
// never a device or a FIFO that could block or run on without end, and not past a size
// limit (VGN_MAX_INPUT_BYTES, default 256 MB). "-" is standard input, read to its end within
// the same limit; it can be read once in a process, so of a command's inputs only one may be
// "-" (a file named "-" is reached as "./-"). Every refusal is a vgn::Error naming the input.
#pragma once

#include <QByteArray>
#include <QString>

namespace vgn {

class InputFile
{
public:
    static constexpr qint64 kDefaultLimit = 256LL * 1024 * 1024;

    // The limit in force: the environment's when it is a positive number of bytes.
    static qint64 sizeLimit();
    static bool isStandardInput(const QString& path) { return path == QLatin1String("-"); }
    // Throws vgn::Error unless `path` may be read as an input within `limit` bytes (for "-":
    // unless standard input was already read).
    static void check(const QString& path, qint64 limit = sizeLimit());
    // The whole file, or all of standard input for "-"; throws vgn::Error.
    static QByteArray read(const QString& path, qint64 limit = sizeLimit());
};

} // namespace vgn
