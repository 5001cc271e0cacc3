// Bar code pictures drawn by libzint from the layout's bar type names (bcCode39, bcCode128,
// bcCodeEAN13, bcCode_2_5_interleaved, bcCodeQR ...). The result is an ordinary picture, so the
// preview, the printer and every export show it like any other image.
#pragma once

#include <QColor>
#include <QImage>
#include <QSizeF>
#include <QString>

namespace vgn::report {

struct BarcodeRequest
{
    QString barType;       // the layout's BarType name
    QString data;          // what the code carries
    int rotation = 0;      // 0, 90, 180 or 270 degrees
    bool showText = true;  // human-readable text under linear codes
    bool checkSum = false; // optional check digit of Code 39 and Interleaved 2 of 5
    QColor color = Qt::black;
    QString fontFamily = QStringLiteral("Arial"); // of the human-readable text
};

class BarcodeImage
{
public:
    // True for the bar types this engine draws.
    static bool isSupported(const QString& barType);
    // The code drawn to fill `sizePx` (pixels at 96 dpi; matrix codes keep square modules and are
    // centred) at `pixelsPerPx` image pixels per layout pixel, on a transparent background.
    // Throws vgn::Error for an unsupported bar type or data the symbology cannot carry (the
    // library's reason in the text).
    static QImage render(const BarcodeRequest& request, QSizeF sizePx, double pixelsPerPx = 4);
};

} // namespace vgn::report
