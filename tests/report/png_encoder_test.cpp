// Page pictures written by the PNG encoder read back with exactly the pixels drawn, whether
// the page is all greys (written as greys), in colour, or has transparency, and keep their
// resolution.
#include "report/export/ExportError.h"
#include "report/export/PngEncoder.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

using namespace vgn::report;

namespace {

// A page-like picture: paper, antialiased text and a rule, and optionally a coloured box.
QImage page(QImage::Format format, const QColor& box)
{
    QImage image(123, 77, format); // odd sizes: no row padding assumed
    image.fill(format == QImage::Format_ARGB32 ? QColor(0, 0, 0, 0) : QColor(Qt::white));
    image.setDotsPerMeterX(11811); // 300 dpi
    image.setDotsPerMeterY(5906);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(QFont(QStringLiteral("DejaVu Sans"), 9));
    p.setPen(QColor(40, 40, 40));
    p.drawText(QRectF(3, 3, 110, 20), QStringLiteral("Página 1 de 9"));
    p.setPen(QPen(QColor(128, 128, 128), 1.3));
    p.drawLine(QPointF(2, 30.5), QPointF(120, 33.2));
    if (box.isValid())
        p.fillRect(QRectF(60.5, 40.25, 30, 20), box);
    return image;
}

} // namespace

class PngEncoderTest : public QObject
{
    Q_OBJECT

private slots:
    void pixelsReadBackExactly_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QColor>("box");
        QTest::addColumn<bool>("grey");
        QTest::newRow("grey page") << int(QImage::Format_RGB32) << QColor(Qt::lightGray) << true;
        QTest::newRow("colour page") << int(QImage::Format_RGB32) << QColor(200, 30, 90) << false;
        // One pixel off grey is enough to keep the page in colour.
        QTest::newRow("near grey") << int(QImage::Format_RGB32) << QColor(128, 128, 129) << false;
        QTest::newRow("transparent") << int(QImage::Format_ARGB32) << QColor(0, 90, 200, 120) << false;
        QTest::newRow("other format") << int(QImage::Format_RGB888) << QColor(10, 200, 10) << false;
    }

    void pixelsReadBackExactly()
    {
        QFETCH(int, format);
        QFETCH(QColor, box);
        QFETCH(bool, grey);
        const QImage drawn = page(QImage::Format(format), box);
        const QByteArray png = PngEncoder::encode(drawn);
        QVERIFY(png.startsWith("\x89PNG\r\n\x1a\n"));
        const QImage back = QImage::fromData(png, "png");
        QVERIFY(!back.isNull());
        QCOMPARE(back.format() == QImage::Format_Grayscale8, grey);
        const QImage::Format compared = drawn.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        QCOMPARE(back.convertToFormat(compared), drawn.convertToFormat(compared));
        QCOMPARE(back.dotsPerMeterX(), 11811);
        QCOMPARE(back.dotsPerMeterY(), 5906);
    }

    void nothingToWriteIsAnError()
    {
        QVERIFY_THROWS_EXCEPTION(ExportError, PngEncoder::encode(QImage()));
    }
};

QTEST_MAIN(PngEncoderTest)
#include "png_encoder_test.moc"
