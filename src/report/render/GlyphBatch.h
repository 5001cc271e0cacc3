// Glyphs of text drawn one after another in the same font and colour, handed to the painter as
// one glyph run: on PDF a run is one text object with its font, colour and graphics state set
// once, where a run per line repeated them for every line of every row.
#pragma once

#include <QColor>
#include <QGlyphRun>
#include <QPointF>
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

    // Glyphs at their positions in the painter's coordinates; a change of font or colour draws
    // what is pending first.
    void add(const QRawFont& font, const QColor& color, const quint32* glyphs, const QPointF* positions, qsizetype count);
    // Draws what is pending. Whoever draws anything else on the painter calls this first, so
    // the page keeps its painting order.
    void flush();

private:
    QPainter& painter_;
    QRawFont font_;
    QColor color_;
    std::vector<quint32> glyphs_;
    std::vector<QPointF> positions_;
};

} // namespace vgn::report
