// Small helpers shared by the Office Open XML exports: XML-safe text and PNG bytes of a picture.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QString>

namespace vgn::report::officexml {

// Escapes markup characters and drops the control characters XML 1.0 cannot hold.
inline QString text(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if (u < 0x20 && u != 0x09 && u != 0x0A)
            continue;
        if (u == 0xFFFE || u == 0xFFFF)
            continue;
        switch (u) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        default: out += c;
        }
    }
    return out;
}

// Drops the characters XML 1.0 cannot hold, for text handed to QXmlStreamWriter (which escapes
// the markup characters itself).
inline QString xmlChars(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (QChar c : s) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
            continue;
        out += c;
    }
    return out;
}

inline QByteArray png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline QString rgb(const QColor& c)
{
    return c.name(QColor::HexRgb).mid(1).toUpper();
}

constexpr qint64 emuPerPx = 9525; // English metric units per pixel at 96 dpi

} // namespace vgn::report::officexml
