// Rotated text is laid out in a box of the object's size turned with it (width and height
// swap near 90 and 270 degrees, as preparation assumed when it broke the lines), then the
// painter turns about the object's centre. Plain lines are laid out once here and placed as
// QPainter::drawText places a single line in its rectangle; when every drawn line lies inside
// the object no clip is set, which on PDF saves a clip path and a full graphics state per memo.
#include "report/render/TextPainter.h"

#include "report/layout/TextMetrics.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <memory>
#include <vector>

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

// One line of a memo and its rectangle. `layout` is set for lines laid out here (plain,
// not justified); the others go through QPainter::drawText or drawJustified.
struct PlacedLine
{
    int index = 0;
    QRectF rect;
    bool justified = false;
    std::unique_ptr<QTextLayout> layout;
    QPointF at; // where the layout is drawn
};

// Characters QPainter::drawText rewrites before laying a line out (tabs and breaks become
// spaces, 0x9c separates length variants): such lines are left to it.
bool drawTextRewrites(const QString& line)
{
    for (const QChar c : line)
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n') || c.unicode() == 0x9c)
            return true;
    return false;
}

// Lays `line` out as QPainter::drawText(r, AlignVCenter | TextSingleLine | align, line) does for
// a left-to-right line without wrapping (trailing spaces counted, the line at the layout's top,
// centred on its ascent plus descent) and returns where it lands; `bounds` receives the box the
// text takes.
std::unique_ptr<QTextLayout> layOutLine(QPainter& p, const QString& line, const QRectF& r, Qt::Alignment align,
                                        QPointF& at, QRectF& bounds)
{
    auto layout = std::make_unique<QTextLayout>(line, p.font(), p.device());
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    option.setFlags(QTextOption::IncludeTrailingSpaces);
    option.setTextDirection(p.layoutDirection());
    layout->setTextOption(option);
    layout->beginLayout();
    QTextLine l = layout->createLine();
    if (l.isValid()) {
        l.setLineWidth(0x01000000);
        l.setPosition(QPointF(0, 0));
    }
    layout->endLayout();
    if (!l.isValid())
        return nullptr;
    const double height = l.ascent() + l.descent();
    const double yoff = (r.height() - height) / 2;
    double xoff = 0;
    if (align & Qt::AlignRight)
        xoff = r.width() - l.horizontalAdvance();
    else if (align & Qt::AlignHCenter)
        xoff = (r.width() - l.horizontalAdvance()) / 2;
    at = QPointF(r.x() + xoff, r.y() + yoff);
    bounds = QRectF(at.x(), at.y(), qMax(l.naturalTextWidth(), l.horizontalAdvance()), height);
    return layout;
}

// The lines that fall inside the object, each with its rectangle; plain ones laid out. Returns
// whether everything placed lies inside `within` (when false the caller clips).
bool placeLines(QPainter& p, const PreparedObject& o, const QRectF& box, const QRectF& within,
                std::vector<PlacedLine>& placed)
{
    const double block = o.lines.size() * o.lineHeight;
    double y = blockTop(o, box, block);
    Qt::Alignment align = horizontal(o.hAlign);
    if (align == Qt::AlignJustify)
        align = o.rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const QFont& font = p.font();
    const bool plainFont = !o.rightToLeft && !font.underline() && !font.strikeOut() && !font.overline();
    bool inside = true;
    placed.reserve(size_t(o.lines.size()));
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
        y += o.lineHeight;
        PlacedLine out;
        out.index = i;
        out.rect = r;
        out.justified = o.hAlign == HAlign::Block && !lastOfParagraph;
        if (line.isEmpty())
            continue; // nothing to draw, nothing to clip
        if (!out.justified && plainFont && !drawTextRewrites(line)) {
            QRectF bounds;
            out.layout = layOutLine(p, line, r, align, out.at, bounds);
            if (!out.layout)
                continue;
            // A line wider or taller than its rectangle is cut at that rectangle, inside the
            // object's gaps, as drawText cuts it: it is left to drawText.
            if (!r.contains(bounds))
                out.layout.reset();
            inside = inside && out.layout && within.contains(bounds);
        } else {
            inside = false;
        }
        placed.push_back(std::move(out));
    }
    return inside;
}

void drawPlaced(QPainter& p, const PreparedObject& o, const std::vector<PlacedLine>& placed)
{
    Qt::Alignment align = horizontal(o.hAlign);
    if (align == Qt::AlignJustify)
        align = o.rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const int flags =
        int(Qt::AlignVCenter | Qt::TextSingleLine | align) | (o.rightToLeft ? Qt::TextForceRightToLeft : 0);
    for (const PlacedLine& line : placed) {
        if (line.layout)
            line.layout->lineAt(0).draw(&p, line.at);
        else if (line.justified)
            drawJustified(p, line.rect, o.lines[line.index], o.font, o.rightToLeft);
        else
            p.drawText(line.rect, flags, o.lines[line.index]);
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
    QFont font = TextMetrics::font(o.font);
    // Right-to-left scripts such as Arabic need their letters joined, which unshaped text loses.
    if (o.rightToLeft)
        font.setStyleStrategy(QFont::PreferDefault);
    if (o.rotation == 0 && o.html.isEmpty() && !o.underlines) {
        // Font and pen are set for the object alone: no state to save when nothing is clipped.
        p.setFont(font);
        p.setPen(o.font.color);
        std::vector<PlacedLine> placed;
        if (placeLines(p, o, o.rect, o.rect, placed)) {
            drawPlaced(p, o, placed);
            return;
        }
        p.save();
        p.setClipRect(o.rect, Qt::IntersectClip);
        drawPlaced(p, o, placed);
        p.restore();
        return;
    }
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
    p.setFont(font);
    p.setPen(o.font.color);
    if (!o.html.isEmpty()) {
        drawFormatted(p, o, box);
    } else {
        std::vector<PlacedLine> placed;
        placeLines(p, o, box, box, placed);
        drawPlaced(p, o, placed);
    }
    p.restore();
}

} // namespace vgn::report
