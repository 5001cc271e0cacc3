// The system colours a report may name, with the values of a default Windows colour scheme.
#include "report/layout/ColorMap.h"

namespace vgn::report {

QColor ColorMap::toQColor(qint64 c)
{
    if (c == 536870911 || c == 0x1FFFFFFF)
        return {};
    if (c < 0) {
        // 0xFF0000nn (new style) and 0x800000nn (old style): nn is the system colour index.
        const int index = int(quint64(c) & 0xFF);
        switch (index) {
        case 5: return QColor(255, 255, 255);  // clWindow
        case 8: return QColor(0, 0, 0);        // clWindowText
        case 15: return QColor(240, 240, 240); // clBtnFace
        case 16: return QColor(160, 160, 160); // clBtnShadow
        case 17: return QColor(109, 109, 109); // clGrayText
        case 13: return QColor(0, 120, 215);   // clHighlight
        case 14: return QColor(255, 255, 255); // clHighlightText
        case 20: return QColor(255, 255, 255); // clBtnHighlight
        case 4: return QColor(240, 240, 240);  // clMenu
        case 1: return QColor(0, 0, 0);        // clBackground
        default: return QColor(0, 0, 0);       // the text colours
        }
    }
    const quint32 v = quint32(c);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace vgn::report
