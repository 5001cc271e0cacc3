// What layouts put on a page beyond plain text, checked where a reader sees it: on the
// rendered pixels (frames, shadows, fills, system colours, transparency, rotation,
// justification, rules) and in the text a PDF reader extracts (tags, rich text).
#include "drawing_fixtures.h"

#include "SkipMissing.h"
#include "report/layout/ColorMap.h"
#include "report/layout/RtfReader.h"
#include "report/model/PictureView.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPalette>
#include <QTest>

using namespace vgn::report;
using namespace vgn::testing;

namespace {

// The first prepared object and the page rendered at 96 dpi.
struct Drawn
{
    // object() hands out a reference into this report, so a Drawn has to outlive what is taken
    // from it. Code that keeps only a value, such as one line of text, may let the Drawn go at
    // once.
    PreparedReport prepared;
    QImage image;
    // Objects are numbered in the order in which the layout lists them, so with a shape before a
    // picture the picture is object 1. An index past the end throws instead of reading stray
    // memory.
    const PreparedObject& object(int i = 0) const { return prepared.pages.at(0).objects.at(size_t(i)); }
    // The box is rounded outwards to whole pixels and used directly as image coordinates.
    // QRect::right() and bottom() name the last pixel inside: a box at 20 with width 300 has
    // right() 319, not 320.
    QRect rect(int i = 0) const { return object(i).rect.toAlignedRect(); }
};

// Prepares a title layout holding the given object XML, then renders the first page from the copy
// stored in d, so the geometry and the pixels belong to the same preparation.
Drawn draw(const QString& objects)
{
    Drawn d{prepareLayout(titleLayout(objects)), {}};
    d.image = renderPage(d.prepared.pages.at(0));
    return d;
}

// Builds one memo element. The text is escaped before line breaks become character references; the
// other way round the ampersands of those references would be escaped too. A raw newline would not
// do, as XML turns it into a space inside an attribute. The two-string arg() fills %1 and %2 in
// one pass and the height then takes the lowest marker left, so attributes and text must not
// contain a marker like %1 themselves.
QString memo(const QString& attributes, const QString& text, int height = 60)
{
    return QStringLiteral("<TfrxMemoView Name=\"Memo1\" Left=\"20\" Top=\"20\" Width=\"300\" Height=\"%3\" "
                          "Font.Name=\"DejaVu Sans\" Font.Height=\"-16\" ParentFont=\"False\" %1 Text=\"%2\"/>")
        .arg(attributes, text.toHtmlEscaped().replace(QLatin1String("\n"), QLatin1String("&#13;&#10;")))
        .arg(height);
}

// Gives two capital hex digits per byte, the form in which the rich text test passes its RTF in
// PropData.
QString hexOf(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex().toUpper());
}

} // namespace

// Qt Test runs the private slots in order, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test prepares its own input and keeps nothing in members, so tests
// can be added, dropped or reordered freely.
class ObjectDrawingTest : public QObject
{
    Q_OBJECT

private slots:
    // Along the top edge: solid is unbroken, dotted and dashed have gaps, double is two lines.
    void frameStylesOnPixels_data()
    {
        // The cover columns bound the share of dark pixels along the top row, and lines is the
        // number of separate strokes met going down. Solid and double share the same cover range;
        // only the stroke count tells them apart.
        QTest::addColumn<QString>("style");
        QTest::addColumn<double>("minCover");
        QTest::addColumn<double>("maxCover");
        QTest::addColumn<int>("lines");
        QTest::newRow("solid") << "fsSolid" << 0.97 << 1.0 << 1;
        QTest::newRow("dash") << "fsDash" << 0.5 << 0.85 << 1;
        QTest::newRow("dot") << "fsDot" << 0.2 << 0.7 << 1;
        QTest::newRow("dash dot") << "fsDashDot" << 0.4 << 0.85 << 1;
        QTest::newRow("double") << "fsDouble" << 0.97 << 1.0 << 2;
    }
    void frameStylesOnPixels()
    {
        QFETCH(QString, style);
        QFETCH(double, minCover);
        QFETCH(double, maxCover);
        QFETCH(int, lines);
        const Drawn d = draw(QStringLiteral("<TfrxMemoView Name=\"Box\" Left=\"20\" Top=\"20\" Width=\"300\" Height=\"60\""
                                            " Frame.Typ=\"15\" Frame.Width=\"2\" Frame.Style=\"%1\" Text=\"\"/>")
                                 .arg(style));
        // Ten pixels are left out at both ends to keep the side lines and corners out of the
        // count. For a box 300 wide the loop visits 279 columns and divides by 280, so an unbroken
        // line scores about 0.996, which is why the lower limit is 0.97 and not 1.
        const QRect r = d.rect();
        int covered = 0;
        for (int x = r.left() + 10; x < r.right() - 10; ++x)
            covered += qGray(d.image.pixel(x, r.top())) < 128;
        const double cover = covered / double(r.width() - 20);
        QVERIFY2(cover >= minCover && cover <= maxCover, qPrintable(QString::number(cover)));
        // Counts strokes by their upper edges: a run starts where ink follows a row without ink,
        // so a line two rows thick still counts once. Three neighbouring columns are read
        // together, so a gap of one or two pixels in a dotted line does not hide it.
        int runs = 0;
        bool inInk = false;
        for (int y = r.top() - 3; y < r.top() + 10; ++y) {
            const bool ink = qGray(d.image.pixel(r.center().x(), y)) < 128 ||
                             qGray(d.image.pixel(r.center().x() + 1, y)) < 128 ||
                             qGray(d.image.pixel(r.center().x() + 2, y)) < 128;
            runs += ink && !inInk;
            inInk = ink;
        }
        QCOMPARE(runs, lines);
    }

    void perSideLinesTakeTheirOwnColourAndWidth()
    {
        const Drawn d = draw(QStringLiteral(
            "<TfrxMemoView Name=\"Box\" Left=\"20\" Top=\"20\" Width=\"300\" Height=\"60\" Frame.Typ=\"15\""
            " Frame.Color=\"0\" Frame.Style=\"fsDot\" Frame.LeftLine.Color=\"255\" Frame.LeftLine.Width=\"4\""
            " Frame.LeftLine.Style=\"fsSolid\" Text=\"\"/>"));
        // For a height of 60 the strip is 3 by 50 pixels, and more than 135 of its 150 must be
        // red. Two columns would give at most 100, so the line must also cover the column just
        // outside the box. Colour numbers hold red in the lowest byte, so 255 is pure red.
        const QRect r = d.rect();
        // The left side is a solid red line 4 wide; the bottom keeps the frame's dotted black.
        QVERIFY(countColor(d.image, QRect(r.left() - 1, r.top() + 5, 3, r.height() - 10), Qt::red) >
                3 * (r.height() - 10) * 0.9);
        // The edge is taken from the unrounded rectangle because QRect::bottom() lies one pixel
        // higher. A thin line may be spread over the two rows at the edge in lighter grey, so
        // either row counts and the limit is 200 instead of 128.
        const int y = qRound(d.object().rect.bottom());
        int bottomInk = 0;
        for (int x = r.left() + 10; x < r.right() - 10; ++x)
            bottomInk += qGray(d.image.pixel(x, y)) < 200 || qGray(d.image.pixel(x, y - 1)) < 200;
        // Some ink proves that the line is there, and staying under 80 percent proves that it has
        // gaps: for a box 300 wide, fewer than 224 of the 279 columns.
        QVERIFY2(bottomInk > 0 && bottomInk < (r.width() - 20) * 0.8, qPrintable(QString::number(bottomInk)));
    }

    void dropShadowFallsRightAndBelow()
    {
        const Drawn d = draw(QStringLiteral(
            "<TfrxMemoView Name=\"Box\" Left=\"20\" Top=\"20\" Width=\"200\" Height=\"60\" Frame.Typ=\"15\""
            " Frame.DropShadow=\"True\" Frame.ShadowWidth=\"6\" Frame.ShadowColor=\"8421504\" Text=\"\"/>"));
        const QRect r = d.rect();
        // The shadow colour 8421504 is 0x808080, equal parts of 128. The probes sit 3 pixels
        // outside the box, halfway into a shadow 6 wide and clear of the frame line.
        const QColor grey(128, 128, 128);
        QCOMPARE(d.image.pixelColor(r.right() + 3, r.center().y()), grey);
        QCOMPARE(d.image.pixelColor(r.center().x(), r.bottom() + 3), grey);
        QCOMPARE(d.image.pixelColor(r.left() + 2, r.bottom() + 3), QColor(Qt::white)); // offset like a shadow
    }

    void systemColoursComeFromThePalette_data()
    {
        QTest::addColumn<qint64>("delphi");
        QTest::addColumn<QColor>("expected");
        // The expected colours are read from the running application's palette, so the rows hold
        // under any desktop theme. This needs the application object to exist, which it does by
        // the time data functions run.
        const QPalette pal = QGuiApplication::palette();
        // The low byte carries the system colour index: -16777201 is 0xFF00000F as a 32-bit value,
        // so the index is 15.
        QTest::newRow("clBtnFace") << qint64(-16777201) << pal.color(QPalette::Button);
        QTest::newRow("clWindow") << qint64(-16777211) << pal.color(QPalette::Base);
        QTest::newRow("clHighlight") << qint64(-16777203) << pal.color(QPalette::Highlight);
        QTest::newRow("cl3DLight") << qint64(-16777194) << pal.color(QPalette::Midlight);
        // The older form has 0x80 in the top byte in place of 0xFF. Subtracting 2^32 gives the
        // negative number a signed 32-bit field would hold, -2147483624, and the low byte is still
        // 0x18.
        QTest::newRow("clInfoBk old style") << qint64(0x80000018) - (qint64(1) << 32) << pal.color(QPalette::ToolTipBase);
        QTest::newRow("plain blue") << qint64(16711680) << QColor(0, 0, 255);
    }
    void systemColoursComeFromThePalette()
    {
        QFETCH(qint64, delphi);
        QFETCH(QColor, expected);
        // The mapping is checked alone first and then through a whole layout below, so a failure
        // shows which half is wrong. Comparing rgb() reduces both colours to 8 bits per channel,
        // the precision of the rendered pixel.
        QCOMPARE(ColorMap::toQColor(delphi).rgb(), expected.rgb());
        const Drawn d = draw(QStringLiteral("<TfrxMemoView Name=\"Box\" Left=\"20\" Top=\"20\" Width=\"100\" Height=\"40\""
                                            " Fill.BackColor=\"%1\" Text=\"\"/>")
                                 .arg(delphi));
        QCOMPARE(d.image.pixelColor(d.rect().center()).rgb(), expected.rgb());
    }

    void gradientRunsFromStartToEnd()
    {
        const Drawn d = draw(QStringLiteral(
            "<TfrxGradientView Name=\"Grad\" Left=\"20\" Top=\"20\" Width=\"200\" Height=\"40\" BeginColor=\"255\""
            " EndColor=\"16711680\" Style=\"gsHorizontal\"/>"));
        const QRect r = d.rect();
        // Two pixels in from the edge of a box 200 wide is about 1 percent of the way, where red
        // should still be near 252. The limits of 220 and 40 leave room for rounding but not for
        // swapped ends or a vertical run.
        const QColor left = d.image.pixelColor(r.left() + 2, r.center().y());
        const QColor right = d.image.pixelColor(r.right() - 2, r.center().y());
        QVERIFY(left.red() > 220 && left.blue() < 40);
        QVERIFY(right.blue() > 220 && right.red() < 40);
    }

    void transparentColourShowsWhatIsBehind()
    {
        // Stretching 40 pixels to 200 enlarges by five, so the red stripe of 8 columns covers the
        // first 40 pixels of the box. The probe at 10 falls in the stripe and the one at the
        // centre in the white part.
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::white);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 8; ++x)
                picture.setPixelColor(x, y, Qt::red);
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        picture.save(&b, "PNG");
        // A PictureView serves as the encoder here: it takes the PNG bytes and returns them as the
        // property text a layout file carries, so the test need not know that format.
        PictureView probe;
        probe.setPicture(QStringLiteral("TPngImage"), png);
        const QString data = probe.property(u"Picture.PropData");
        const Drawn d = draw(QStringLiteral(
            "<TfrxShapeView Name=\"Back\" Left=\"20\" Top=\"20\" Width=\"200\" Height=\"200\" Fill.BackColor=\"16711680\"/>"
            "<TfrxPictureView Name=\"Pic\" Left=\"20\" Top=\"20\" Width=\"200\" Height=\"200\" Stretched=\"True\""
            " KeepAspectRatio=\"False\" Transparent=\"True\" TransparentColor=\"16777215\" Picture.PropData=\"%1\"/>")
                                 .arg(data));
        // Object 1 is the picture. It comes after the blue shape in the layout and has to be
        // painted over it, otherwise the red stripe would not show.
        const QRect r = d.rect(1);
        QCOMPARE(d.image.pixelColor(r.center()), QColor(0, 0, 255)); // white became see-through
        QCOMPARE(d.image.pixelColor(r.left() + 10, r.center().y()), QColor(255, 0, 0));
    }

    // Probes given as fractions of the object's box: the colour expected there.
    void picturesAndShapesOnPixels_data()
    {
        QTest::addColumn<QString>("view");
        QTest::addColumn<QPointF>("probe");
        QTest::addColumn<QColor>("expected");
        // %1 takes the sizing attributes of each case, while @ stays in the row until the test
        // body puts the encoded picture there.
        const QString picture = QStringLiteral("<TfrxPictureView Name=\"Pic\" Left=\"20\" Top=\"20\" Width=\"200\""
                                               " Height=\"200\" %1 Picture.PropData=\"@\"/>");
        const QColor red(255, 0, 0), white(255, 255, 255), blue(0, 0, 255), black(0, 0, 0);
        // The picture is 40 by 20, so keeping its proportions in a box of 200 by 200 gives 200 by
        // 100, centred from 50 to 150 down. The probe at 0.5 (100) hits red and the one at 0.1
        // (20) hits paper.
        const QString fit = picture.arg("Stretched=\"True\" KeepAspectRatio=\"True\" Center=\"True\"");
        QTest::newRow("keep aspect: centred band") << fit << QPointF(0.5, 0.5) << red;
        QTest::newRow("keep aspect: paper above") << fit << QPointF(0.5, 0.1) << white;
        const QString fill = picture.arg("Stretched=\"True\" KeepAspectRatio=\"False\"");
        QTest::newRow("stretched to the box") << fill << QPointF(0.5, 0.1) << red;
        // At its own size the picture covers 80 to 120 across and 90 to 110 down when centred, and
        // 0 to 40 by 0 to 20 when not. Each placement is probed once inside and once outside, so
        // drawing it at the other place fails.
        const QString centred = picture.arg("Stretched=\"False\" Center=\"True\"");
        QTest::newRow("own size, centred") << centred << QPointF(0.5, 0.5) << red;
        QTest::newRow("own size, centred, corner") << centred << QPointF(0.05, 0.05) << white;
        const QString corner = picture.arg("Stretched=\"False\" Center=\"False\"");
        QTest::newRow("own size at the corner") << corner << QPointF(0.05, 0.03) << red;
        QTest::newRow("own size, nothing in the middle") << corner << QPointF(0.5, 0.5) << white;
        const QString round = QStringLiteral("<TfrxShapeView Name=\"S\" Left=\"20\" Top=\"20\" Width=\"200\""
                                             " Height=\"100\" Shape=\"skRoundRectangle\" Fill.BackColor=\"16711680\"/>");
        QTest::newRow("round rectangle corner") << round << QPointF(0.01, 0.02) << white;
        QTest::newRow("round rectangle edge") << round << QPointF(0.5, 0.05) << blue;
        const QString diagonal = QStringLiteral("<TfrxLineView Name=\"L\" Left=\"20\" Top=\"20\" Width=\"100\""
                                                " Height=\"100\" Diagonal=\"True\" Frame.Width=\"3\"/>");
        QTest::newRow("diagonal line on its course") << diagonal << QPointF(0.5, 0.5) << black;
        // The point (0.8, 0.2) lies exactly on the opposite diagonal, so this row also fails if
        // the line runs from bottom left to top right.
        QTest::newRow("diagonal line off its course") << diagonal << QPointF(0.8, 0.2) << white;
    }
    void picturesAndShapesOnPixels()
    {
        QFETCH(QString, view);
        QFETCH(QPointF, probe);
        QFETCH(QColor, expected);
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(Qt::red);
        QByteArray png;
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        picture.save(&b, "PNG");
        PictureView holder;
        holder.setPicture(QStringLiteral("TPngImage"), png);
        // QFETCH made view a local copy, so it can be changed in place. Rows for shapes and lines
        // contain no @ and pass through unchanged.
        const Drawn d = draw(view.replace(QLatin1String("@"), holder.property(u"Picture.PropData")));
        const QRectF r = d.object().rect;
        const QPoint at(int(r.left() + probe.x() * r.width()), int(r.top() + probe.y() * r.height()));
        const QColor got = d.image.pixelColor(at);
        // The channel differences are summed, and a total below 90 allows for smoothing at edges.
        // The colours expected here are much further from the paper: red or blue against white
        // differs by 510.
        QVERIFY2(std::abs(got.red() - expected.red()) + std::abs(got.green() - expected.green()) +
                         std::abs(got.blue() - expected.blue()) < 90,
                 qPrintable(got.name()));
    }

    void rotatedTextRunsAlongTheTurn_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<bool>("tall");
        QTest::newRow("0") << 0 << false;
        QTest::newRow("90") << 90 << true;
        QTest::newRow("180") << 180 << false;
        QTest::newRow("270") << 270 << true;
        QTest::newRow("45") << 45 << false;
    }
    void rotatedTextRunsAlongTheTurn()
    {
        QFETCH(int, rotation);
        QFETCH(bool, tall);
        const Drawn d = draw(QStringLiteral("<TfrxMemoView Name=\"Memo1\" Left=\"20\" Top=\"20\" Width=\"240\""
                                            " Height=\"240\" Font.Height=\"-20\" ParentFont=\"False\" HAlign=\"haCenter\""
                                            " VAlign=\"vaCenter\" Rotation=\"%1\" Text=\"MMMMMMMMMM\"/>")
                                 .arg(rotation));
        const QRect ink = inkBox(d.image, d.rect());
        QVERIFY(!ink.isEmpty());
        // Ten wide letters make a long, flat strip. A quarter turn makes it stand upright, while
        // at 45 degrees its width and height contribute equally to both sides of the bounding box,
        // which therefore comes out nearly square.
        if (tall)
            QVERIFY2(ink.height() > 3 * ink.width(), qPrintable(QStringLiteral("%1x%2").arg(ink.width()).arg(ink.height())));
        else if (rotation == 45)
            QVERIFY(std::abs(ink.width() - ink.height()) < ink.width() / 3); // diagonal: a square box
        else
            QVERIFY(ink.width() > 3 * ink.height());
        // A turn keeps the text centred on the object.
        QVERIFY(std::abs(ink.center().x() - d.rect().center().x()) < 6);
        QVERIFY(std::abs(ink.center().y() - d.rect().center().y()) < 6);
        if (rotation == 180) // upside down: the pen starts at the right
            QVERIFY(ink.right() > d.rect().center().x());
    }

    void justifiedLinesReachBothEdgesButTheLast()
    {
        const QString text = QStringLiteral("uno dos tres cuatro cinco seis siete ocho nueve diez once doce trece "
                                            "catorce quince");
        // The same text aligned left is the control: it shows that the first line stops short of
        // the edge on its own, so reaching the edge in the other drawing is the work of
        // justification. GapX is 0 to let the text touch the box edges.
        const Drawn left = draw(memo(QStringLiteral("HAlign=\"haLeft\" GapX=\"0\""), text));
        const Drawn block = draw(memo(QStringLiteral("HAlign=\"haBlock\" GapX=\"0\""), text));
        const PreparedObject& o = block.object();
        QVERIFY(o.lines.size() >= 2);
        const QRect r = block.rect();
        // The line height is cut to whole pixels, so the band for a later line can sit slightly
        // high, by less than one pixel for each line before it. That is harmless for the few lines
        // here but would add up in a long text.
        const int lineH = int(o.lineHeight);
        const QRect firstLine(r.left(), r.top() + 1, r.width(), lineH);
        const QRect lastLine(r.left(), r.top() + 1 + (int(o.lines.size()) - 1) * lineH, r.width(), lineH);
        QVERIFY(inkBox(block.image, firstLine).right() >= r.right() - 3);
        QVERIFY(inkBox(left.image, firstLine).right() < r.right() - 3);
        QVERIFY(inkBox(block.image, lastLine).right() < r.right() - 20);
    }

    void underlinesRuleEveryLine()
    {
        const Drawn d = draw(memo(QStringLiteral("Underlines=\"True\""), QStringLiteral("a"), 90));
        const PreparedObject& o = d.object();
        const QRect r = d.rect();
        // Rows that are dark across the memo, counted as runs (an antialiased rule may cover two rows).
        int rules = 0;
        bool inRule = false;
        // bottom() is the last row inside the box, so the scan goes one row further to catch a
        // rule drawn on the lower edge itself.
        for (int y = r.top() + 1; y <= r.bottom() + 1; ++y) {
            int dark = 0;
            for (int x = r.left() + 50; x < r.right() - 50; ++x)
                dark += qGray(d.image.pixel(x, y)) < 200;
            // The columns run from left + 50 to right - 51, which is 199 for a width of 300, or
            // the width less 101. Each of them must be dark, so the letter at the left cannot pass
            // for a rule. Changing the margins of 50 means changing this number.
            const bool rule = dark == r.width() - 101;
            rules += rule && !inRule;
            inRule = rule;
        }
        // Rules fill the height of the memo, not just the one line that has text. Only whole lines
        // count: with a gap of 1 and a line height of 19, say, 89 / 19 = 4.68 gives 4.
        QCOMPARE(rules, int((r.height() - o.gapY) / o.lineHeight));
    }

    void htmlTagsFormatAndVanishFromText()
    {
        const Drawn d = draw(memo(QStringLiteral("AllowHTMLTags=\"True\""),
                                  QStringLiteral("<b>Total</b> <font color=\"#FF0000\">rojo</font> x&lt;y <i>it</i>"
                                                 " H<sub>2</sub>O <q>kept</q>")));
        const PreparedObject& o = d.object();
        // Known tags disappear and the entity becomes a plain character, but a tag that is not
        // recognised stays as written, so text that merely looks like markup is not lost.
        QCOMPARE(o.text, QStringLiteral("Total rojo x<y it H2O <q>kept</q>"));
        QVERIFY(countColor(d.image, d.rect(), Qt::red, 60) > 20);
        if (!haveTool(QStringLiteral("pdftotext")))
            VGN_SKIP_MISSING("pdftotext (poppler-utils)");
        // simplified() folds runs of blanks and line breaks into single spaces. The phrase sought
        // below stops at the H because an extractor may place the lowered 2 on a line of its own.
        const QString text = pdfText(d.prepared.pages.at(0), false).simplified();
        QVERIFY2(text.contains(QLatin1String("Total rojo x<y it H")) && text.contains(QLatin1String("<q>kept</q>")),
                 qPrintable(text));
        QVERIFY(!text.contains(QLatin1String("<b>")));
    }

    void textOptionsReachThePdfText()
    {
        if (!haveTool(QStringLiteral("pdftotext")))
            VGN_SKIP_MISSING("pdftotext (poppler-utils)");
        const Drawn d = draw(
            memo(QStringLiteral("HAlign=\"haBlock\" Underlines=\"True\""),
                 QStringLiteral("Justificado con varias palabras para que ocupe mas de una linea completa\nFin"), 120) +
            QStringLiteral("<TfrxMemoView Name=\"Turned\" Left=\"400\" Top=\"20\" Width=\"40\" Height=\"250\""
                           " Rotation=\"90\" Text=\"Vertical\"/>"));
        const QString text = pdfText(d.prepared.pages.at(0), false);
        // Words are looked up one at a time, so the widened spaces of a justified line do not
        // matter. Together they cover the start and end of the wrapped paragraph, the second
        // paragraph and the turned memo.
        for (const char* word : {"Justificado", "completa", "Fin", "Vertical"})
            QVERIFY2(text.contains(QLatin1String(word)), qPrintable(text));
    }

    void autoWidthFitsTheText()
    {
        const Drawn d = draw(QStringLiteral("<TfrxMemoView Name=\"Memo1\" Left=\"20\" Top=\"20\" Width=\"40\""
                                            " Height=\"30\" AutoWidth=\"True\" GapX=\"3\""
                                            " Text=\"A longer caption than forty pixels\"/>"));
        // The prepared rectangle is what grows; the layout asked for a width of 40. The last check
        // then makes sure the new width really holds the text.
        const PreparedObject& o = d.object();
        QCOMPARE(o.lines.size(), 1);
        QVERIFY(o.rect.width() > 150);
        QVERIFY(inkBox(d.image, d.rect()).right() < d.rect().right());
    }

    void wordBreakFillsLinesAndParagraphGapIndents()
    {
        const QString text = QStringLiteral("uno Electroencefalografistas\ndos");
        // memo() already writes a width of 300, and XML forbids the same attribute twice, so that
        // one is cut out and the 150 stays. The search text must match memo() exactly, trailing
        // space included. The line is returned by value because the Drawn is gone after this
        // statement.
        auto firstLine = [&](const QString& attributes) {
            return draw(memo(attributes + QStringLiteral(" Width=\"150\""), text).replace(
                            QLatin1String("Width=\"300\" "), QString()))
                .object()
                .lines.value(0);
        };
        // At 150 pixels the long word does not fit beside the first. Without WordBreak it moves
        // down whole and leaves "uno" alone; with it, the rest of the line is filled with the
        // beginning of the word.
        QCOMPARE(firstLine(QString()), QStringLiteral("uno"));
        QVERIFY(firstLine(QStringLiteral("WordBreak=\"True\"")).startsWith(QLatin1String("uno Elec")));

        const Drawn plain = draw(memo(QString(), text));
        const Drawn gap = draw(memo(QStringLiteral("ParagraphGap=\"30\""), text));
        // The entries are line numbers at which paragraphs begin. At the full width of 300 each
        // paragraph takes one line, hence 0 and 1.
        QCOMPARE(gap.object().paragraphStarts, (QList<int>{0, 1}));
        const QRect r = gap.rect();
        const int lineH = int(gap.object().lineHeight);
        for (int line = 0; line < 2; ++line) {
            const QRect band(r.left(), r.top() + 1 + line * lineH, r.width(), lineH);
            // Both drawings start the line with the same letter, so subtracting their left edges
            // cancels the memo's own gap and the blank beside the letter, leaving only the indent.
            const int shift = inkBox(gap.image, band).left() - inkBox(plain.image, band).left();
            QVERIFY2(std::abs(shift - 30) <= 1, qPrintable(QString::number(shift))); // every paragraph's first line
        }
    }

    void preparedFileKeepsTheLook()
    {
        const Drawn d = draw(memo(QStringLiteral("AllowHTMLTags=\"True\" Rotation=\"90\" Underlines=\"True\""
                                                 " RTLReading=\"True\" ParagraphGap=\"5\" Frame.Typ=\"15\""
                                                 " Frame.Style=\"fsDouble\" Frame.DropShadow=\"True\""
                                                 " FillType=\"ftGradient\" Fill.GradientStyle=\"gsVertical\""),
                                  QStringLiteral("<b>x</b>")) +
                             QStringLiteral("<TfrxBarCodeView Name=\"Bars\" Left=\"0\" Top=\"100\" Width=\"200\""
                                            " Height=\"50\" BarType=\"bcCode128\" Text=\"A1\"/>"));
        QBuffer file;
        file.open(QIODevice::ReadWrite);
        d.prepared.save(file);
        // Saving leaves the position at the end of the buffer, so it must go back to the start
        // before loading or there would be nothing to read.
        file.seek(0);
        const PreparedReport back = PreparedReport::load(file);
        const PreparedObject& a = d.object();
        const PreparedObject& b = back.pages.at(0).objects.at(0);
        QCOMPARE(b.html, a.html);
        QCOMPARE(b.rotation, 90.0);
        QVERIFY(b.underlines && b.rightToLeft && b.dropShadow);
        QCOMPARE(b.paragraphGap, 5.0);
        QCOMPARE(b.sideLines.size(), 4);
        QCOMPARE(b.sideLines[2].style, FrameStyle::Double);
        QCOMPARE(b.gradient, GradientStyle::Vertical);
        // QImage treats images of different formats as unequal even when their pixels match, so
        // both are brought to one format before the comparison.
        QCOMPARE(back.pages.at(0).objects.at(1).image.convertToFormat(QImage::Format_ARGB32),
                 d.object(1).image.convertToFormat(QImage::Format_ARGB32));
    }

    // Prepared files written before the looks above were kept still open, with plain looks.
    void preparedFileOfTheFirstVersionStillLoads()
    {
        // The record is written by hand, field by field, because save() is free to write a newer
        // form. Do not update this list when the format grows: it stands for files that already
        // exist.
        QByteArray bytes;
        {
            QDataStream s(&bytes, QIODevice::WriteOnly);
            // Fixes how Qt encodes its own types, such as colours, strings and images, so that
            // these bytes do not change with the Qt release the test is built with.
            s.setVersion(QDataStream::Qt_6_4);
            s << quint32(0x56475052) << quint32(1) << QStringLiteral("old") << quint32(1) << QSizeF(210, 297)
              << quint32(1);
            // The stream holds no field names, so order and width are everything. Enumerations are
            // cast to 32 bits, and the decimal point in values like 1.0 matters: it writes an
            // 8-byte double where a bare 1 would write a 4-byte integer and shift everything after
            // it.
            s << qint32(PreparedKind::Text) << QStringLiteral("Memo1") << qint32(BandKind::Other) << QRectF(1, 2, 3, 4)
              << QColor() << qint32(15) << QColor(Qt::black) << 1.0 << QStringLiteral("kept") << QStringList{"kept"}
              << QStringLiteral("Arial") << 13.0 << qint32(0) << QColor(Qt::black) << qint32(0) << qint32(0) << 2.0
              << 1.0 << 15.0 << QImage() << false << true << true << false << QStringLiteral("csCross")
              << QColor(Qt::black) << false << QStringLiteral("skRectangle");
        }
        QBuffer file(&bytes);
        file.open(QIODevice::ReadOnly);
        const PreparedReport r = PreparedReport::load(file);
        QCOMPARE(r.pages.at(0).objects.at(0).text, QStringLiteral("kept"));
        QVERIFY(r.pages.at(0).objects.at(0).sideLines.isEmpty());
    }

    void highlightConditionsChangeTheLook_data()
    {
        QTest::addColumn<QString>("highlight");
        QTest::addColumn<bool>("applies");
        // 65535 is 0x00FFFF, full red and green with the low byte as red, which gives the yellow
        // that the test looks for.
        QTest::newRow("old form, true") << "Highlight.Condition=\"1 = 1\" Highlight.Font.Color=\"255\""
                                           " Highlight.Color=\"65535\"" << true;
        QTest::newRow("old form, false") << "Highlight.Condition=\"1 = 2\" Highlight.Font.Color=\"255\""
                                            " Highlight.Color=\"65535\"" << false;
    }
    void highlightConditionsChangeTheLook()
    {
        QFETCH(QString, highlight);
        QFETCH(bool, applies);
        const Drawn d = draw(memo(highlight, QStringLiteral("Alerta")));
        // Comparing the outcome of the test with applies lets one body serve both rows: when the
        // condition is false, the memo must not have these colours.
        QCOMPARE(d.object().fill == QColor(255, 255, 0), applies);
        QCOMPARE(d.object().font.color == QColor(255, 0, 0), applies);
    }

    void highlightChildrenOfNewerFiles()
    {
        const QString view = QStringLiteral(
            "<TfrxMemoView Name=\"Memo%1\" Left=\"20\" Top=\"%2\" Width=\"300\" Height=\"40\" Text=\"[%3]\">"
            "<TfrxHighlight Condition=\"Value &#62; 100\" Font.Color=\"255\" Fill.BackColor=\"65535\"/>"
            "<TfrxHighlight Condition=\"&#60;Line#&#62; = 0\" Font.Style=\"1\" ApplyFill=\"False\"/>"
            "</TfrxMemoView>");
        // The first memo's value is 5 and the second's 500, so the condition on 100 fails for one
        // and holds for the other. The fonts and fills are read from the prepared objects, so no
        // page needs rendering.
        const PreparedReport prepared =
            prepareLayout(titleLayout(view.arg(1).arg(20).arg(5) + view.arg(2).arg(100).arg(500)));
        const std::vector<PreparedObject>& objects = prepared.pages.at(0).objects;
        QCOMPARE(objects.at(0).font.style, 1);       // second condition holds
        QVERIFY(!objects.at(0).fill.isValid());      // the first does not, the second keeps the fill
        QCOMPARE(objects.at(1).fill, QColor(255, 255, 0)); // Value is the memo's number: 500 > 100
        QCOMPARE(objects.at(1).font.color, QColor(255, 0, 0));
    }

    void richTextKeepsBoldAndParagraphs()
    {
        // Colour 1 is the red entry, as the table's leading semicolon leaves entry 0 empty. The
        // escape \'f1 is a single byte which code page 1252 reads as ñ.
        const QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Courier New;}}"
                               "{\\colortbl ;\\red255\\green0\\blue0;}"
                               "\\pard\\qc\\f0\\fs28 Certificado \\b laboral\\b0\\par"
                               "\\pard\\f1\\fs20\\cf1 Se\\'f1or [1+1]\\par}";
        const RtfDocument doc = RtfReader::read(rtf);
        // The reader leaves the bracketed expression alone; it is worked out later, during
        // preparation, where the same text ends in 2. The closing paragraph mark adds no line
        // break at the end.
        QCOMPARE(doc.plain, QStringLiteral("Certificado laboral\nSeñor [1+1]"));
        QVERIFY(doc.html.contains(QLatin1String("font-weight:bold;")));
        QVERIFY(doc.html.contains(QLatin1String("align=\"center\"")));
        QVERIFY(doc.html.contains(QLatin1String("color:#ff0000")));
        QVERIFY(doc.html.contains(QLatin1String("Courier New")));

        const Drawn d = draw(QStringLiteral("<TfrxRichView Name=\"Rich1\" Left=\"20\" Top=\"20\" Width=\"400\""
                                            " Height=\"100\" PropData=\"%1\"/>")
                                 .arg(hexOf(rtf)));
        QCOMPARE(d.object().text, QStringLiteral("Certificado laboral\nSeñor 2")); // expressions expanded
        QVERIFY(countColor(d.image, d.rect(), Qt::red, 80) > 10);
        if (!haveTool(QStringLiteral("pdftotext")))
            VGN_SKIP_MISSING("pdftotext (poppler-utils)");
        const QStringList lines = pdfText(d.prepared.pages.at(0)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QVERIFY2(lines.size() >= 2, qPrintable(lines.join(QLatin1Char('|'))));
        // The centred paragraph may come back with blanks in front of it, so the lines are trimmed
        // before they are compared.
        QCOMPARE(lines.at(0).trimmed(), QStringLiteral("Certificado laboral"));
        QCOMPARE(lines.at(1).trimmed(), QStringLiteral("Señor 2"));
    }

    void richTextBeyondTheReaderStillPrintsItsWords()
    {
        const QByteArray rtf = "{\\rtf1{\\*\\unknowndest hidden}{\\pict\\pngblip 89504e47}"
                               "\\trowd\\cellx1000 Celda uno\\cell\\row Texto \\unknownword12 final}";
        // Groups marked as optional and picture data are dropped, while the words in table cells
        // are kept. "uno" and "Texto" join up because the blank after \row only ends that control
        // word and the cell end adds nothing.
        QCOMPARE(RtfReader::read(rtf).plain, QStringLiteral("Celda unoTexto final"));
        // Two groups are left open here. Reaching the end of the input inside a group must still
        // give the text read so far.
        const QByteArray broken = "{\\rtf1 abierto {\\b sin cerrar";
        QCOMPARE(RtfReader::read(broken).plain, QStringLiteral("abierto sin cerrar"));
    }
};

QTEST_MAIN(ObjectDrawingTest)
#include "object_drawing_test.moc"
