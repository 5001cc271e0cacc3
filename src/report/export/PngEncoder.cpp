// libpng reports errors by longjmp: the function that calls setjmp keeps only plain values,
// and the output grows in a buffer owned by the caller, so a jump skips no destructor and
// leaks nothing.
#include "report/export/PngEncoder.h"

#include "report/export/ExportError.h"

#include <csetjmp>
#include <new>
#include <png.h>

namespace vgn::report {

namespace {

struct Output
{
    QByteArray* bytes;
    QByteArray* grayRow; // one row of grey bytes, when the page is written as greys
    char error[200];
};

// True when every pixel of an opaque image is a grey (red, green and blue alike): printed
// pages mostly are, and as 8-bit greys they are a third of the bytes to compress, with the
// same pixels when read back.
bool allGrey(const QImage& image)
{
    if (image.hasAlphaChannel())
        return false;
    const int width = image.width(); // QImage::width() is not inlined
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const QRgb c = row[x];
            if (qRed(c) != qGreen(c) || qGreen(c) != qBlue(c))
                return false;
        }
    }
    return true;
}

void writeBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<Output*>(png_get_io_ptr(png));
    try {
        out->bytes->append(reinterpret_cast<const char*>(data), qsizetype(length));
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flushNothing(png_structp) {}

void keepError(png_structp png, png_const_charp message)
{
    auto* out = static_cast<Output*>(png_get_error_ptr(png));
    qstrncpy(out->error, message ? message : "unknown error", sizeof out->error);
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

// Writes `image` (Format_RGB32 or Format_ARGB32) into `out`; false with out.error set when
// libpng fails.
bool writePng(const QImage& image, Output& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, keepError, ignoreWarning);
    if (!png) {
        qstrncpy(out.error, "libpng could not start", sizeof out.error);
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        if (!out.error[0])
            qstrncpy(out.error, "libpng could not start", sizeof out.error);
        return false;
    }
    png_set_write_fn(png, &out, writeBytes, flushNothing);
    const bool alpha = image.hasAlphaChannel();
    const int colourType = out.grayRow ? PNG_COLOR_TYPE_GRAY : alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8, colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (image.dotsPerMeterX() > 0 && image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(image.dotsPerMeterX()), png_uint_32(image.dotsPerMeterY()),
                     PNG_RESOLUTION_METER);
    // Pages are mostly flat paper and sharp strokes: unfiltered rows compress best at the
    // fast levels, and choosing a filter per row costs as much as the compression itself.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, 3);
    png_write_info(png, info);
    if (out.grayRow) {
        auto* grey = reinterpret_cast<png_bytep>(out.grayRow->data());
        const int width = image.width();
        for (int y = 0; y < image.height(); ++y) {
            const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
            for (int x = 0; x < width; ++x)
                grey[x] = png_byte(qBlue(row[x]));
            png_write_row(png, grey);
        }
    } else {
        // QImage keeps 32-bit pixels as 0xAARRGGBB words: B, G, R, A bytes in memory.
        if (Q_BYTE_ORDER == Q_LITTLE_ENDIAN)
            png_set_bgr(png);
        else if (alpha)
            png_set_swap_alpha(png);
        if (!alpha)
            png_set_filler(png, 0, Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
        for (int y = 0; y < image.height(); ++y)
            png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

QByteArray PngEncoder::encode(const QImage& image)
{
    if (image.isNull())
        throw ExportError(QStringLiteral("There is no picture to write as PNG"));
    const QImage pixels = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32
                                                                              : QImage::Format_RGB32);
    QByteArray bytes;
    // Text pages come out at about a twentieth of their pixels.
    bytes.reserve(qsizetype(pixels.sizeInBytes() / 16));
    QByteArray greyRow;
    if (allGrey(pixels))
        greyRow.resize(pixels.width());
    Output out{&bytes, greyRow.isEmpty() ? nullptr : &greyRow, {}};
    if (!writePng(pixels, out))
        throw ExportError(QStringLiteral("The PNG file could not be written"), QString::fromLatin1(out.error));
    return bytes;
}

} // namespace vgn::report
