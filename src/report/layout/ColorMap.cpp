// System colours: each Windows index has its palette role and its classic default. Negative
// values are $FF0000nn (newer files) or $800000nn (older ones); nn is the index.
#include "report/layout/ColorMap.h"

#include <QGuiApplication>
#include <QPalette>

namespace vgn::report {

namespace {

// Turns colour numbers from a layout into QColor. toQColor sorts a value into none, system colour
// or plain colour; for a system colour it passes the low byte to systemColor, which picks one
// table row and takes either its palette entry or its fixed RGB. The choice is made on each call
// and nothing is cached, so a changed application palette shows in the next lookup.
struct SystemColor
{
    QPalette::ColorGroup group;
    QPalette::ColorRole role;
    // Used only when no QGuiApplication is running; the group and role above are ignored then.
    QRgb windowsDefault;
};

// Indexed by the Windows COLOR_* number.
const SystemColor systemColors[] = {
    {QPalette::Active, QPalette::Mid, qRgb(200, 200, 200)},             // 0 clScrollBar
    {QPalette::Active, QPalette::Dark, qRgb(0, 0, 0)},                  // 1 clBackground
    {QPalette::Active, QPalette::Highlight, qRgb(153, 180, 209)},       // 2 clActiveCaption
    {QPalette::Inactive, QPalette::Button, qRgb(191, 205, 219)},        // 3 clInactiveCaption
    {QPalette::Active, QPalette::Base, qRgb(240, 240, 240)},            // 4 clMenu
    {QPalette::Active, QPalette::Base, qRgb(255, 255, 255)},            // 5 clWindow
    {QPalette::Active, QPalette::Shadow, qRgb(100, 100, 100)},          // 6 clWindowFrame
    {QPalette::Active, QPalette::WindowText, qRgb(0, 0, 0)},            // 7 clMenuText
    {QPalette::Active, QPalette::Text, qRgb(0, 0, 0)},                  // 8 clWindowText
    {QPalette::Active, QPalette::HighlightedText, qRgb(0, 0, 0)},       // 9 clCaptionText
    {QPalette::Active, QPalette::Mid, qRgb(180, 180, 180)},             // 10 clActiveBorder
    {QPalette::Inactive, QPalette::Mid, qRgb(244, 247, 252)},           // 11 clInactiveBorder
    {QPalette::Active, QPalette::Mid, qRgb(171, 171, 171)},             // 12 clAppWorkSpace
    {QPalette::Active, QPalette::Highlight, qRgb(0, 120, 215)},         // 13 clHighlight
    {QPalette::Active, QPalette::HighlightedText, qRgb(255, 255, 255)}, // 14 clHighlightText
    {QPalette::Active, QPalette::Button, qRgb(240, 240, 240)},          // 15 clBtnFace
    {QPalette::Active, QPalette::Dark, qRgb(160, 160, 160)},            // 16 clBtnShadow
    {QPalette::Disabled, QPalette::Text, qRgb(109, 109, 109)},          // 17 clGrayText
    {QPalette::Active, QPalette::ButtonText, qRgb(0, 0, 0)},            // 18 clBtnText
    {QPalette::Inactive, QPalette::HighlightedText, qRgb(0, 0, 0)},     // 19 clInactiveCaptionText
    {QPalette::Active, QPalette::Light, qRgb(255, 255, 255)},           // 20 clBtnHighlight
    {QPalette::Active, QPalette::Shadow, qRgb(105, 105, 105)},          // 21 cl3DDkShadow
    {QPalette::Active, QPalette::Midlight, qRgb(227, 227, 227)},        // 22 cl3DLight
    {QPalette::Active, QPalette::ToolTipText, qRgb(0, 0, 0)},           // 23 clInfoText
    {QPalette::Active, QPalette::ToolTipBase, qRgb(255, 255, 225)},     // 24 clInfoBk
    {QPalette::Active, QPalette::Window, qRgb(240, 240, 240)},          // 25 (unused by Windows)
    {QPalette::Active, QPalette::Link, qRgb(0, 102, 204)},              // 26 clHotLight
    {QPalette::Active, QPalette::Highlight, qRgb(185, 209, 234)},       // 27 clGradientActiveCaption
    {QPalette::Inactive, QPalette::Button, qRgb(215, 228, 242)},        // 28 clGradientInactiveCaption
    {QPalette::Active, QPalette::Highlight, qRgb(0, 120, 215)},         // 29 clMenuHighlight
    {QPalette::Active, QPalette::Window, qRgb(240, 240, 240)},          // 30 clMenuBar
};

} // namespace

QColor ColorMap::systemColor(int index)
{
    // toQColor can pass 0 to 255 while the table ends at 30, so indexes 31 to 255 really arrive
    // here and come out black.
    if (index < 0 || index >= int(std::size(systemColors)))
        return QColor(0, 0, 0);
    const SystemColor& c = systemColors[index];
    // The cast gives null both with no application object and with a plain QCoreApplication; in
    // either case there is no palette to ask.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return QGuiApplication::palette().color(c.group, c.role);
    return QColor(c.windowsDefault);
}

QColor ColorMap::toQColor(qint64 c)
{
    // Must come before the plain path: the low three bytes of this value are all FF, so it would
    // otherwise come out as white instead of no colour.
    if (c == 536870911 || c == 0x1FFFFFFF)
        return {};
    // Only the low byte counts, so both prefixes lead to the same row: -16777211 ($FF000005) and
    // -2147483643 ($80000005) both give index 5.
    if (c < 0)
        return systemColor(int(quint64(c) & 0xFF));
    // Red sits in the lowest byte, the reverse of QRgb: 255 is pure red and 16711680 ($FF0000)
    // pure blue. The fourth byte is ignored.
    const quint32 v = quint32(c);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

} // namespace vgn::report
