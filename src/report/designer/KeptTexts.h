// The texts the designer's own widgets draw, laid out once for the whole application: the same
// labels, names and values come back with every object selected and every window opened, and a
// text laid out anew costs more than drawing it. A text that fits is kept whole; a cut one, under
// the width it was cut to (with an ellipsis, as item views cut theirs).
#pragma once

#include <QStaticText>
#include <QTextOption>

class QFont;

namespace vgn::report {

// The text as one plain line in the font, cut to `width` pixels when one is given (>= 0).
QStaticText keptText(const QString& text, const QFont& font, int width = -1);
// Plain text in lines of `lineWidth` (its line breaks kept, wrapped or not), aligned in them,
// with how many lines it took.
struct KeptLines
{
    QStaticText text;
    int lines = 1;
};
KeptLines keptLines(const QString& text, const QFont& font, qreal lineWidth, Qt::Alignment alignment,
                    QTextOption::WrapMode wrap);

} // namespace vgn::report
