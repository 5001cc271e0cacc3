// Rotated text is laid out in a box of the object's size turned with it (width and height
// swap near 90 and 270 degrees, as preparation assumed when it broke the lines), then the
// painter turns about the object's centre.
#include "report/render/TextPainter.h"

#include "report/layout/TextMetrics.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <cmath>

namespace vgn::report {

namespace {

bool quarterTurned(double degrees)
{
    const double a = std::fmod(std::abs(degrees), 180.0);
    return a > 45 && a < 135;
}

Qt::Alignment horizontal(HAlign a)
{
    switch (a) {
    case HAlign::Right:
        return Qt::AlignRight;
    case HAlign::Center:
        return Qt::AlignHCenter;
    case HAlign::Block:
        return Qt::AlignJustify;
    case HAlign::Left:
        break;
    }
    return Qt::AlignLeft;
}

double blockTop(const PreparedObject& o, const QRectF& box, double block)
{
    if (o.vAlign == VAlign::Center)
        return box.top() + (box.height() - block) / 2;
    if (o.vAlign == VAlign::Bottom)
        return box.bottom() - o.gapY - block;
    return box.top() + o.gapY;
}

// A justified line: words at both edges, the spare width shared by the gaps between them.
void drawJustified(QPainter& p, const QRectF& line, const QString& text, const PreparedFont& font, bool rtl)
{
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.size() < 2) {
        p.drawText(line, Qt::AlignVCenter | Qt::TextSingleLine | (rtl ? Qt::AlignRight : Qt::AlignLeft),
                   text);
        return;
    }
    double used = 0;
    QList<double> widths;
    for (const QString& w : words) {
        widths << TextMetrics::textWidth(w, font);
        used += widths.back();
    }
    const double gap = (line.width() - used) / (words.size() - 1);
    double x = rtl ? line.right() : line.left();
    for (int i = 0; i < words.size(); ++i) {
        const double w = widths[i];
        const QRectF cell(rtl ? x - w : x, line.top(), w + 1, line.height());
        p.drawText(cell, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine | Qt::TextDontClip, words[i]);
        x += rtl ? -(w + gap) : (w + gap);
    }
}

void drawFormatted(QPainter& p, const PreparedObject& o, const QRectF& box)
{
    QTextDocument doc;
    doc.setDefaultFont(TextMetrics::font(o.font));
    doc.setDocumentMargin(0);
    QTextOption option(horizontal(o.hAlign));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(o.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    doc.setDefaultTextOption(option);
    doc.setDefaultStyleSheet(QStringLiteral("p { margin: 0; }"));
    doc.setHtml(QStringLiteral("<div style=\"white-space:pre-wrap\">%1</div>").arg(o.html));
    doc.setTextWidth(qMax(1.0, box.width() - 2 * o.gapX));
    const double top = blockTop(o, box, doc.size().height());
    p.translate(box.left() + o.gapX, top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, o.font.color);
    context.clip = QRectF(0, box.top() - top, box.width() - 2 * o.gapX, box.height());
    doc.documentLayout()->draw(&p, context);
}

void drawLines(QPainter& p, const PreparedObject& o, const QRectF& box)
{
    const double block = o.lines.size() * o.lineHeight;
    double y = blockTop(o, box, block);
    Qt::Alignment align = horizontal(o.hAlign);
    if (align == Qt::AlignJustify)
        align = o.rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const int flags =
        int(Qt::AlignVCenter | Qt::TextSingleLine | align) | (o.rightToLeft ? Qt::TextForceRightToLeft : 0);
    for (int i = 0; i < o.lines.size(); ++i) {
        const QString& line = o.lines[i];
        // Lines wholly outside an object that did not stretch are not drawn (nor extractable).
        if (y >= box.bottom() - 0.5 || y + o.lineHeight <= box.top() + 0.5) {
            y += o.lineHeight;
            continue;
        }
        const bool starts = o.paragraphStarts.contains(i);
        const bool lastOfParagraph =
            i + 1 == o.lines.size() ||
            (o.paragraphStarts.isEmpty() ? false : o.paragraphStarts.contains(i + 1));
        const double indent = starts ? o.paragraphGap : 0;
        QRectF r(box.left() + o.gapX, y, box.width() - 2 * o.gapX, o.lineHeight);
        if (o.rightToLeft)
            r.setRight(r.right() - indent);
        else
            r.setLeft(r.left() + indent);
        if (o.hAlign == HAlign::Block && !lastOfParagraph)
            drawJustified(p, r, line, o.font, o.rightToLeft);
        else
            p.drawText(r, flags, line);
        y += o.lineHeight;
    }
}

// Ruled lines under every text line, over the object's whole height, as on lined paper.
void drawUnderlines(QPainter& p, const PreparedObject& o, const QRectF& box)
{
    QPen pen(o.frameColor.isValid() ? o.frameColor : QColor(Qt::black));
    pen.setWidthF(qMax(0.1, o.frameWidth));
    p.setPen(pen);
    for (double y = box.top() + o.gapY + o.lineHeight; y <= box.bottom() + 0.01; y += o.lineHeight)
        p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
}

} // namespace

void TextPainter::draw(QPainter& p, const PreparedObject& o)
{
    if (o.lines.isEmpty() && o.html.isEmpty() && !o.underlines)
        return;
    p.save();
    p.setClipRect(o.rect, Qt::IntersectClip);
    QRectF box = o.rect;
    if (o.rotation != 0) {
        const QPointF centre = o.rect.center();
        const QSizeF size = quarterTurned(o.rotation) ? o.rect.size().transposed() : o.rect.size();
        p.translate(centre);
        p.rotate(-o.rotation);
        box = QRectF(QPointF(-size.width() / 2, -size.height() / 2), size);
    }
    if (o.underlines)
        drawUnderlines(p, o, box);
    QFont font = TextMetrics::font(o.font);
    // Right-to-left scripts such as Arabic need their letters joined, which unshaped text loses.
    if (o.rightToLeft)
        font.setStyleStrategy(QFont::PreferDefault);
    p.setFont(font);
    p.setPen(o.font.color);
    if (!o.html.isEmpty())
        drawFormatted(p, o, box);
    else
        drawLines(p, o, box);
    p.restore();
}

} // namespace vgn::report
