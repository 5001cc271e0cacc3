#include "report/render/GlyphBatch.h"

#include <QPainter>

namespace vgn::report {

void GlyphBatch::add(const QRawFont& font, const QColor& color, const quint32* glyphs, const QPointF* positions,
                     qsizetype count, const QRectF& box)
{
    if (count <= 0)
        return;
    if (!glyphs_.empty() && (color != color_ || font != font_))
        flush();
    if (glyphs_.empty()) {
        font_ = font;
        color_ = color;
    }
    // Ink may leave the line's box: accents over capitals, italic overhangs, wide glyphs. Half
    // the line's height around it is more than any of them takes.
    const double margin = box.height() / 2 + 1;
    const QRectF reach = box.adjusted(-margin, -margin, margin, margin);
    reach_ = glyphs_.empty() ? reach : reach_.united(reach);
    glyphs_.insert(glyphs_.end(), glyphs, glyphs + count);
    positions_.insert(positions_.end(), positions, positions + count);
}

void GlyphBatch::flush()
{
    if (glyphs_.empty())
        return;
    QGlyphRun run;
    run.setRawFont(font_);
    run.setRawData(glyphs_.data(), positions_.data(), int(glyphs_.size()));
    painter_.setPen(color_);
    painter_.drawGlyphRun(QPointF(0, 0), run);
    glyphs_.clear();
    positions_.clear();
}

} // namespace vgn::report
