// Picture data in Picture.PropData: entry "Data", a binary of the graphic class name (a short
// string) and the class's own stream; TBitmap streams carry a 32-bit size before the BMP file.
#include "report/model/PictureView.h"

#include "report/model/PropData.h"

#include <QBuffer>
#include <QImageReader>

namespace vgn::report {

namespace {
struct Graphic
{
    QString className;
    QByteArray bytes;
};

// The first binary entry decides the result and entries of other types are passed over. Errors
// from the hex or stream decoding are not caught, so callers can see PropDataError; no picture at
// all gives an empty Graphic.
Graphic graphicOf(const PropertyList& props)
{
    const QString* hex = props.find(u"Picture.PropData");
    if (!hex || hex->isEmpty())
        return {};
    for (const PropDataEntry& e : PropData::entries(PropData::fromHex(*hex))) {
        const PropValue v = PropData::decode(e.raw);
        if (v.type != PropValue::Type::Binary)
            continue;
        if (e.name == "PNG") // FastReport FMX: raw PNG, no class name
            return {QStringLiteral("PNG"), v.binary};
        if (v.binary.isEmpty())
            return {};
        // The first byte is the length of the class name. For "TBitmap" it is 7, the name takes
        // bytes 1 to 7 and the rest starts at 8. A name that fills the binary exactly is accepted
        // and leaves no image bytes.
        const int n = quint8(v.binary[0]);
        if (n + 1 > v.binary.size())
            throw PropDataError("PropData: truncated picture class name");
        Graphic g{QString::fromLatin1(v.binary.mid(1, n)), v.binary.mid(1 + n)};
        // Only TBitmap carries the size field; it is dropped without being used, so that callers
        // get a plain BMP file.
        if (g.className == QLatin1String("TBitmap") && g.bytes.size() >= 4)
            g.bytes = g.bytes.mid(4);
        return g;
    }
    return {};
}
} // namespace

PictureView::PictureView(const QString& className) : View(className) {}

QString PictureView::pictureClass() const
{
    return graphicOf(properties_).className;
}

QByteArray PictureView::pictureBytes() const
{
    return graphicOf(properties_).bytes;
}

QSize PictureView::pictureSize() const
{
    // The buffer works on this array without a copy, so the array has to be a named local that
    // outlives the reader.
    QByteArray bytes = pictureBytes();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    return size.isValid() ? size : QSize();
}

void PictureView::setPicture(const QString& graphicClass, const QByteArray& imageBytes)
{
    if (imageBytes.isEmpty()) {
        properties_.remove(u"Picture.PropData");
        return;
    }
    QByteArray payload;
    // A short string keeps its length in one byte, so a longer name is cut to 255.
    const QByteArray cls = graphicClass.toLatin1().left(255);
    payload.append(char(cls.size()));
    payload.append(cls);
    // Writes the low byte first, the order in which Cursor::u32() reads it back.
    auto put32 = [](QByteArray& out, quint32 n) {
        for (int i = 0; i < 4; ++i)
            out.append(char((n >> (8 * i)) & 0xFF));
    };
    // Counterpart of the four bytes graphicOf() strips; the two must change together.
    if (graphicClass == QLatin1String("TBitmap"))
        put32(payload, quint32(imageBytes.size()));
    payload.append(imageBytes);
    QByteArray raw;
    // 0x0A marks a binary value, followed by its length. A TBitmap of 100 bytes has a payload of 1
    // + 7 + 4 + 100 = 112, so raw starts 0A 70 00 00 00.
    raw.append(char(0x0A));
    put32(raw, quint32(payload.size()));
    raw.append(payload);
    properties_.set(QStringLiteral("Picture.PropData"), PropData::toHex(PropData::encode({{"Data", raw}})));
}

CheckBoxView::CheckBoxView(const QString& className) : View(className) {}

} // namespace vgn::report
