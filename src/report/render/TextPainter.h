// The text of prepared memos: lines as preparation broke them with their alignment (justified
// lines spread to the full width), first-line indents, rules under the lines, right-to-left
// reading, rotation by any angle about the object's centre, and formatted text (tags, rich
// text) laid out by Qt's text engine.
#pragma once

#include "report/layout/PreparedReport.h"

class QPainter;

namespace vgn::report {

class TextPainter
{
public:
    static void draw(QPainter& p, const PreparedObject& o);
};

} // namespace vgn::report
