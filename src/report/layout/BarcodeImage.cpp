// Zint lays the symbol out as vector rectangles, hexagons, circles and strings; they are
// painted here scaled to the object, so the bars stay crisp at any object size, and linear
// codes stretch to the object's width as the layout's designer computed it from Zoom.
#include "report/layout/BarcodeImage.h"

#include "base/Error.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <memory>
#include <zint.h>

namespace vgn::report {

namespace {

struct Symbology
{
    const char* barType;
    int symbology;
    bool matrix;
};

// The layout's names with libzint's symbologies. EAN-13 and EAN-8 are one zint symbology that
// picks the length from the digits; UPC-A takes 11 digits or 12 with its check digit.
const Symbology symbologies[] = {
    {"bcCode39", BARCODE_CODE39, false},
    {"bcCode39Extended", BARCODE_EXCODE39, false},
    {"bcCode128", BARCODE_CODE128, false},
    {"bcCode128A", BARCODE_CODE128, false},
    {"bcCode128B", BARCODE_CODE128B, false},
    {"bcCode128C", BARCODE_CODE128, false},
    {"bcCodeEAN128", BARCODE_GS1_128, false},
    {"bcCodeEAN13", BARCODE_EANX, false},
    {"bcCodeEAN8", BARCODE_EANX, false},
    {"bcCodeUPC_A", BARCODE_UPCA, false},
    {"bcCodeUPC_E0", BARCODE_UPCE, false},
    {"bcCode_2_5_interleaved", BARCODE_C25INTER, false},
    {"bcCode_2_5_industrial", BARCODE_C25IND, false},
    {"bcCode_2_5_matrix", BARCODE_C25STANDARD, false},
    {"bcCode93", BARCODE_CODE93, false},
    {"bcCodeCodabar", BARCODE_CODABAR, false},
    {"bcCodeMSI", BARCODE_MSI_PLESSEY, false},
    {"bcCodePostNet", BARCODE_POSTNET, false},
    {"bcCodeQR", BARCODE_QRCODE, true},
    {"bcCodeDataMatrix", BARCODE_DATAMATRIX, true},
    {"bcCodePDF417", BARCODE_PDF417, false},
    {"bcCodeAztec", BARCODE_AZTEC, true},
};

const Symbology* symbologyOf(const QString& barType)
{
    for (const Symbology& s : symbologies)
        if (barType.compare(QLatin1String(s.barType), Qt::CaseInsensitive) == 0)
            return &s;
    return nullptr;
}

struct SymbolDeleter
{
    void operator()(zint_symbol* s) const { ZBarcode_Delete(s); }
};

// EAN-8 and EAN-13 share a zint symbology that tells them apart by length only: a value of the
// other length is refused rather than printed as the wrong kind of code.
void checkEanLength(const QString& barType, const QString& data)
{
    const QString digits = data.trimmed();
    auto refuse = [&](const char* lengths) {
        throw Error(
            QStringLiteral("%1 needs %2 digits, not \"%3\"").arg(barType, QLatin1String(lengths), data));
    };
    if (barType.compare(QLatin1String("bcCodeEAN13"), Qt::CaseInsensitive) == 0 && digits.size() != 12 &&
        digits.size() != 13)
        refuse("12 or 13");
    if (barType.compare(QLatin1String("bcCodeEAN8"), Qt::CaseInsensitive) == 0 && digits.size() != 7 &&
        digits.size() != 8)
        refuse("7 or 8");
}

} // namespace

bool BarcodeImage::isSupported(const QString& barType)
{
    return symbologyOf(barType) != nullptr;
}

QImage BarcodeImage::render(const BarcodeRequest& r, QSizeF sizePx, double pixelsPerPx)
{
    const Symbology* kind = symbologyOf(r.barType);
    if (!kind)
        throw Error(QStringLiteral("the bar type %1 is not supported").arg(r.barType));
    if (r.data.isEmpty())
        throw Error(QStringLiteral("the bar code has no value to encode"));
    checkEanLength(r.barType, r.data);

    std::unique_ptr<zint_symbol, SymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw Error(QStringLiteral("out of memory drawing a bar code"));
    symbol->symbology = kind->symbology;
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = r.showText ? 1 : 0;
    symbol->scale = 1;
    if (r.checkSum && (kind->symbology == BARCODE_CODE39 || kind->symbology == BARCODE_C25INTER))
        symbol->option_2 = 1;
    const QByteArray data = r.data.toUtf8();
    int angle = ((r.rotation % 360) + 360) % 360;
    angle = angle == 90 ? 270 : angle == 270 ? 90 : angle; // zint turns clockwise, layouts counter-clockwise
    const int rc = ZBarcode_Encode_and_Buffer_Vector(
        symbol.get(), reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()),
        angle == 90 || angle == 180 || angle == 270 ? angle : 0);
    if (rc >= ZINT_ERROR)
        throw Error(QStringLiteral("%1 cannot encode \"%2\": %3")
                        .arg(r.barType, r.data, QString::fromLatin1(symbol->errtxt)));
    const zint_vector* v = symbol->vector;
    if (!v || v->width <= 0 || v->height <= 0)
        throw Error(QStringLiteral("%1 drew nothing for \"%2\"").arg(r.barType, r.data));

    const QSize pixels(qMax(1, int(std::lround(sizePx.width() * pixelsPerPx))),
                       qMax(1, int(std::lround(sizePx.height() * pixelsPerPx))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    double sx = pixels.width() / double(v->width);
    double sy = pixels.height() / double(v->height);
    double ox = 0, oy = 0;
    if (kind->matrix) {
        sx = sy = qMin(sx, sy);
        ox = (pixels.width() - v->width * sx) / 2;
        oy = (pixels.height() - v->height * sy) / 2;
    }
    p.translate(ox, oy);
    p.setPen(Qt::NoPen);
    p.setBrush(r.color);
    for (const zint_vector_rect* rect = v->rectangles; rect; rect = rect->next) {
        if (rect->colour == 8) // the background colour, drawn by the paper
            continue;
        p.drawRect(QRectF(rect->x * sx, rect->y * sy, rect->width * sx, rect->height * sy));
    }
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const zint_vector_hexagon* h = v->hexagons; h; h = h->next) {
        QPainterPath path;
        const double rx = h->diameter / 2 * sx, ry = h->diameter / 2 * sy;
        for (int i = 0; i < 6; ++i) {
            const double a = (60.0 * i + 30.0 + h->rotation) * M_PI / 180.0;
            const QPointF pt(h->x * sx + rx * std::cos(a), h->y * sy + ry * std::sin(a));
            i == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        path.closeSubpath();
        p.drawPath(path);
    }
    for (const zint_vector_circle* c = v->circles; c; c = c->next) {
        p.setBrush(c->colour ? QColor(Qt::white) : r.color);
        p.drawEllipse(QPointF(c->x * sx, c->y * sy), c->diameter / 2 * sx, c->diameter / 2 * sy);
    }
    p.setPen(r.color);
    for (const zint_vector_string* s = v->strings; s; s = s->next) {
        QFont font(r.fontFamily);
        font.setPixelSize(qMax(1, int(s->fsize * sy)));
        p.setFont(font);
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length);
        p.save();
        p.translate(s->x * sx, s->y * sy);
        p.rotate(s->rotation);
        const double w = p.fontMetrics().horizontalAdvance(text);
        const double x = s->halign == 1 ? 0 : s->halign == 2 ? -w : -w / 2;
        p.drawText(QPointF(x, 0), text);
        p.restore();
    }
    p.end();
    // A page may hold many codes and a run many pages: a palette image keeps each code at a
    // quarter of the memory, with the bar colour, transparency and the text's grey levels intact.
    return image.convertToFormat(QImage::Format_Indexed8, Qt::ThresholdDither | Qt::AvoidDither);
}

} // namespace vgn::report
