// Drawing of the catalogue tree's pictures with QPainter on transparent images, so they
// need no image files and no platform plugin.
#include "module/core/RelacImages.h"

#include <QPainter>
#include <QPainterPath>

namespace vgn::module {

namespace {

QImage blank()
{
    QImage img(RelacImages::kSize, RelacImages::kSize, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

// A sheet with a folded corner and three text lines; the selected one is filled blue.
QImage leaf(bool selected)
{
    QImage img = blank();
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    QPainterPath sheet;
    sheet.moveTo(3, 1);
    sheet.lineTo(10, 1);
    sheet.lineTo(13, 4);
    sheet.lineTo(13, 14);
    sheet.lineTo(3, 14);
    sheet.closeSubpath();
    p.setPen(QColor(70, 70, 70));
    p.setBrush(selected ? QColor(120, 170, 240) : QColor(255, 255, 255));
    p.drawPath(sheet);
    p.drawLine(10, 1, 10, 4);
    p.drawLine(10, 4, 13, 4);
    p.setPen(selected ? QColor(255, 255, 255) : QColor(90, 90, 160));
    for (int y : {7, 9, 11})
        p.drawLine(5, y, 11, y);
    return img;
}

// A folder whose colour tells the depth of the entry.
QImage folder(int depth)
{
    static const QColor colours[] = {QColor(230, 180, 40), QColor(90, 160, 70),  QColor(70, 130, 200),
                                     QColor(190, 90, 60),  QColor(140, 90, 180), QColor(110, 110, 110)};
    const QColor c = colours[depth % 6];
    QImage img = blank();
    QPainter p(&img);
    p.setPen(c.darker(160));
    p.setBrush(c.lighter(120));
    p.drawRect(1, 3, 6, 2); // the tab
    p.setBrush(c);
    p.drawRect(1, 5, 13, 9);
    // Depth marks: one dot per level below the root, so neighbouring depths differ in shape too.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255));
    for (int i = 0; i < depth; ++i)
        p.drawRect(3 + 2 * i, 11, 1, 1);
    return img;
}

} // namespace

QList<QImage> RelacImages::create()
{
    QList<QImage> images;
    images << leaf(false) << leaf(true);
    for (int depth = 0; depth <= 5; ++depth)
        images << folder(depth);
    return images;
}

} // namespace vgn::module
