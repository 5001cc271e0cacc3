// The text of prepared memos: lines as preparation broke them with their alignment (justified
// lines spread to the full width), first-line indents, rules under the lines, right-to-left
// reading, rotation by any angle about the object's centre, and formatted text (tags, rich
// text) laid out by Qt's text engine.
#pragma once

#include "report/layout/PreparedReport.h"

class QPainter;

namespace vgn::report {

class GlyphBatch;

class TextPainter
{
public:
    // Plain lines go into `batch` when one is given (its owner flushes it before drawing
    // anything else); without one they are drawn at once.
    static void draw(QPainter& p, const PreparedObject& o, GlyphBatch* batch = nullptr);
};

} // namespace vgn::report
