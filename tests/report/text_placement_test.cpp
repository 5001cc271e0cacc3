// Memo lines laid out by the painter itself land on the same pixels as QPainter::drawText in
// the line's rectangle under the object's clip, whatever the alignment, and text wider or
// taller than its object is still cut at the object's edges.
#include "report/layout/TextMetrics.h"
#include "report/model/View.h"
#include "report/render/PageRenderer.h"

#include <QGuiApplication>
#include <QPainter>
#include <QTest>

using namespace vgn::report;

namespace {

// DejaVu Sans kerns, so its lines go through a text layout; Arial's plain Latin text is placed
// glyph by glyph from the advances.
PreparedObject memo(const QRectF& rect, const QStringList& lines, HAlign h, VAlign v, int style = 0,
                    const QString& family = QStringLiteral("DejaVu Sans"))
{
    PreparedObject o;
    o.kind = PreparedKind::Text;
    o.rect = rect;
    o.frameSides = 0;
    o.font.family = family;
    o.font.pixelSize = 13;
    o.font.style = style;
    o.font.color = Qt::darkBlue;
    o.lines = lines;
    o.text = lines.join(QLatin1Char('\n'));
    o.hAlign = h;
    o.vAlign = v;
    o.lineHeight = TextMetrics::lineHeight(o.font, 2);
    return o;
}

QImage canvas()
{
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The object as the painter path draws it, at twice the layout's scale.
QImage drawn(const PreparedObject& o)
{
    PreparedPage page;
    page.paperMm = QSizeF(400 * 25.4 / 96 / 2, 200 * 25.4 / 96 / 2);
    page.objects.push_back(o);
    QImage image = canvas();
    QPainter p(&image);
    PageRenderer::render(p, page, 2.0, false);
    return image;
}

// The same lines through QPainter::drawText, each in its line's rectangle, under the object's
// clip, drawn over `image` (a blank canvas by default).
QImage reference(const PreparedObject& o, QImage image = canvas())
{
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    p.scale(2.0, 2.0);
    p.setClipRect(o.rect);
    p.setFont(TextMetrics::font(o.font));
    p.setPen(o.font.color);
    const Qt::Alignment align = o.hAlign == HAlign::Right    ? Qt::AlignRight
                                : o.hAlign == HAlign::Center ? Qt::AlignHCenter
                                                             : Qt::AlignLeft;
    const double block = o.lines.size() * o.lineHeight;
    double y = o.vAlign == VAlign::Center   ? o.rect.top() + (o.rect.height() - block) / 2
               : o.vAlign == VAlign::Bottom ? o.rect.bottom() - o.gapY - block
                                            : o.rect.top() + o.gapY;
    for (const QString& line : o.lines) {
        p.drawText(QRectF(o.rect.left() + o.gapX, y, o.rect.width() - 2 * o.gapX, o.lineHeight),
                   int(Qt::AlignVCenter | Qt::TextSingleLine | align), line);
        y += o.lineHeight;
    }
    return image;
}

// Pixels that differ from white outside `inside` (page pixels at scale 2).
int inkOutside(const QImage& image, const QRect& inside)
{
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!inside.contains(x, y) && image.pixel(x, y) != qRgb(255, 255, 255))
                ++ink;
    return ink;
}

} // namespace

class TextPlacementTest : public QObject
{
    Q_OBJECT

private slots:
    void linesLandWhereDrawTextPutsThem_data()
    {
        QTest::addColumn<QRectF>("rect");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("hAlign");
        QTest::addColumn<int>("vAlign");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("family");
        const QString dejaVu = QStringLiteral("DejaVu Sans");
        const QString arial = QStringLiteral("Arial");
        const QRectF box(10.3, 7.6, 170, 60);
        const QStringList two{QStringLiteral("PLANTILLA DINÁMICA 17"), QStringLiteral("  sangría y fin  ")};
        QTest::newRow("left top") << box << two << int(HAlign::Left) << int(VAlign::Top) << 0 << dejaVu;
        QTest::newRow("right centre") << box << two << int(HAlign::Right) << int(VAlign::Center) << 0 << dejaVu;
        QTest::newRow("centre bottom") << box << two << int(HAlign::Center) << int(VAlign::Bottom) << 0 << dejaVu;
        QTest::newRow("bold italic right") << box << QStringList{QStringLiteral("Dinámica 17 fff")}
                                           << int(HAlign::Right) << int(VAlign::Top) << int(FontBold | FontItalic) << dejaVu;
        // Drawn by QPainter::drawText itself, under the clip.
        QTest::newRow("underlined") << box << two << int(HAlign::Center) << int(VAlign::Top) << int(FontUnderline) << dejaVu;
        QTest::newRow("tab and empty line")
            << box << QStringList{QStringLiteral("a\tb"), QString(), QStringLiteral("c")} << int(HAlign::Left)
            << int(VAlign::Top) << 0 << dejaVu;
        // Wider and taller than the object: cut at its edges (a wide line at its gaps).
        QTest::newRow("too wide") << QRectF(20, 20, 60, 20) << QStringList{QStringLiteral("MUCHO MÁS ANCHO QUE LA CAJA")}
                                  << int(HAlign::Right) << int(VAlign::Top) << 0 << dejaVu;
        QTest::newRow("too tall") << QRectF(20, 20, 120, 24) << QStringList{QStringLiteral("uno"), QStringLiteral("dos"), QStringLiteral("tres")}
                                  << int(HAlign::Left) << int(VAlign::Center) << 0 << dejaVu;
        for (const int h : {int(HAlign::Left), int(HAlign::Right), int(HAlign::Center)})
            QTest::newRow(qPrintable(QStringLiteral("glyph by glyph %1").arg(h)))
                << box << two << h << int(VAlign::Center) << 0 << arial;
        QTest::newRow("glyph by glyph bold") << box << two << int(HAlign::Left) << int(VAlign::Bottom)
                                             << int(FontBold) << arial;
        QTest::newRow("glyph by glyph too wide")
            << QRectF(20, 20, 60, 20) << QStringList{QStringLiteral("MUCHO MÁS ANCHO QUE LA CAJA")}
            << int(HAlign::Left) << int(VAlign::Top) << 0 << arial;
    }

    void linesLandWhereDrawTextPutsThem()
    {
        QFETCH(QRectF, rect);
        QFETCH(QStringList, lines);
        QFETCH(int, hAlign);
        QFETCH(int, vAlign);
        QFETCH(int, style);
        QFETCH(QString, family);
        const PreparedObject o = memo(rect, lines, HAlign(hAlign), VAlign(vAlign), style, family);
        const QImage ours = drawn(o);
        QVERIFY(ours != canvas()); // something was drawn
        QCOMPARE(ours, reference(o));
        const QRectF onImage(rect.topLeft() * 2, rect.size() * 2);
        QCOMPARE(inkOutside(ours, onImage.toAlignedRect()), 0);
    }

    // Memos drawn one after another go to the painter together when they share font and colour;
    // a change of either, and anything drawn in between over their letters, keep the page's
    // painting order.
    void memosInARowDrawAsEachAlone()
    {
        PreparedPage page;
        page.paperMm = QSizeF(400 * 25.4 / 96 / 2, 200 * 25.4 / 96 / 2);
        const auto row = [&page](double y, const QString& text, const QColor& color, int style) {
            PreparedObject o =
                memo(QRectF(10, y, 170, 20), {text}, HAlign::Left, VAlign::Top, style, QStringLiteral("Arial"));
            o.font.color = color;
            page.objects.push_back(o);
        };
        row(4, QStringLiteral("PLANTILLA 1 azul"), Qt::darkBlue, 0);
        row(24, QStringLiteral("PLANTILLA 2 azul"), Qt::darkBlue, 0);
        row(44, QStringLiteral("PLANTILLA 3 roja"), Qt::red, 0);
        row(64, QStringLiteral("PLANTILLA 4 negrita"), Qt::red, FontBold);
        // A box over the middle of every row, then a row over the box.
        PreparedObject box;
        box.kind = PreparedKind::Shape;
        box.rect = QRectF(60, 0, 80, 90);
        box.fill = Qt::green;
        box.frameColor = QColor();
        page.objects.push_back(box);
        row(10, QStringLiteral("encima"), Qt::black, 0);
        // A bar over the tops of that row's letters only, and one clear of every row.
        box.rect = QRectF(12, 13, 30, 4);
        box.fill = Qt::blue;
        page.objects.push_back(box);
        box.rect = QRectF(150, 4, 20, 20);
        page.objects.push_back(box);
        TextMetrics::PlainGlyphs glyphs;
        QVERIFY(TextMetrics::plainGlyphs(page.objects[3].lines[0], page.objects[3].font, glyphs));

        QImage ours = canvas();
        {
            QPainter p(&ours);
            PageRenderer::render(p, page, 2.0, false);
        }
        QImage expected = canvas();
        for (const PreparedObject& o : page.objects) {
            if (o.kind == PreparedKind::Text) {
                expected = reference(o, expected);
            } else {
                QPainter p(&expected);
                p.scale(2.0, 2.0);
                p.fillRect(o.rect, o.fill);
            }
        }
        QCOMPARE(ours, expected);
    }

    // A memo that fits leaves the painter as a clipped one does for what follows: a frame drawn
    // next is not cut by the memo's rectangle.
    void nothingAfterAFittingMemoIsClipped()
    {
        PreparedPage page;
        page.paperMm = QSizeF(400 * 25.4 / 96 / 2, 200 * 25.4 / 96 / 2);
        page.objects.push_back(memo(QRectF(10, 10, 100, 20), {QStringLiteral("corto")}, HAlign::Left, VAlign::Top));
        PreparedObject box;
        box.kind = PreparedKind::Shape;
        box.rect = QRectF(130, 40, 40, 40);
        box.fill = Qt::red;
        page.objects.push_back(box);
        QImage image = canvas();
        QPainter p(&image);
        PageRenderer::render(p, page, 2.0, false);
        p.end();
        QCOMPARE(image.pixelColor(300, 120), QColor(Qt::red));
    }
};

QTEST_MAIN(TextPlacementTest)
#include "text_placement_test.moc"
