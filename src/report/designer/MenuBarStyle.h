// The application's style for the designer's menu bar, drawing exactly what that style draws
// with the titles' pixels kept. Laying out and drawing a title's text costs more than the rest
// of the bar together, and every window opened shows the same six titles in the same state: a
// title is drawn by the style once, straight onto the bar, and what it drew is copied from then
// on. The bar's empty area is kept the same way. Only the style verified to draw each title as
// an opaque, still picture of its option takes this path; anything else is drawn by the style.
#pragma once

#include <QProxyStyle>

namespace vgn::report {

class MenuBarStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // A copy of the application's style, or nullptr where a copy might not draw alike (a style
    // sheet in force, a style class of the application's own): that bar keeps its style.
    static MenuBarStyle* forApplicationStyle(QObject* parent);

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;

private:
    explicit MenuBarStyle(QStyle* base);

    // Draws a title or the empty area from what was kept for the same option (drawing it
    // through the style and keeping it when nothing was); false where that cannot be exact.
    bool drawKept(ControlElement element, const QStyleOption* option, QPainter* painter,
                  const QWidget* widget) const;
};

} // namespace vgn::report
