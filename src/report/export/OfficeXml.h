// Small helpers shared by the XML-based exports: text cleaned of what XML cannot hold (the
// writers escape markup themselves), PNG bytes of a picture, colours and drawing units.
#pragma once

#include <QBuffer>
#include <QImage>
#include <QString>

#include "report/layout/PreparedReport.h"

namespace vgn::report::officexml {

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

// A cell or box has one fill colour: a gradient shows as its starting colour.
inline QColor cellFill(const PreparedObject& o)
{
    return o.gradient != GradientStyle::None ? o.gradientStart : o.fill;
}

inline QString rgb(const QColor& c)
{
    return c.name(QColor::HexRgb).mid(1).toUpper();
}

constexpr qint64 emuPerPx = 9525; // English metric units per pixel at 96 dpi

} // namespace vgn::report::officexml
