// Report and data pages.
#include "report/model/ReportPage.h"

#include "report/model/Units.h"

namespace vgn::report {

// Translates between a page's typed settings and its stored attributes, and derives the printable
// width from them.
ReportPage::ReportPage(const QString& className) : ReportComponent(className) {}

void ReportPage::setPaper(double widthMm, double heightMm, int paperSize)
{
    // No default is passed, so even A4's 210 by 297 is written out.
    properties_.setNumber(QStringLiteral("PaperWidth"), widthMm);
    properties_.setNumber(QStringLiteral("PaperHeight"), heightMm);
    properties_.setInteger(QStringLiteral("PaperSize"), paperSize);
}

// The comparison is case-sensitive, and an absent or different value reads as portrait.
Orientation ReportPage::orientation() const
{
    return properties_.value(u"Orientation") == QLatin1String("poLandscape") ? Orientation::Landscape
                                                                             : Orientation::Portrait;
}

void ReportPage::setOrientation(Orientation o)
{
    // Portrait is the default given here, so choosing it removes the attribute.
    properties_.setString(QStringLiteral("Orientation"),
                          o == Orientation::Landscape ? QStringLiteral("poLandscape")
                                                      : QStringLiteral("poPortrait"),
                          QStringLiteral("poPortrait"));
}

// Arguments run left, top, right, bottom, unlike the order of the writes below.
void ReportPage::setMargins(double left, double top, double right, double bottom)
{
    properties_.setNumber(QStringLiteral("LeftMargin"), left);
    properties_.setNumber(QStringLiteral("RightMargin"), right);
    properties_.setNumber(QStringLiteral("TopMargin"), top);
    properties_.setNumber(QStringLiteral("BottomMargin"), bottom);
}

// Orientation needs no check because the stored width is already swapped for landscape. A 210 mm
// page with 10 mm side margins leaves 190 mm, about 718 pixels.
double ReportPage::printableWidthPx() const
{
    return units::mmToPx(paperWidth() - leftMargin() - rightMargin());
}

DataPage::DataPage(const QString& className) : ReportComponent(className) {}

} // namespace vgn::report
