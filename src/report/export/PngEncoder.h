// PNG files of rendered pages written through libpng with settings chosen for pages: rows
// unfiltered, zlib at a fast level, and pages whose every pixel is grey written as 8-bit greys.
// On text and rules that is several times faster than Qt's PNG writer (adaptive filters, the
// default level, always RGB) and gives smaller files. The pixels read back are the image's.
#pragma once

#include <QByteArray>
#include <QImage>

namespace vgn::report {

class PngEncoder
{
public:
    // The image as an 8-bit PNG: grey when every pixel is grey, else RGB (RGBA when it has an
    // alpha channel); its dots per metre as the pHYs chunk when set. Throws ExportError when
    // libpng fails.
    static QByteArray encode(const QImage& image);
};

} // namespace vgn::report
