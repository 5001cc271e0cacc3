// The designer's settings: what new reports and new objects start with, and how the workspace
// looks. The defaults are the suite's own designer settings: PascalScript, Arial 10 pt in the
// window-text colour, 10 mm margins on A4 portrait, a workspace gradient from the window colour
// to RGB(218, 214, 182), ".fr3" files, no restrictions, left to right, and new memos with their
// own font rather than their band's.
#pragma once

#include "report/model/ReportPage.h"
#include "report/model/View.h"

#include <QColor>
#include <QString>

namespace vgn::report {

class Report;

struct DesignerSettings
{
    QString scriptLanguage = QStringLiteral("PascalScript");
    FontSpec defaultFont = FontSpec::fromPoints(QStringLiteral("Arial"), 10, 0, colors::windowText);
    double leftMargin = 10, topMargin = 10, rightMargin = 10, bottomMargin = 10; // millimetres
    int paperSize = 9;                                                        // DMPAPER code, 9 = A4
    double paperWidth = 210, paperHeight = 297;                               // millimetres, portrait
    Orientation orientation = Orientation::Portrait;
    QColor gradientStart;                       // invalid: the palette's window colour
    QColor gradientEnd = QColor(218, 214, 182);
    QString fileExtension = QStringLiteral("fr3");
    int restrictions = 0;                       // none
    bool rightToLeft = false;
    bool memoParentFont = false;                // new memos take the band's font when true
    double gridMm = 1;                          // grid step, millimetres
    bool snapToGrid = true;
    bool showGrid = true;

    // Replaces the layout with an empty one: one page with the paper and margins, the script
    // language and an empty main block.
    void applyToNewReport(Report& report) const;
    // A new page's paper and margins.
    void applyToNewPage(ReportPage& page) const;
    // The font of a new memo (or any view with a font): the default font, or the parent's.
    void applyToNewObject(View& view) const;
};

} // namespace vgn::report
