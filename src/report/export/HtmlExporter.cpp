// Text lines are placed as TextPainter places them: the block of lines starts at the gap below
// the top (or centred, or above the bottom gap) and each line is one line height tall with its
// text centred in it. Frames are drawn over the content, so they never push the text. Values
// that go into style attributes are numbers and colours we format ourselves; a font name is
// reduced to the characters a family name has. SVG elements need no namespace: the HTML parser
// gives them theirs.
#include "report/export/HtmlExporter.h"

#include "report/export/ExportError.h"
#include "report/export/XmlText.h"

#include <QBuffer>
#include <QXmlStreamWriter>

#include <cmath>

namespace vgn::report {

namespace {

// Fixed notation with two decimals keeps exponents out of the CSS, and QString::number writes a
// decimal point whatever the user's locale: 12.5 gives "12.50px".
QString px(double v)
{
    return QString::number(v, 'f', 2) + QLatin1String("px");
}

// The same rounding as px but without a unit, for SVG attributes and for the angle inside
// rotate().
QString num(double v)
{
    return QString::number(v, 'f', 2);
}

// An invalid colour stands for no colour and becomes transparent. HexRgb leaves the alpha channel
// out, so a half-transparent red is still "#ff0000".
QString css(const QColor& c)
{
    return c.isValid() ? c.name(QColor::HexRgb) : QStringLiteral("transparent");
}

// The name ends up between single quotes inside a style, so quotes, semicolons and backslashes are
// dropped rather than escaped: "Ari'al;" becomes 'Arial',sans-serif. A name with nothing left
// falls back to the generic family alone, since '' would be no usable name.
QString cssFamily(const QString& family)
{
    QString clean;
    for (QChar c : family)
        if (c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('_'))
            clean += c;
    clean = clean.trimmed();
    return clean.isEmpty() ? QStringLiteral("sans-serif") : QStringLiteral("'%1',sans-serif").arg(clean);
}

// CSS borders have no dash-dot pattern, so both dash-dot styles become plain dashes here; svgDash
// can draw them as they are.
QString cssStyle(FrameStyle s)
{
    switch (s) {
    case FrameStyle::Dash:
    case FrameStyle::DashDot:
    case FrameStyle::DashDotDot: return QStringLiteral("dashed");
    case FrameStyle::Dot: return QStringLiteral("dotted");
    case FrameStyle::Double: return QStringLiteral("double");
    case FrameStyle::Solid: break;
    }
    return QStringLiteral("solid");
}

// Dash lengths grow with the stroke: a dash is four widths, a dot one and a gap two, except in the
// Dot style, whose gap is one. Width 2 with DashDot gives "8.00 4.00 2.00 4.00". The width counts
// as at least 1, so hairlines keep a visible pattern. An empty result means a continuous line,
// which is also how Double is drawn in SVG.
QString svgDash(FrameStyle s, double width)
{
    const double w = std::max(1.0, width);
    switch (s) {
    case FrameStyle::Dash: return QStringLiteral("%1 %2").arg(num(4 * w), num(2 * w));
    case FrameStyle::Dot: return QStringLiteral("%1 %1").arg(num(w));
    case FrameStyle::DashDot: return QStringLiteral("%1 %2 %3 %2").arg(num(4 * w), num(2 * w), num(w));
    case FrameStyle::DashDotDot: return QStringLiteral("%1 %2 %3 %2 %3 %2").arg(num(4 * w), num(2 * w), num(w));
    case FrameStyle::Double:
    case FrameStyle::Solid: break;
    }
    return QString();
}

// Sides have their own lines only when exactly four are stored; otherwise all share the object's
// frame colour and width, drawn solid. The index must be 0 to 3, in the order of the table in
// borders.
PreparedFrameLine side(const PreparedObject& o, int index)
{
    if (o.sideLines.size() == 4)
        return o.sideLines[index];
    return {o.frameColor, o.frameWidth, FrameStyle::Solid};
}

// Writes one declaration per side whose bit is set in frameSides, so the other sides get no border
// and no bits give an empty string.
QString borders(const PreparedObject& o)
{
    QString s;
    // The position in this table is also the index passed to side(), so reordering it would give a
    // side another side's line.
    const std::pair<int, const char*> sides[] = {{FrameLeft, "left"}, {FrameRight, "right"}, {FrameTop, "top"}, {FrameBottom, "bottom"}};
    for (int i = 0; i < 4; ++i)
        if (o.frameSides & sides[i].first) {
            // Widths below half a pixel are raised to 0.5, so a frame of width 0 still shows.
            const PreparedFrameLine l = side(o, i);
            s += QStringLiteral("border-%1:%2 %3 %4;")
                     .arg(QLatin1String(sides[i].second), px(std::max(0.5, l.width)), cssStyle(l.style), css(l.color));
        }
    return s;
}

// PNG keeps the pixels exact; base64 makes the data about a third larger, and all of it is held in
// memory as part of the page.
QString pngDataUrl(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// Gives the offset from the object's top edge, not from the page. With height 100, gapY 2 and a
// block of 30, it is 2 at the top, 35 centred and 68 at the bottom. A block taller than the object
// gives a negative offset when centred, so the overflow is cut equally above and below.
double blockTop(const PreparedObject& o, double block)
{
    if (o.vAlign == VAlign::Center)
        return (o.rect.height() - block) / 2;
    if (o.vAlign == VAlign::Bottom)
        return o.rect.height() - o.gapY - block;
    return o.gapY;
}

// The object's fill as CSS, gradients as the renderer draws them.
QString background(const PreparedObject& o)
{
    // A gradient takes precedence over the plain fill, which is used only for GradientStyle::None.
    const QString a = css(o.gradientStart), b = css(o.gradientEnd);
    switch (o.gradient) {
    case GradientStyle::Horizontal: return QStringLiteral("background:linear-gradient(to right,%1,%2);").arg(a, b);
    case GradientStyle::Vertical: return QStringLiteral("background:linear-gradient(to bottom,%1,%2);").arg(a, b);
    // The centred styles run from the start colour to the end colour and back, hence %1 twice.
    case GradientStyle::HorizCenter: return QStringLiteral("background:linear-gradient(to right,%1,%2,%1);").arg(a, b);
    case GradientStyle::VertCenter: return QStringLiteral("background:linear-gradient(to bottom,%1,%2,%1);").arg(a, b);
    case GradientStyle::Elliptic:
    // A radial gradient lists its centre first, so the colours are swapped: the end colour sits in
    // the middle and the start colour outside. CSS has no rectangular gradient, so that style
    // shares the elliptic one.
    case GradientStyle::Rectangle: return QStringLiteral("background:radial-gradient(%1,%2);").arg(b, a);
    case GradientStyle::None: break;
    }
    // Without a valid fill no background is written, and whatever lies beneath the object shows
    // through.
    return o.fill.isValid() ? QLatin1String("background:") + css(o.fill) + QLatin1Char(';') : QString();
}

// The element stays open so that the caller can put content in it; each call needs its own
// writeEndElement, or everything after it nests one level too deep.
void div(QXmlStreamWriter& x, const QString& cls, const QString& style)
{
    x.writeStartElement(QStringLiteral("div"));
    if (!cls.isEmpty())
        x.writeAttribute(QStringLiteral("class"), cls);
    x.writeAttribute(QStringLiteral("style"), style);
    x.writeCharacters(QString()); // closes the start tag: HTML has no empty-element form for div
}

// The text arrives already broken into lines. Each line becomes its own absolutely positioned box,
// and the stylesheet's white-space:pre stops the browser from wrapping it again.
void writeText(QXmlStreamWriter& x, const PreparedObject& o)
{
    // Each piece ends with a semicolon, so further declarations can simply be appended.
    QString font = QStringLiteral("font-family:%1;font-size:%2;color:%3;")
                       .arg(cssFamily(o.font.family), px(o.font.pixelSize), css(o.font.color));
    if (o.font.style & FontBold)
        font += QLatin1String("font-weight:bold;");
    if (o.font.style & FontItalic)
        font += QLatin1String("font-style:italic;");
    // Both decorations share one declaration, because a second text-decoration would replace the
    // first.
    if (o.font.style & (FontUnderline | FontStrikeOut))
        font += QStringLiteral("text-decoration:%1%2;")
                    .arg(o.font.style & FontUnderline ? QStringLiteral("underline ") : QString(),
                         o.font.style & FontStrikeOut ? QStringLiteral("line-through") : QString());
    const QString align = o.hAlign == HAlign::Right    ? QStringLiteral("right")
                          : o.hAlign == HAlign::Center ? QStringLiteral("center")
                          : o.hAlign == HAlign::Block  ? QStringLiteral("justify")
                                                       : QStringLiteral("left");
    if (o.rightToLeft)
        font += QLatin1String("direction:rtl;");
    // The height of all lines together, which blockTop needs to centre the block or set it at the
    // bottom.
    const double block = o.lines.size() * o.lineHeight;
    double y = blockTop(o, block);
    for (int i = 0; i < o.lines.size(); ++i, y += o.lineHeight) {
        // Only the first line of a paragraph is indented. With width 100, gapX 2 and a gap of 10
        // it starts at 12 and is 86 wide. In right-to-left text it stays at 2 with the same 86, so
        // the indent opens at the right edge instead. The width is held at 0 or more, as CSS
        // ignores a negative one.
        const double indent = o.paragraphStarts.contains(i) ? o.paragraphGap : 0;
        div(x, QStringLiteral("l"),
            QStringLiteral("left:%1;top:%2;width:%3;height:%4;line-height:%4;text-align:%5;%6")
                .arg(px(o.gapX + (o.rightToLeft ? 0 : indent)), px(y), px(std::max(0.0, o.rect.width() - 2 * o.gapX - indent)),
                     px(o.lineHeight), align, font));
        x.writeCharacters(XmlText::clean(o.lines[i]));
        x.writeEndElement();
    }
}

// Draws a line or shape as one svg element of the object's size, with coordinates counted from the
// object's corner.
void writeSvgShape(QXmlStreamWriter& x, const PreparedObject& o)
{
    // A viewBox with a zero side switches off rendering, so a flat line, whose height may be 0,
    // still gets a box of one pixel.
    const double w = std::max(1.0, o.rect.width()), h = std::max(1.0, o.rect.height());
    // Only the dash style comes from the first side; colour and width are those of the whole
    // frame.
    const PreparedFrameLine line = side(o, 0);
    const double stroke = std::max(0.5, o.frameWidth);
    x.writeStartElement(QStringLiteral("svg"));
    x.writeAttribute(QStringLiteral("width"), num(w));
    x.writeAttribute(QStringLiteral("height"), num(h));
    x.writeAttribute(QStringLiteral("viewBox"), QStringLiteral("0 0 %1 %2").arg(num(w), num(h)));
    x.writeAttribute(QStringLiteral("style"), QStringLiteral("overflow:visible;position:absolute;left:0;top:0"));
    // Must run right after writeEmptyElement, while the start tag still accepts attributes. Lines
    // pass false and get no fill.
    auto paint = [&](bool filled) {
        x.writeAttribute(QStringLiteral("fill"), filled && o.fill.isValid() ? css(o.fill) : QStringLiteral("none"));
        x.writeAttribute(QStringLiteral("stroke"), o.frameColor.isValid() ? css(o.frameColor) : QStringLiteral("none"));
        x.writeAttribute(QStringLiteral("stroke-width"), num(stroke));
        const QString dash = svgDash(line.style, stroke);
        if (!dash.isEmpty())
            x.writeAttribute(QStringLiteral("stroke-dasharray"), dash);
    };
    auto points = [&](std::initializer_list<QPointF> pts) {
        QStringList s;
        for (const QPointF& p : pts)
            s << num(p.x()) + QLatin1Char(',') + num(p.y());
        return s.join(QLatin1Char(' '));
    };
    auto lineFrom = [&](QPointF a, QPointF b) {
        x.writeEmptyElement(QStringLiteral("line"));
        x.writeAttribute(QStringLiteral("x1"), num(a.x()));
        x.writeAttribute(QStringLiteral("y1"), num(a.y()));
        x.writeAttribute(QStringLiteral("x2"), num(b.x()));
        x.writeAttribute(QStringLiteral("y2"), num(b.y()));
        paint(false);
    };
    // A straight line follows the longer side of its rectangle, and equal sides count as
    // horizontal. The unclamped sizes are compared, since raising both to 1 would hide which one
    // is longer: 0 by 0.5 is vertical.
    if (o.kind == PreparedKind::Line) {
        if (o.diagonal)
            lineFrom({0, 0}, {w, h});
        else if (o.rect.width() < o.rect.height())
            lineFrom({0, 0}, {0, h});
        else
            lineFrom({0, 0}, {w, 0});
    } else if (o.shape == QLatin1String("skEllipse")) {
        x.writeEmptyElement(QStringLiteral("ellipse"));
        x.writeAttribute(QStringLiteral("cx"), num(w / 2));
        x.writeAttribute(QStringLiteral("cy"), num(h / 2));
        x.writeAttribute(QStringLiteral("rx"), num(w / 2));
        x.writeAttribute(QStringLiteral("ry"), num(h / 2));
        paint(true);
    } else if (o.shape == QLatin1String("skTriangle") || o.shape == QLatin1String("skDiamond")) {
        x.writeEmptyElement(QStringLiteral("polygon"));
        // For a 100 by 50 box the triangle is "50.00,0.00 100.00,50.00 0.00,50.00"; the diamond
        // joins the middles of the four sides.
        x.writeAttribute(QStringLiteral("points"), o.shape == QLatin1String("skTriangle")
                                                       ? points({{w / 2, 0}, {w, h}, {0, h}})
                                                       : points({{w / 2, 0}, {w, h / 2}, {w / 2, h}, {0, h / 2}}));
        paint(true);
    } else if (o.shape == QLatin1String("skDiagonal1")) {
        // SVG's y axis points down, so this one rises from the bottom left to the top right.
        lineFrom({0, h}, {w, 0});
    } else if (o.shape == QLatin1String("skDiagonal2")) {
        lineFrom({0, 0}, {w, h});
    } else {
        // Any shape name not matched above is drawn as a rectangle.
        x.writeEmptyElement(QStringLiteral("rect"));
        x.writeAttribute(QStringLiteral("width"), num(w));
        x.writeAttribute(QStringLiteral("height"), num(h));
        if (o.shape == QLatin1String("skRoundRectangle")) {
            // Without a positive curve the corner radius is a quarter of the shorter side: 80 by
            // 40 gives 10.
            const double radius = o.curve > 0 ? o.curve : std::min(w, h) / 4;
            x.writeAttribute(QStringLiteral("rx"), num(radius));
            x.writeAttribute(QStringLiteral("ry"), num(radius));
        }
        paint(true);
    }
    x.writeEndElement();
}

} // namespace

// Builds the whole document in memory: a div per page, in it a div per object, and in that the
// text lines, picture, check mark or svg. A report without pages gives a valid document with an
// empty body. Failures are thrown as ExportError.
QByteArray HtmlExporter::exportToBytes(const PreparedReport& report) const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter x(&buffer);
    x.writeDTD(QStringLiteral("<!DOCTYPE html>"));
    x.writeCharacters(QStringLiteral("\n"));
    x.writeStartElement(QStringLiteral("html"));
    x.writeStartElement(QStringLiteral("head"));
    x.writeEmptyElement(QStringLiteral("meta"));
    x.writeAttribute(QStringLiteral("charset"), QStringLiteral("utf-8"));
    x.writeTextElement(QStringLiteral("title"), XmlText::clean(report.title));
    // The stylesheet must stay free of <, > and &: the writer would escape them, and an HTML
    // parser does not undo escapes inside style. The page's position:relative makes the objects'
    // coordinates count from its corner.
    x.writeTextElement(QStringLiteral("style"),
                       QStringLiteral("body{margin:0;background:#808080}"
                                      ".page{position:relative;background:#fff;margin:8px auto;overflow:hidden;"
                                      "page-break-after:always}"
                                      ".o{position:absolute;box-sizing:border-box;overflow:hidden}"
                                      ".l{position:absolute;overflow:hidden;white-space:pre}"
                                      ".f{position:absolute;left:0;top:0;right:0;bottom:0;box-sizing:border-box}"));
    x.writeEndElement(); // head
    x.writeStartElement(QStringLiteral("body"));
    for (int p = 0; p < report.pageCount(); ++p) {
        const PreparedPage& page = report.pages[size_t(p)];
        const QSizeF size = page.sizePx();
        div(x, QStringLiteral("page"), QStringLiteral("width:%1;height:%2").arg(px(size.width()), px(size.height())));
        for (const PreparedObject& o : page.objects) {
            QString style = QStringLiteral("left:%1;top:%2;width:%3;height:%4;")
                                .arg(px(o.rect.left()), px(o.rect.top()), px(o.rect.width()), px(o.rect.height()));
            // Lines and shapes paint their own fill and outline in SVG, so their box gets neither
            // a background nor a frame.
            const bool drawn = o.kind == PreparedKind::Line || o.kind == PreparedKind::Shape;
            if (!drawn)
                style += background(o);
            if (o.dropShadow)
                style += QStringLiteral("box-shadow:%1 %1 0 %2;").arg(px(o.shadowWidth), css(o.shadowColor));
            // CSS turns clockwise for positive angles, so the sign is flipped: a rotation of 90 is
            // written as rotate(-90.00deg).
            if (o.rotation != 0 && o.kind == PreparedKind::Text)
                style += QStringLiteral("transform:rotate(%1deg);").arg(num(-o.rotation));
            // Overrides the class's overflow:hidden, which would cut off the half of a stroke that
            // lies outside the box.
            if (drawn)
                style += QLatin1String("overflow:visible;");
            div(x, QStringLiteral("o"), style);
            switch (o.kind) {
            case PreparedKind::Text:
                writeText(x, o);
                break;
            case PreparedKind::Picture:
                // A null image leaves the box empty, but its background and frame are still drawn.
                if (!o.image.isNull()) {
                    x.writeEmptyElement(QStringLiteral("img"));
                    x.writeAttribute(QStringLiteral("src"), pngDataUrl(o.image));
                    x.writeAttribute(QStringLiteral("alt"), QString());
                    x.writeAttribute(QStringLiteral("style"),
                                     QStringLiteral("width:100%;height:100%;object-fit:%1")
                                         .arg(!o.stretch ? QStringLiteral("none")
                                              : o.keepAspectRatio ? QStringLiteral("contain")
                                                                  : QStringLiteral("fill")));
                }
                break;
            case PreparedKind::CheckBox: {
                // The box is a square two pixels smaller than the shorter side, but at least 2: in
                // 20 by 14 it is 12 wide and starts 1 below the top.
                const double sideLength = std::max(2.0, std::min(o.rect.width(), o.rect.height()) - 2);
                div(x, QString(),
                    QStringLiteral("position:absolute;left:1px;top:%1;width:%2;height:%2;box-sizing:border-box;"
                                   "border:1px solid %3;color:%3;font:%4 sans-serif;line-height:%2;text-align:center")
                        .arg(px((o.rect.height() - sideLength) / 2), px(sideLength), css(o.checkColor), px(sideLength)));
                if (o.checked)
                    x.writeCharacters(QStringLiteral("\u2715"));
                x.writeEndElement();
                break;
            }
            case PreparedKind::Line:
            case PreparedKind::Shape:
                writeSvgShape(x, o);
                break;
            }
            // The frame is a separate box written after the content. As a border of the object
            // itself it would shift the content inwards.
            if (o.frameSides && !drawn) {
                div(x, QStringLiteral("f"), borders(o));
                x.writeEndElement();
            }
            x.writeEndElement(); // o
        }
        x.writeEndElement(); // page
        reportProgress(p + 1, report.pageCount());
    }
    x.writeEndElement(); // body
    x.writeEndElement(); // html
    x.writeEndDocument();
    // The writer remembers a failed write, so one check at the end covers the whole document.
    if (x.hasError())
        throw ExportError(QStringLiteral("The HTML page could not be written"));
    // The page is written as XHTML, so an XML parser reads it as a browser does.
    XmlText::checkWellFormed(bytes, QStringLiteral("an HTML page"));
    return bytes;
}

// The bytes are complete and checked before the file is opened, so an export that fails on the way
// never reaches the path.
void HtmlExporter::exportToFile(const PreparedReport& report, const QString& path)
{
    const QByteArray bytes = exportToBytes(report);
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace vgn::report
