// Everything is drawn in the layout's own unit (pixels at 96 dpi) under a scaled transform, and
// text lines come broken from preparation, so every device shows the same page.
#include "report/render/PageRenderer.h"

#include "report/render/FramePainter.h"
#include "report/render/GlyphBatch.h"
#include "report/render/TextPainter.h"
#include "report/model/View.h"

#include <QPainter>
#include <QPainterPath>

namespace vgn::report {

namespace {

void drawPicture(QPainter& p, const PreparedObject& o)
{
    if (o.image.isNull())
        return;
    QSizeF size = o.image.size(); // image pixels shown as 96-dpi pixels when not stretched
    if (o.stretch) {
        size = o.keepAspectRatio ? size.scaled(o.rect.size(), Qt::KeepAspectRatio) : o.rect.size();
    }
    QPointF at = o.rect.topLeft();
    if (o.center)
        at += QPointF((o.rect.width() - size.width()) / 2, (o.rect.height() - size.height()) / 2);
    p.save();
    p.setClipRect(o.rect, Qt::IntersectClip);
    p.drawImage(QRectF(at, size), o.image);
    p.restore();
}

// A square box at the object's left edge, vertically centred; the mark inside when checked.
void drawCheckBox(QPainter& p, const PreparedObject& o)
{
    const double side = qMax(2.0, qMin(o.rect.width(), o.rect.height()) - 2);
    const QRectF box(o.rect.left() + 1, o.rect.top() + (o.rect.height() - side) / 2, side, side);
    QPen pen(o.checkColor);
    pen.setWidthF(1);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawRect(box);
    if (!o.checked)
        return;
    const QRectF in = box.adjusted(side * 0.2, side * 0.2, -side * 0.2, -side * 0.2);
    pen.setWidthF(qMax(1.0, side / 8));
    p.setPen(pen);
    if (o.checkStyle == QLatin1String("csCheck")) {
        const QPointF pts[] = {{in.left(), in.center().y()}, {in.left() + in.width() * 0.4, in.bottom()}, in.topRight()};
        p.drawPolyline(pts, 3);
    } else if (o.checkStyle == QLatin1String("csLineCross") || o.checkStyle == QLatin1String("csMinus")) {
        p.drawLine(QPointF(in.left(), in.center().y()), QPointF(in.right(), in.center().y()));
    } else {
        // Both strokes in one call: one path on PDF instead of two.
        const QLineF cross[] = {{in.topLeft(), in.bottomRight()}, {in.topRight(), in.bottomLeft()}};
        p.drawLines(cross, 2);
    }
}

void drawLine(QPainter& p, const PreparedObject& o)
{
    const FrameStyle style = o.sideLines.size() == 4 ? o.sideLines[0].style : FrameStyle::Solid;
    p.setPen(FramePainter::pen(o.frameColor, o.frameWidth, style));
    const QRectF& r = o.rect;
    if (o.diagonal)
        p.drawLine(r.topLeft(), r.bottomRight());
    else if (r.width() < r.height())
        p.drawLine(r.topLeft(), r.bottomLeft());
    else
        p.drawLine(r.topLeft(), r.topRight());
}

void drawShape(QPainter& p, const PreparedObject& o)
{
    const QPen pen = FramePainter::pen(o.frameColor, o.frameWidth, o.sideLines.size() == 4 ? o.sideLines[0].style
                                                                                           : FrameStyle::Solid);
    p.setPen(o.frameColor.isValid() ? pen : QPen(Qt::NoPen));
    const QRectF& r = o.rect;
    p.setBrush(FramePainter::fillBrush(o, r));
    if (o.shape == QLatin1String("skEllipse")) {
        p.drawEllipse(r);
    } else if (o.shape == QLatin1String("skRoundRectangle")) {
        const double radius = o.curve > 0 ? o.curve : qMin(r.width(), r.height()) / 4;
        p.drawRoundedRect(r, radius, radius);
    } else if (o.shape == QLatin1String("skTriangle")) {
        const QPointF pts[] = {{r.center().x(), r.top()}, r.bottomRight(), r.bottomLeft()};
        p.drawPolygon(pts, 3);
    } else if (o.shape == QLatin1String("skDiamond")) {
        const QPointF pts[] = {{r.center().x(), r.top()}, {r.right(), r.center().y()}, {r.center().x(), r.bottom()},
                               {r.left(), r.center().y()}};
        p.drawPolygon(pts, 4);
    } else if (o.shape == QLatin1String("skDiagonal1")) {
        p.drawLine(r.bottomLeft(), r.topRight());
    } else if (o.shape == QLatin1String("skDiagonal2")) {
        p.drawLine(r.topLeft(), r.bottomRight());
    } else {
        p.drawRect(r);
    }
}

} // namespace

namespace {

// Where drawing `o` may put ink besides its text: its rectangle, widened by its lines' width
// (and antialiasing) and by its shadow.
QRectF paintedArea(const PreparedObject& o)
{
    double width = o.frameWidth;
    for (const PreparedFrameLine& line : o.sideLines)
        width = qMax(width, line.width);
    const double margin = 3 * qMax(1.0, width) + 1;
    const double shadow = o.dropShadow ? qMax(0.0, o.shadowWidth) : 0;
    return o.rect.normalized().adjusted(-margin, -margin, margin + shadow, margin + shadow);
}

bool hasBackground(const PreparedObject& o)
{
    return o.dropShadow || o.gradient != GradientStyle::None || o.fill.isValid();
}

// The object on the painter after what the batch holds where the two meet; plain text joins
// the batch.
void drawObject(QPainter& p, const PreparedObject& o, GlyphBatch& batch)
{
    if (o.kind != PreparedKind::Text || hasBackground(o))
        batch.flushUnder(paintedArea(o));
    if (o.kind != PreparedKind::Shape)
        FramePainter::drawBackground(p, o);
    switch (o.kind) {
    case PreparedKind::Text: TextPainter::draw(p, o, &batch); break;
    case PreparedKind::Picture: drawPicture(p, o); break;
    case PreparedKind::CheckBox: drawCheckBox(p, o); break;
    case PreparedKind::Line: drawLine(p, o); return; // a line is its frame
    case PreparedKind::Shape: drawShape(p, o); return;
    }
    if (o.frameSides) {
        batch.flushUnder(paintedArea(o));
        FramePainter::drawFrame(p, o);
    }
}

} // namespace

void PageRenderer::renderObject(QPainter& p, const PreparedObject& o)
{
    GlyphBatch batch(p);
    drawObject(p, o, batch);
}

void PageRenderer::render(QPainter& p, const PreparedPage& page, double scale, bool paperBackground)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.scale(scale, scale);
    if (paperBackground)
        p.fillRect(QRectF(QPointF(0, 0), page.sizePx()), Qt::white);
    {
        GlyphBatch batch(p);
        for (const PreparedObject& o : page.objects)
            drawObject(p, o, batch);
    }
    p.restore();
}

} // namespace vgn::report
