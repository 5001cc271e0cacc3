// The application's style for the page view's scroll bars, drawing exactly what that style
// draws, a band of rows at a time. The raster engine hands every blend over more than about a
// hundred rows to worker threads and waits for them all: a scroll bar as tall as the page view
// asks for some fifty such hand-offs per paint, which on a busy machine cost milliseconds for a
// strip fourteen pixels wide. Drawn in short bands, the same drawing stays on the calling
// thread, pixel for pixel alike. The bars drawn last are kept by everything their look depends
// on, so a bar drawn again in the same state (a window opened again, a repaint at rest) is copied.
// The views themselves take it for their frames.
#pragma once

#include <QProxyStyle>

namespace vgn::report {

class ScrollBarStyle : public QProxyStyle
{
    Q_OBJECT
public:
    // A copy of the application's style, or nullptr where a copy might not draw alike (a style
    // sheet in force, a style class of the application's own): those widgets keep their style.
    static ScrollBarStyle* forApplicationStyle(QObject* parent);

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
    // A view's frame that the style draws as a one-pixel line of one colour round the view (found
    // by drawing it once, small) is drawn as four filled lines: stroking a pen along a view's
    // height costs as much as drawing the view's rows.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    explicit ScrollBarStyle(QStyle* base);
};

} // namespace vgn::report
