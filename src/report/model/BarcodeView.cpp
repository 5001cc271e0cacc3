// Bar code properties with the format's defaults.
#include "report/model/BarcodeView.h"

namespace vgn::report {

BarcodeView::BarcodeView(const QString& className) : View(className) {}

QString BarcodeView::barType() const
{
    return properties_.value(u"BarType",
                             isTwoDimensional() ? QStringLiteral("bcCodeQR") : QStringLiteral("bcCode39"));
}

} // namespace vgn::report
