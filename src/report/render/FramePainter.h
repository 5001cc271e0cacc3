// Backgrounds and frames of prepared objects: solid or gradient fills, the drop shadow, and
// frame lines with their style (dash, dot, dash-dot, double), width and colour per side.
#pragma once

#include "report/layout/PreparedReport.h"

class QPainter;

namespace vgn::report {

class FramePainter
{
public:
    // The shadow, then the fill (gradient or colour) of the object's rectangle.
    static void drawBackground(QPainter& p, const PreparedObject& o);
    // A brush for the object's fill over `r`: its gradient, its colour, or none.
    static QBrush fillBrush(const PreparedObject& o, const QRectF& r);
    static void drawFrame(QPainter& p, const PreparedObject& o);
    // A pen of the given colour, width (pixels at 96 dpi) and style; Double draws as solid.
    static QPen pen(const QColor& color, double width, FrameStyle style);
};

} // namespace vgn::report
