// Glyphs of text drawn one after another in the same font and colour, handed to the painter as
// one glyph run: on PDF a run is one text object with its font, colour and graphics state set
// once, where a run per line repeated them for every line of every row. What is drawn in
// between and lies clear of the pending text (a row's check box beside its name) may be drawn
// before it: the page looks the same, since the two share no point.
#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QPointF>
#include <QRectF>
#include <QRawFont>
#include <vector>

class QPainter;

namespace vgn::report {

class GlyphBatch
{
public:
    explicit GlyphBatch(QPainter& painter) : painter_(painter) {}
    ~GlyphBatch() { flush(); }
    GlyphBatch(const GlyphBatch&) = delete;
    GlyphBatch& operator=(const GlyphBatch&) = delete;

    // Glyphs at their positions in the painter's coordinates, `box` the line they make (its
    // advance and its ascent plus descent); a change of font or colour draws what is pending
    // first.
    void add(const QRawFont& font, const QColor& color, const quint32* glyphs, const QPointF* positions, qsizetype count,
             const QRectF& box);
    // Draws what is pending. Whoever draws anything else on the painter calls this (or
    // flushUnder) first, so the page keeps its painting order.
    void flush();
    // Draws what is pending when it may share a point with `area` (painter coordinates),
    // which is about to be painted with the same transform.
    void flushUnder(const QRectF& area)
    {
        if (!glyphs_.empty() && reach_.intersects(area))
            flush();
    }

private:
    QPainter& painter_;
    QRawFont font_;
    QColor color_;
    std::vector<quint32> glyphs_;
    std::vector<QPointF> positions_;
    QRectF reach_; // where the pending glyphs may put ink
};

} // namespace vgn::report
