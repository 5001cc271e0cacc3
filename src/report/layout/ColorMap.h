// Delphi TColor values as layouts store them ($00BBGGRR, negative for system colours) turned
// into QColor. System colours come from the running application's palette, the platform's
// equivalent of the Windows scheme they name; without a GUI application, the classic Windows
// defaults stand in, so a headless run still prints every system colour as a colour.
#pragma once

#include <QColor>

namespace vgn::report {

class ColorMap
{
public:
    // clNone (and any colour the format marks as none) gives an invalid QColor.
    static QColor toQColor(qint64 delphiColor);
    // The system colour of Windows index `index` (COLOR_WINDOW = 5 ...); black for an unknown index.
    static QColor systemColor(int index);
};

} // namespace vgn::report
