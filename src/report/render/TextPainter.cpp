// Rotated text is laid out in a box of the object's size turned with it (width and height
// swap near 90 and 270 degrees, as preparation assumed when it broke the lines), then the
// painter turns about the object's centre. Plain lines are laid out once here and placed as
// QPainter::drawText places a single line in its rectangle; when every drawn line lies inside
// the object no clip is set, which on PDF saves a clip path and a full graphics state per memo.
#include "report/render/TextPainter.h"

#include "report/layout/TextMetrics.h"
#include "report/model/View.h"
#include "report/render/GlyphBatch.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRawFont>
#include <QTextDocument>
#include <QTextLayout>
#include <cmath>
#include <memory>
#include <optional>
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

// One line of a memo and its rectangle. Plain lines are placed here: as glyphs (`glyphCount`
// of them from `glyphStart` in the memo's glyph list) when the font lays their text out glyph
// by glyph, else as a `layout`; the others go through QPainter::drawText or drawJustified.
struct PlacedLine
{
    int index = 0;
    QRectF rect;
    bool justified = false;
    int glyphStart = 0;
    int glyphCount = 0;
    QRectF glyphBox; // the box the glyphs take
    std::unique_ptr<QTextLayout> layout;
    QPointF at; // where the layout is drawn
};

// The glyphs of a memo's plain lines, at their places in page coordinates.
struct PlacedGlyphs
{
    const QRawFont* font = nullptr;
    std::vector<quint32> glyphs;
    std::vector<QPointF> positions;
};

// The memo's QFont, made when a line needs more than its glyphs (most memos never do).
class MemoFont
{
public:
    explicit MemoFont(const PreparedObject& o) : o_(o) {}
    const QFont& get()
    {
        if (!font_) {
            font_ = TextMetrics::font(o_.font);
            // Right-to-left scripts such as Arabic need their letters joined, which unshaped
            // text loses.
            if (o_.rightToLeft)
                font_->setStyleStrategy(QFont::PreferDefault);
        }
        return *font_;
    }

private:
    const PreparedObject& o_;
    std::optional<QFont> font_;
};

// Buffers reused from memo to memo on each thread; emptied when the memo is drawn, so no
// layout outlives its memo.
struct MemoScratch
{
    std::vector<PlacedLine> placed;
    PlacedGlyphs glyphs;
    void clear()
    {
        placed.clear();
        glyphs.font = nullptr;
        glyphs.glyphs.clear();
        glyphs.positions.clear();
    }
};

class Scratch
{
public:
    Scratch() : buffers_(shared()) { buffers_.clear(); }
    ~Scratch() { buffers_.clear(); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    MemoScratch* operator->() { return &buffers_; }

private:
    static MemoScratch& shared()
    {
        thread_local MemoScratch buffers;
        return buffers;
    }
    MemoScratch& buffers_;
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

// Where a line of `width` and `height` lands in `r` when it is drawn as
// QPainter::drawText(r, AlignVCenter | TextSingleLine | align, line) draws a left-to-right line
// without wrapping: trailing spaces counted, centred on its ascent plus descent.
QPointF lineOrigin(const QRectF& r, Qt::Alignment align, double width, double height)
{
    double xoff = 0;
    if (align & Qt::AlignRight)
        xoff = r.width() - width;
    else if (align & Qt::AlignHCenter)
        xoff = (r.width() - width) / 2;
    return QPointF(r.x() + xoff, r.y() + (r.height() - height) / 2);
}

// A text layout keeps positions in 1/64 pixel steps: the line's origin is cut to them (towards
// zero, as Qt's fixed-point numbers take a real) and each glyph lies the sum of the advances
// before it further on.
double layoutStep(double v)
{
    return double(int(v * 64)) / 64.0;
}

// Lays `line` out as QPainter::drawText does (see lineOrigin) and returns where it lands;
// `bounds` receives the box the text takes.
std::unique_ptr<QTextLayout> layOutLine(QPainter& p, MemoFont& font, const QString& line, const QRectF& r,
                                        Qt::Alignment align, QPointF& at, QRectF& bounds)
{
    auto layout = std::make_unique<QTextLayout>(line, font.get(), p.device());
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
    at = lineOrigin(r, align, l.horizontalAdvance(), height);
    bounds = QRectF(at.x(), at.y(), qMax(l.naturalTextWidth(), l.horizontalAdvance()), height);
    return layout;
}

// The line as glyphs, when its font lays it out glyph by glyph; false otherwise. `bounds`
// receives the box the text takes.
bool placeGlyphs(const PreparedObject& o, const QString& line, const QRectF& r, Qt::Alignment align,
                 PlacedGlyphs& out, PlacedLine& placed, QRectF& bounds)
{
    thread_local TextMetrics::PlainGlyphs plain;
    if (!TextMetrics::plainGlyphs(line, o.font, plain))
        return false;
    const double height = plain.ascent + plain.descent;
    const QPointF at = lineOrigin(r, align, plain.width, height);
    bounds = QRectF(at.x(), at.y(), plain.width, height);
    out.font = plain.font;
    placed.glyphStart = int(out.glyphs.size());
    placed.glyphCount = int(plain.glyphs.size());
    double x = layoutStep(at.x());
    const double baseline = layoutStep(at.y()) + plain.ascent;
    for (qsizetype i = 0; i < plain.glyphs.size(); ++i) {
        out.glyphs.push_back(plain.glyphs[i]);
        out.positions.emplace_back(x, baseline);
        x += plain.advances[i];
    }
    return true;
}

// The lines that fall inside the object, each with its rectangle; plain ones placed. Returns
// whether everything placed lies inside `within` (when false the caller clips).
bool placeLines(QPainter& p, MemoFont& font, const PreparedObject& o, const QRectF& box, const QRectF& within,
                std::vector<PlacedLine>& placed, PlacedGlyphs& glyphs)
{
    const double block = o.lines.size() * o.lineHeight;
    double y = blockTop(o, box, block);
    Qt::Alignment align = horizontal(o.hAlign);
    if (align == Qt::AlignJustify)
        align = o.rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const bool plainFont = !o.rightToLeft && !(o.font.style & (FontUnderline | FontStrikeOut));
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
            const size_t glyphsBefore = glyphs.glyphs.size();
            if (!placeGlyphs(o, line, r, align, glyphs, out, bounds)) {
                out.layout = layOutLine(p, font, line, r, align, out.at, bounds);
                if (!out.layout)
                    continue;
            }
            // A line wider or taller than its rectangle is cut at that rectangle, inside the
            // object's gaps, as drawText cuts it: it is left to drawText.
            if (!r.contains(bounds)) {
                out.layout.reset();
                out.glyphCount = 0;
                glyphs.glyphs.resize(glyphsBefore);
                glyphs.positions.resize(glyphsBefore);
            }
            out.glyphBox = bounds;
            inside = inside && (out.layout || out.glyphCount > 0) && within.contains(bounds);
        } else {
            inside = false;
        }
        placed.push_back(std::move(out));
    }
    return inside;
}

// Draws the placed lines: glyphs through the batch, the rest with the object's font and pen
// on the painter (after what the batch holds).
void drawPlaced(QPainter& p, MemoFont& font, const PreparedObject& o, const std::vector<PlacedLine>& placed,
                const PlacedGlyphs& glyphs, GlyphBatch& batch)
{
    Qt::Alignment align = horizontal(o.hAlign);
    if (align == Qt::AlignJustify)
        align = o.rightToLeft ? Qt::AlignRight : Qt::AlignLeft;
    const int flags =
        int(Qt::AlignVCenter | Qt::TextSingleLine | align) | (o.rightToLeft ? Qt::TextForceRightToLeft : 0);
    bool painterReady = false;
    for (const PlacedLine& line : placed) {
        if (line.glyphCount > 0) {
            batch.add(*glyphs.font, o.font.color, glyphs.glyphs.data() + line.glyphStart,
                      glyphs.positions.data() + line.glyphStart, line.glyphCount, line.glyphBox);
            continue;
        }
        batch.flush();
        if (!painterReady) {
            p.setFont(font.get());
            p.setPen(o.font.color);
            painterReady = true;
        }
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

void TextPainter::draw(QPainter& p, const PreparedObject& o, GlyphBatch* batch)
{
    if (o.lines.isEmpty() && o.html.isEmpty() && !o.underlines)
        return;
    if (!batch) {
        GlyphBatch own(p);
        draw(p, o, &own);
        return;
    }
    MemoFont font(o);
    if (o.rotation == 0 && o.html.isEmpty() && !o.underlines) {
        // Nothing clipped: no state to save, and the glyphs may join those of the memos before.
        Scratch memo;
        if (placeLines(p, font, o, o.rect, o.rect, memo->placed, memo->glyphs)) {
            drawPlaced(p, font, o, memo->placed, memo->glyphs, *batch);
            return;
        }
        batch->flush();
        p.save();
        p.setClipRect(o.rect, Qt::IntersectClip);
        drawPlaced(p, font, o, memo->placed, memo->glyphs, *batch);
        batch->flush();
        p.restore();
        return;
    }
    batch->flush();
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
    p.setFont(font.get());
    p.setPen(o.font.color);
    if (!o.html.isEmpty()) {
        drawFormatted(p, o, box);
    } else {
        Scratch memo;
        placeLines(p, font, o, box, box, memo->placed, memo->glyphs);
        drawPlaced(p, font, o, memo->placed, memo->glyphs, *batch);
        batch->flush();
    }
    p.restore();
}

} // namespace vgn::report
