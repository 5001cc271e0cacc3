// A report page: paper in millimetres, orientation and margins; its children are bands, or
// objects placed straight on the page. The data page (DataPage.h) holds embedded datasets.
#pragma once

#include "report/model/ReportComponent.h"

namespace vgn::report {

enum class Orientation { Portrait, Landscape };

class ReportPage : public ReportComponent
{
public:
    explicit ReportPage(const QString& className = QStringLiteral("TfrxReportPage"));

    double paperWidth() const { return properties_.number(u"PaperWidth", 210); }   // millimetres
    double paperHeight() const { return properties_.number(u"PaperHeight", 297); } // millimetres
    // Windows DMPAPER code: 9 A4, 1 Letter, 256 custom.
    int paperSize() const { return int(properties_.integer(u"PaperSize", 9)); }
    // Sets width, height (already swapped for landscape, as the format stores them) and code.
    void setPaper(double widthMm, double heightMm, int paperSize);
    Orientation orientation() const;
    void setOrientation(Orientation o);
    double leftMargin() const { return properties_.number(u"LeftMargin", 0); } // millimetres
    double rightMargin() const { return properties_.number(u"RightMargin", 0); }
    double topMargin() const { return properties_.number(u"TopMargin", 0); }
    double bottomMargin() const { return properties_.number(u"BottomMargin", 0); }
    void setMargins(double left, double top, double right, double bottom);
    // Width between the margins, in pixels at 96 dpi (the width of the page's bands).
    double printableWidthPx() const;
};

class DataPage : public ReportComponent
{
public:
    explicit DataPage(const QString& className = QStringLiteral("TfrxDataPage"));
};

} // namespace vgn::report
