// Reading a file a user names (a layout, a CSV): only a regular file (or a link to one),
// never a device or a FIFO that could block or run on without end, and not past a size
// limit (VGN_MAX_INPUT_BYTES, default 256 MB). Every refusal is a vgn::Error naming the file.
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
    // Throws vgn::Error unless `path` may be read as an input within `limit` bytes.
    static void check(const QString& path, qint64 limit = sizeLimit());
    // The whole file; throws vgn::Error.
    static QByteArray read(const QString& path, qint64 limit = sizeLimit());
};

} // namespace vgn
