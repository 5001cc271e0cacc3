// Whole files into memory and byte arrays into streams, as the screen loads a picture and
// the layout editing reads a layout file. The file is closed on every path.
#pragma once

#include "base/Error.h"

#include <QByteArray>
#include <QString>

class QIODevice;

namespace vgn::module {

// A file that cannot be opened or read, a stream that takes fewer bytes than given.
class FileStreamError : public Error
{
public:
    using Error::Error;
};

// The bytes of the file `FileName`, read in blocks of at most 1024 bytes until a block
// delivers fewer. Throws FileStreamError (the file name as detail) when the file is
// missing, cannot be opened or a read fails; an empty file gives an empty array.
QByteArray FileToByteArray(const QString& FileName);

// Writes every byte of `InArray` to `outStream` at its current position, in one write.
// Throws FileStreamError when the stream is not writable or takes fewer bytes.
void CopyToStream(const QByteArray& InArray, QIODevice& outStream);

} // namespace vgn::module
