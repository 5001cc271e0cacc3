// Small helpers shared by the XML-based exports: PNG bytes of a picture, colours and drawing
// units (their text goes through XmlText).
#pragma once

#include <QBuffer>
#include <QImage>
#include <QString>

#include "report/layout/PreparedReport.h"

namespace vgn::report::officexml {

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
