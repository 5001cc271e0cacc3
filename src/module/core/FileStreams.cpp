// Files are read with QFile, whose destructor closes them, so a failed read leaves no
// open handle behind.
#include "module/core/FileStreams.h"

#include <QFile>
#include <QIODevice>

namespace vgn::module {
namespace {
constexpr qint64 kBlockSize = 1024;
}

QByteArray FileToByteArray(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw FileStreamError(QStringLiteral("No se puede abrir el archivo %1").arg(FileName), file.errorString());
    // Sized to the file's length first; a file that grows meanwhile extends the array.
    QByteArray bytes;
    bytes.resize(file.size());
    qint64 at = 0;
    for (;;) {
        if (bytes.size() < at + kBlockSize)
            bytes.resize(at + kBlockSize);
        const qint64 got = file.read(bytes.data() + at, kBlockSize);
        if (got < 0)
            throw FileStreamError(QStringLiteral("No se puede leer el archivo %1").arg(FileName), file.errorString());
        at += got;
        if (got < kBlockSize)
            break;
    }
    bytes.resize(at);
    return bytes;
}

void CopyToStream(const QByteArray& InArray, QIODevice& outStream)
{
    if (!outStream.isWritable())
        throw FileStreamError(QStringLiteral("El flujo de destino no admite escritura"));
    const qint64 written = outStream.write(InArray);
    if (written != InArray.size())
        throw FileStreamError(QStringLiteral("No se pudo copiar el contenido al flujo de destino"),
                              outStream.errorString());
}

} // namespace vgn::module
