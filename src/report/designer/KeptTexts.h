// The texts the designer's own widgets draw, laid out once for the whole application: the same
// labels, names and values come back with every object selected and every window opened, and a
// text laid out anew costs more than drawing it. A text that fits is kept whole; a cut one, under
// the width it was cut to (with an ellipsis, as item views cut theirs).
#pragma once

#include <QStaticText>

class QFont;

namespace vgn::report {

// The text as one plain line in the font, cut to `width` pixels when one is given (>= 0).
QStaticText keptText(const QString& text, const QFont& font, int width = -1);

} // namespace vgn::report
