// The bar code objects: TfrxBarCodeView (linear codes, BarType bcCode39 ...) and
// TfrxBarcode2DView (QR and other matrix codes, BarType bcCodeQR ...). The value printed is the
// Expression's result when there is one, otherwise the stored Text.
#pragma once

#include "report/model/View.h"

namespace vgn::report {

class BarcodeView : public View
{
public:
    explicit BarcodeView(const QString& className = QStringLiteral("TfrxBarCodeView"));

    bool isTwoDimensional() const { return className_ == QLatin1String("TfrxBarcode2DView"); }
    QString barType() const;
    QString expression() const { return properties_.value(u"Expression"); }
    QString text() const { return properties_.value(u"Text"); }
    int rotation() const { return int(properties_.integer(u"Rotation", 0)); }
    bool showText() const { return properties_.boolean(u"ShowText", true); }
    // Scales the module width of linear codes; the stored Width already reflects it.
    double zoom() const { return properties_.number(u"Zoom", 1); }
    // Appends the symbology's optional check digit (Code 39, Interleaved 2 of 5).
    bool calcCheckSum() const { return properties_.boolean(u"CalcCheckSum", false); }
    qint64 barColor() const { return properties_.integer(u"ColorBar", colors::black); }
};

} // namespace vgn::report
