// The one painter path: draws prepared pages on any QPainter (preview widget, printer, PDF,
// images) at any resolution. Callers give the scale from the layout's 96-dpi pixels to the
// device's pixels; the painter's current transform places the page.
#pragma once

#include "report/layout/PreparedReport.h"

class QPainter;

namespace vgn::report {

class PageRenderer
{
public:
    // Draws the page with its top-left paper corner at the painter's origin. `paperBackground`
    // fills the paper white first (images and the preview; printers and PDF have paper).
    static void render(QPainter& painter, const PreparedPage& page, double scale, bool paperBackground = true);
    static void renderObject(QPainter& painter, const PreparedObject& object);
    // The scale for a device of `dpi` dots per inch.
    static double scaleForDpi(double dpi) { return dpi / 96.0; }
};

} // namespace vgn::report
