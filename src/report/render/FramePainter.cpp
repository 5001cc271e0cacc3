// A double line is two thin lines a line-width apart, the outer on the frame's edge and the
// inner inside the object, as double frames print; dotted styles use round dots so they stay
// dots at any zoom.
#include "report/render/FramePainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

namespace vgn::report {

// Paints the shadow and fill behind a prepared object and the lines around it, straight from the
// object's fields. The page renderer calls drawBackground before the object's content and
// drawFrame after it, so frame lines lie over text and pictures. Both build on pen and fillBrush,
// which it also uses directly for line and shape objects. Nothing is stored between calls, but
// drawFrame leaves its pen and brush set on the painter.
QPen FramePainter::pen(const QColor& color, double width, FrameStyle style)
{
    QPen pen(color);
    // A QPen of width 0 is cosmetic, one device pixel at any scale; the floor keeps thin lines
    // scaling with the page.
    pen.setWidthF(qMax(0.1, width));
    pen.setCapStyle(Qt::SquareCap);
    switch (style) {
    case FrameStyle::Dash:
        pen.setStyle(Qt::DashLine);
        // Square caps would lengthen each dash by half a width at both ends and eat into the gaps.
        pen.setCapStyle(Qt::FlatCap);
        break;
    case FrameStyle::Dot:
        // Pattern lengths count in pen widths: at width 2 a dot is 2 long and its gap 4.
        pen.setDashPattern({1, 2});
        pen.setCapStyle(Qt::FlatCap);
        break;
    case FrameStyle::DashDot:
        pen.setStyle(Qt::DashDotLine);
        pen.setCapStyle(Qt::FlatCap);
        break;
    case FrameStyle::DashDotDot:
        pen.setStyle(Qt::DashDotDotLine);
        pen.setCapStyle(Qt::FlatCap);
        break;
    case FrameStyle::Solid:
    case FrameStyle::Double:
        break;
    }
    return pen;
}

QBrush FramePainter::fillBrush(const PreparedObject& o, const QRectF& r)
{
    switch (o.gradient) {
    case GradientStyle::None:
        break;
    case GradientStyle::Horizontal:
    case GradientStyle::Vertical: {
        QLinearGradient g(r.topLeft(),
                          o.gradient == GradientStyle::Horizontal ? r.topRight() : r.bottomLeft());
        g.setColorAt(0, o.gradientStart);
        g.setColorAt(1, o.gradientEnd);
        return g;
    }
    case GradientStyle::HorizCenter:
    case GradientStyle::VertCenter: {
        QLinearGradient g(r.topLeft(),
                          o.gradient == GradientStyle::HorizCenter ? r.topRight() : r.bottomLeft());
        g.setColorAt(0, o.gradientStart);
        g.setColorAt(0.5, o.gradientEnd);
        g.setColorAt(1, o.gradientStart);
        return g;
    }
    case GradientStyle::Elliptic:
    case GradientStyle::Rectangle: {
        // For a 200 x 100 rectangle the radius is 100; the corners, about 112 from the centre,
        // keep the plain start colour.
        QRadialGradient g(r.center(), qMax(r.width(), r.height()) / 2);
        g.setColorAt(0, o.gradientEnd);
        g.setColorAt(1, o.gradientStart);
        return g;
    }
    }
    return o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush);
}

void FramePainter::drawBackground(QPainter& p, const PreparedObject& o)
{
    const QRectF& r = o.rect;
    if (o.dropShadow && o.shadowColor.isValid() && o.shadowWidth > 0) {
        const double s = o.shadowWidth;
        // The strips meet without overlapping, so a translucent shadow stays even: for a 100 x 50
        // object at the origin and s = 4, this covers x 100-104, y 4-54, the next x 4-100, y
        // 50-54.
        p.fillRect(QRectF(r.right(), r.top() + s, s, r.height()), o.shadowColor);
        p.fillRect(QRectF(r.left() + s, r.bottom(), r.width() - s, s), o.shadowColor);
    }
    const QBrush brush = fillBrush(o, r);
    if (brush.style() != Qt::NoBrush)
        p.fillRect(r, brush);
}

void FramePainter::drawFrame(QPainter& p, const PreparedObject& o)
{
    if (!o.frameSides)
        return;
    const QRectF& r = o.rect;
    struct Side
    {
        int bit;
        QPointF a, b;
        QPointF inward; // unit vector into the object
    };
    // The order must match sideLines, which is read with the same index: left, right, top, bottom.
    const Side sides[] = {{FrameLeft, r.topLeft(), r.bottomLeft(), {1, 0}},
                          {FrameRight, r.topRight(), r.bottomRight(), {-1, 0}},
                          {FrameTop, r.topLeft(), r.topRight(), {0, 1}},
                          {FrameBottom, r.bottomLeft(), r.bottomRight(), {0, -1}}};
    p.setBrush(Qt::NoBrush);
    for (int i = 0; i < 4; ++i) {
        const Side& s = sides[i];
        if (!(o.frameSides & s.bit))
            continue;
        PreparedFrameLine line{o.frameColor, o.frameWidth, FrameStyle::Solid};
        if (o.sideLines.size() == 4)
            line = o.sideLines[i];
        if (!line.color.isValid() || line.width <= 0)
            continue;
        if (line.style == FrameStyle::Double) {
            const double w = qMax(0.5, line.width);
            p.setPen(pen(line.color, w, FrameStyle::Solid));
            p.drawLine(s.a, s.b);
            // Twice the width between centres leaves one width blank: at w = 1 a right edge at x =
            // 100 gets its second line at 98.
            const QPointF shift = s.inward * (2 * w);
            p.drawLine(s.a + shift, s.b + shift);
        } else {
            p.setPen(pen(line.color, line.width, line.style));
            p.drawLine(s.a, s.b);
        }
    }
}

} // namespace vgn::report
