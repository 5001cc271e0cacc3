// Delphi TColor values as layouts store them ($00BBGGRR, negative for system colours) turned
// into QColor. System colours take the classic Windows defaults, as a printed page would show.
#pragma once

#include <QColor>

namespace vgn::report {

class ColorMap
{
public:
    // clNone (and any colour the format marks as none) gives an invalid QColor.
    static QColor toQColor(qint64 delphiColor);
};

} // namespace vgn::report
