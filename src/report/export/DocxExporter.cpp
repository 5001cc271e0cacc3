// Lengths: twips (1/1440 inch) are 15 per 96-dpi pixel, font sizes half-points, drawings EMU.
// Prepared pages carry no margins, so the document's are those the objects leave free on every
// side (the layout's margins, as objects stand inside them); the table is indented to its first
// column and started by a spacer row, the drawings are placed relative to the page, so every
// position is the prepared page's.
#include "report/export/DocxExporter.h"

#include "report/export/OfficeXml.h"
#include "report/export/XmlText.h"
#include "report/export/TextGrid.h"
#include "report/export/ZipPackage.h"

#include <QBuffer>
#include <QXmlStreamWriter>

#include <algorithm>
#include <cmath>

namespace vgn::report {

namespace {

// Turns a prepared report into a Word package held in memory, with texts and check boxes as cells
// of one fixed table per page, and pictures, lines and shapes as drawings anchored to the page.
// The cells come from TextGrid, whose overlapping rows are first joined, while the drawings are
// read straight from the page's objects. All body markup goes through one stream writer, so each
// helper must close exactly the elements it opened, and attributes must follow their element at
// once. Pictures are gathered while the body is written, and their numbers later tie the markup to
// the relationships and media files.
const QString nsW = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString nsR = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
const QString nsWp = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
const QString nsA = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString nsPic = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/picture");
const QString nsWps = QStringLiteral("http://schemas.microsoft.com/office/word/2010/wordprocessingShape");
const QString nsPkg = QStringLiteral("http://schemas.openxmlformats.org/package/2006/");

// Rounds to the nearest twip, halves away from zero: 10.5 px is 157.5 and gives 158. Rounding a
// position and rounding a length are therefore different things, which matters where rows are
// stacked.
int twips(double px)
{
    return int(std::lround(px * 15));
}

qint64 emu(double px)
{
    return qint64(std::llround(px * double(officexml::emuPerPx)));
}

QString n(qint64 v)
{
    return QString::number(v);
}

QString hex(const QColor& c)
{
    return officexml::rgb(c);
}

// Small helpers over the writer, for the w: vocabulary.
class Doc
{
public:
    explicit Doc(QXmlStreamWriter& x) : x(x) {}
    void start(const QString& ns, const char* name) { x.writeStartElement(ns, QLatin1String(name)); }
    void end() { x.writeEndElement(); }
    // The writer leaves an empty element open for attributes until the next thing is written.
    // Callers use this to add unqualified attributes through x right after the call. No end()
    // belongs to it; one would close the parent instead.
    void empty(const QString& ns, const char* name, std::initializer_list<std::pair<const char*, QString>> attrs = {})
    {
        x.writeEmptyElement(ns, QLatin1String(name));
        for (const auto& [k, v] : attrs)
            attr(ns, k, v);
    }
    // The attribute takes the namespace given, as WordprocessingML wants its attributes prefixed
    // (w:val). DrawingML attributes such as cx or prst carry no prefix, so the drawing code writes
    // those on the writer directly.
    void attr(const QString& ns, const char* name, const QString& value) { x.writeAttribute(ns, QLatin1String(name), value); }
    void w(const char* name, std::initializer_list<std::pair<const char*, QString>> attrs = {}) { empty(nsW, name, attrs); }

    QXmlStreamWriter& x;
};

void runProperties(Doc& d, const PreparedObject& o)
{
    d.start(nsW, "rPr");
    const QString family = XmlText::clean(o.font.family);
    d.w("rFonts", {{"ascii", family}, {"hAnsi", family}, {"cs", family}});
    if (o.font.style & FontBold)
        d.w("b");
    if (o.font.style & FontItalic)
        d.w("i");
    if (o.font.style & FontUnderline)
        d.w("u", {{"val", QStringLiteral("single")}});
    if (o.font.style & FontStrikeOut)
        d.w("strike");
    d.w("color", {{"val", hex(o.font.color)}});
    // Pixels times 0.75 are points, and twice that half-points: 16 px is 12 pt and gives 24, 15 px
    // is 22.5 and gives 23. The floor of 2 keeps the size at one point or more, even for a pixel
    // size of zero.
    d.w("sz", {{"val", n(std::max(2L, std::lround(o.font.pixelSize * 0.75 * 2)))}});
    d.end();
}

// Every side is written, the absent ones as "nil", so a cell states its whole frame and leaves
// nothing to a default. Widths are in eighths of a point, six to a pixel: a frame of 1 px gives 6,
// and a hairline is raised to 2, a quarter point.
void cellBorders(Doc& d, const PreparedObject& o)
{
    d.start(nsW, "tcBorders");
    const std::pair<const char*, int> sides[] = {{"top", FrameTop}, {"left", FrameLeft}, {"bottom", FrameBottom}, {"right", FrameRight}};
    for (const auto& [name, bit] : sides) {
        if (o.frameSides & bit)
            d.w(name, {{"val", QStringLiteral("single")}, {"sz", n(std::max(2L, std::lround(o.frameWidth * 6)))},
                       {"color", hex(o.frameColor)}});
        else
            d.w(name, {{"val", QStringLiteral("nil")}});
    }
    d.end();
}

struct Drawing
{
    const PreparedObject* object;
    // Numbers start at 1, being the size of the image list just after the picture was added, so 0
    // is free to select the shape branch in anchor().
    int image = 0; // relationship number of the picture, 0 for a shape
};

// A line object is settled by its kind, before its shape name is looked at. Both diagonals give
// the same preset, as their direction is left to the flip in anchor(), and a shape name not listed
// here is drawn as a rectangle.
QString presetOf(const PreparedObject& o)
{
    if (o.kind == PreparedKind::Line)
        return QStringLiteral("line");
    if (o.shape == QLatin1String("skRoundRectangle"))
        return QStringLiteral("roundRect");
    if (o.shape == QLatin1String("skEllipse"))
        return QStringLiteral("ellipse");
    if (o.shape == QLatin1String("skTriangle"))
        return QStringLiteral("triangle");
    if (o.shape == QLatin1String("skDiamond"))
        return QStringLiteral("diamond");
    if (o.shape == QLatin1String("skDiagonal1") || o.shape == QLatin1String("skDiagonal2"))
        return QStringLiteral("line");
    return QStringLiteral("rect");
}

// One anchored drawing: a picture or a shape, placed relative to the page, text not wrapped
// around it, so it neither moves nor pushes the table's text.
void anchor(Doc& d, const Drawing& drawing, int id)
{
    const PreparedObject& o = *drawing.object;
    // An object may have no width or no height, as a straight line can; one EMU at least keeps
    // both extents positive. The same pair is used for the anchor's extent and for the shape's own
    // size, which must agree.
    const qint64 cx = std::max<qint64>(1, emu(o.rect.width())), cy = std::max<qint64>(1, emu(o.rect.height()));
    d.start(nsW, "r");
    d.start(nsW, "drawing");
    d.start(nsWp, "anchor");
    for (const auto& [k, v] : {std::pair{"distT", "0"}, {"distB", "0"}, {"distL", "0"}, {"distR", "0"}, {"simplePos", "0"},
                               {"relativeHeight", "1"}, {"behindDoc", "0"}, {"locked", "0"}, {"layoutInCell", "0"},
                               {"allowOverlap", "1"}})
        d.x.writeAttribute(QLatin1String(k), QLatin1String(v));
    // The format requires this element, but with the simplePos attribute at 0 its coordinates are
    // ignored. The place that counts is given by positionH and positionV below.
    d.empty(nsWp, "simplePos", {});
    d.x.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
    d.x.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
    d.start(nsWp, "positionH");
    d.x.writeAttribute(QStringLiteral("relativeFrom"), QStringLiteral("page"));
    d.x.writeTextElement(nsWp, QStringLiteral("posOffset"), n(emu(o.rect.left())));
    d.end();
    d.start(nsWp, "positionV");
    d.x.writeAttribute(QStringLiteral("relativeFrom"), QStringLiteral("page"));
    d.x.writeTextElement(nsWp, QStringLiteral("posOffset"), n(emu(o.rect.top())));
    d.end();
    d.empty(nsWp, "extent", {});
    d.x.writeAttribute(QStringLiteral("cx"), n(cx));
    d.x.writeAttribute(QStringLiteral("cy"), n(cy));
    d.empty(nsWp, "wrapNone", {});
    d.empty(nsWp, "docPr", {});
    d.x.writeAttribute(QStringLiteral("id"), n(id));
    d.x.writeAttribute(QStringLiteral("name"), XmlText::clean(o.name.isEmpty() ? QStringLiteral("Object%1").arg(id) : o.name));
    d.start(nsA, "graphic");
    d.start(nsA, "graphicData");
    // Writes size and outline but leaves spPr open, because a shape still has to add its fill and
    // line inside it. Both callers must close it with their own end(). The namespace is a
    // parameter because pictures and shapes each have an spPr of their own vocabulary.
    auto transform = [&](const QString& ns, bool flip) {
        d.start(ns, "spPr");
        d.start(nsA, "xfrm");
        if (flip)
            d.x.writeAttribute(QStringLiteral("flipH"), QStringLiteral("1"));
        d.empty(nsA, "off", {});
        d.x.writeAttribute(QStringLiteral("x"), QStringLiteral("0"));
        d.x.writeAttribute(QStringLiteral("y"), QStringLiteral("0"));
        d.empty(nsA, "ext", {});
        d.x.writeAttribute(QStringLiteral("cx"), n(cx));
        d.x.writeAttribute(QStringLiteral("cy"), n(cy));
        d.end();
        d.start(nsA, "prstGeom");
        d.x.writeAttribute(QStringLiteral("prst"), drawing.image ? QStringLiteral("rect") : presetOf(o));
        d.empty(nsA, "avLst", {});
        d.end();
    };
    if (drawing.image) {
        d.x.writeAttribute(QStringLiteral("uri"), nsPic);
        d.start(nsPic, "pic");
        d.start(nsPic, "nvPicPr");
        d.empty(nsPic, "cNvPr", {});
        d.x.writeAttribute(QStringLiteral("id"), n(id));
        d.x.writeAttribute(QStringLiteral("name"), QStringLiteral("Picture%1").arg(id));
        d.empty(nsPic, "cNvPicPr", {});
        d.end();
        d.start(nsPic, "blipFill");
        d.empty(nsA, "blip", {});
        // The id must be the one exportToBytes() gives the relationship: the second picture has
        // image 2, refers to "rImg2", and that leads to media/image2.png.
        d.x.writeAttribute(nsR, QStringLiteral("embed"), QStringLiteral("rImg%1").arg(drawing.image));
        // The bitmap is stretched over the whole rectangle of the object, whatever its own
        // proportions are.
        d.start(nsA, "stretch");
        d.empty(nsA, "fillRect", {});
        d.end();
        d.end();
        transform(nsPic, false);
        d.end(); // spPr
        d.end(); // pic
    } else {
        d.x.writeAttribute(QStringLiteral("uri"), nsWps);
        d.start(nsWps, "wsp");
        d.empty(nsWps, "cNvSpPr", {});
        // The preset line runs from top-left to bottom-right; the other diagonal is it flipped.
        const bool flip = o.shape == QLatin1String("skDiagonal1");
        transform(nsWps, flip);
        // Only a closed shape can be filled. Line objects and the two diagonals, which presetOf()
        // turns into lines, get an explicit "no fill", as does a shape whose fill colour is not
        // valid.
        if (o.kind == PreparedKind::Shape && o.fill.isValid() && presetOf(o) != QLatin1String("line")) {
            d.start(nsA, "solidFill");
            d.empty(nsA, "srgbClr", {});
            d.x.writeAttribute(QStringLiteral("val"), hex(o.fill));
            d.end();
        } else {
            d.empty(nsA, "noFill", {});
        }
        d.start(nsA, "ln");
        // Half a pixel is the least width, so an object with a frame width of 0 is still drawn
        // with a thin line.
        d.x.writeAttribute(QStringLiteral("w"), n(emu(std::max(0.5, o.frameWidth))));
        d.start(nsA, "solidFill");
        d.empty(nsA, "srgbClr", {});
        d.x.writeAttribute(QStringLiteral("val"), hex(o.frameColor));
        d.end();
        d.end(); // ln
        d.end(); // spPr
        d.empty(nsWps, "bodyPr", {});
        d.end(); // wsp
    }
    d.end(); // graphicData
    d.end(); // graphic
    d.end(); // anchor
    d.end(); // drawing
    d.end(); // r
}

// Writes one paragraph for each line of text, taking the lines list only when the text is empty.
// Splitting an empty string still yields one empty entry, so an empty memo gets one paragraph too;
// a table cell without a paragraph is invalid in Word.
void cellParagraphs(Doc& d, const PreparedObject& o)
{
    const QString jc = o.hAlign == HAlign::Right    ? QStringLiteral("right")
                       : o.hAlign == HAlign::Center ? QStringLiteral("center")
                       : o.hAlign == HAlign::Block  ? QStringLiteral("both")
                                                    : QStringLiteral("left");
    QStringList paragraphs;
    if (o.kind == PreparedKind::CheckBox)
        paragraphs << (o.checked ? QStringLiteral("\u2612") : QStringLiteral("\u2610"));
    else
        paragraphs = (o.text.isEmpty() ? o.lines.join(QLatin1Char('\n')) : o.text).split(QLatin1Char('\n'));
    for (const QString& p : paragraphs) {
        d.start(nsW, "p");
        d.start(nsW, "pPr");
        // The exact rule makes Word use the report's line height rather than the font's own: 18 px
        // gives 270 twips. With the spacing before and after at zero, a memo of three lines is
        // three line heights tall, as far as its lines do not wrap again.
        d.w("spacing", {{"before", QStringLiteral("0")}, {"after", QStringLiteral("0")},
                        {"line", n(twips(o.lineHeight))}, {"lineRule", QStringLiteral("exact")}});
        d.w("jc", {{"val", jc}});
        d.end();
        d.start(nsW, "r");
        runProperties(d, o);
        d.start(nsW, "t");
        // Without this, leading and trailing blanks of the text would be dropped on reading.
        d.x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
        d.x.writeCharacters(XmlText::clean(p));
        d.end();
        d.end();
        d.end();
    }
}

// Counts the columns that start more than 2 px before the object's right edge, its own included,
// so the result is at least 1. With columns at 0, 100 and 200, an object from 0 to 150 spans two,
// and one from 0 to 101 spans one, as 100 is not below 99. The cell must have its object set.
int spanOf(const TextGrid& grid, const GridCell& c)
{
    int span = 1;
    while (size_t(c.column + span) < grid.columnLefts.size() &&
           grid.columnLefts[size_t(c.column + span)] < c.object->rect.right() - 2)
        ++span;
    return span;
}

// Table rows cannot overlap, but a layout's objects of different tops often do (a caption in
// one column beside a taller title in another). A row that starts inside the one above joins
// it when its cells take other columns; otherwise it follows below it.
GridPage withoutOverlaps(const TextGrid& grid, const GridPage& page)
{
    GridPage out;
    // Runs in step with out.rows: taken[i] marks the grid columns in use in row i, so both must
    // grow together.
    std::vector<std::vector<bool>> taken;
    for (const GridRow& row : page.rows) {
        if (!out.rows.empty()) {
            GridRow& last = out.rows.back();
            std::vector<bool>& used = taken.back();
            bool clash = false;
            for (const GridCell& c : row.cells)
                for (int k = 0; k < spanOf(grid, c) && !clash; ++k)
                    clash = size_t(c.column + k) < used.size() && used[size_t(c.column + k)];
            // Each row is compared with the last one written out only, which relies on the rows
            // coming from top to bottom. The pixel taken off lets rows that merely touch stay
            // apart: after a row at 100 with height 40, one at 139 starts a new row, while one at
            // 120 may join.
            if (row.top < last.top + last.height - 1 && !clash) {
                for (const GridCell& c : row.cells) {
                    for (int k = 0; k < spanOf(grid, c); ++k)
                        if (size_t(c.column + k) < used.size())
                            used[size_t(c.column + k)] = true;
                    last.cells.push_back(c);
                }
                // The joined row reaches down to the lower of the two bottoms: a row at 100 with
                // height 40, joined by one at 120 with height 30, becomes 50 high.
                last.height = std::max(last.height, row.top + row.height - last.top);
                // The cells must stand from left to right again, as the table writer moves through
                // the columns once and skips a cell that starts before the column it has reached.
                std::stable_sort(last.cells.begin(), last.cells.end(),
                                 [](const GridCell& a, const GridCell& b) { return a.column < b.column; });
                continue;
            }
        }
        out.rows.push_back(row);
        taken.emplace_back(grid.columnLefts.size(), false);
        for (const GridCell& c : row.cells)
            for (int k = 0; k < spanOf(grid, c); ++k)
                if (size_t(c.column + k) < taken.back().size())
                    taken.back()[size_t(c.column + k)] = true;
    }
    return out;
}

} // namespace

QByteArray DocxExporter::exportToBytes(const PreparedReport& report) const
{
    const TextGrid grid = TextGrid::build(report, false);
    const int columns = std::max(1, int(grid.columnLefts.size()));
    const double tableLeft = grid.columnLefts.empty() ? 0 : grid.columnLefts.front();
    // The document has a single section, so the first page's paper serves for all pages. A report
    // without pages falls back to A4, in millimetres and in pixels, and still gives a document
    // with its closing paragraph.
    const QSizeF paper = report.pages.empty() ? QSizeF(210, 297) : report.pages.front().paperMm;
    const QSizeF paperPx = report.pages.empty() ? QSizeF(794, 1123) : report.pages.front().sizePx();
    // The union runs over the objects of all pages, so each margin is the smallest free space
    // found on any of them.
    QRectF used;
    for (const PreparedPage& page : report.pages)
        for (const PreparedObject& o : page.objects)
            used = used.isNull() ? o.rect : used.united(o.rect);
    // The left margin may not pass the table's first column, which keeps the table's indent from
    // going negative: with a shape at 40 px and the table at 60 px, the margin is 40 px and the
    // indent 20 px. Limiting each side to a third of the paper leaves at least a third between the
    // margins.
    const double marginLeft = std::clamp(used.left(), 0.0, std::min(tableLeft, paperPx.width() / 3));
    const double marginTop = std::clamp(used.top(), 0.0, paperPx.height() / 3);
    const double marginRight = std::clamp(paperPx.width() - used.right(), 0.0, paperPx.width() / 3);
    // Two points less at the bottom leave room for the paragraph that ends the document.
    const double marginBottom = std::clamp(paperPx.height() - used.bottom() - 40.0 / 15, 0.0, paperPx.height() / 3);
    // One list for the whole document: the picture at index i has relationship number i + 1. Every
    // picture object adds an entry, so a picture repeated on ten pages is stored ten times.
    std::vector<QByteArray> images;

    QByteArray documentXml;
    QBuffer buffer(&documentXml);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter x(&buffer);
    Doc d(x);
    x.writeStartDocument(QStringLiteral("1.0"), true);
    // Declared before the first element, the prefixes land on the root; otherwise the writer would
    // make up prefixes of its own.
    x.writeNamespace(nsW, QStringLiteral("w"));
    x.writeNamespace(nsR, QStringLiteral("r"));
    x.writeNamespace(nsWp, QStringLiteral("wp"));
    x.writeNamespace(nsA, QStringLiteral("a"));
    x.writeNamespace(nsPic, QStringLiteral("pic"));
    x.writeNamespace(nsWps, QStringLiteral("wps"));
    d.start(nsW, "document");
    d.start(nsW, "body");
    int drawingId = 0;
    for (size_t p = 0; p < report.pages.size(); ++p) {
        const PreparedPage& page = report.pages[p];
        // Page p of the grid is taken for page p of the report, so the grid must hold one page for
        // each prepared page, empty ones included.
        const GridPage rows = withoutOverlaps(grid, grid.pages[p]);
        // The page's opening paragraph: a page break before all but the first, and the anchors.
        d.start(nsW, "p");
        d.start(nsW, "pPr");
        if (p > 0)
            d.w("pageBreakBefore");
        d.w("spacing", {{"before", QStringLiteral("0")}, {"after", QStringLiteral("0")}, {"line", QStringLiteral("20")},
                        {"lineRule", QStringLiteral("exact")}});
        d.start(nsW, "rPr");
        // The paragraph mark has a size too; at one point it fits the line of 20 twips set above.
        d.w("sz", {{"val", QStringLiteral("2")}});
        d.end();
        d.end();
        for (const PreparedObject& o : page.objects) {
            Drawing drawing{&o};
            if (o.kind == PreparedKind::Picture) {
                if (o.image.isNull())
                    continue;
                images.push_back(officexml::png(o.image));
                drawing.image = int(images.size());
            } else if (o.kind != PreparedKind::Line && o.kind != PreparedKind::Shape) {
                continue;
            }
            // The count runs on across pages, so no two drawings of the document share an id.
            anchor(d, drawing, ++drawingId);
        }
        d.end(); // p

        if (!rows.rows.empty()) {
            d.start(nsW, "tbl");
            d.start(nsW, "tblPr");
            d.w("tblInd", {{"w", n(twips(tableLeft - marginLeft))}, {"type", QStringLiteral("dxa")}});
            // With a fixed layout Word keeps the column widths given here instead of fitting them
            // to the text. The cell margins are zeroed for the whole table, as each object's cell
            // sets its own from the memo's gap.
            d.w("tblLayout", {{"type", QStringLiteral("fixed")}});
            d.start(nsW, "tblCellMar");
            for (const char* side : {"top", "left", "bottom", "right"})
                d.w(side, {{"w", QStringLiteral("0")}, {"type", QStringLiteral("dxa")}});
            d.end();
            d.end();
            d.start(nsW, "tblGrid");
            for (int i = 0; i < columns; ++i)
                d.w("gridCol", {{"w", n(grid.columnLefts.empty() ? 9000 : twips(grid.columnWidth(i)))}});
            d.end();
            // A spacer is one empty cell across all columns. Its paragraph is held to one point,
            // so that it fits even a low row.
            auto spacerRow = [&](int heightTwips) {
                d.start(nsW, "tr");
                d.start(nsW, "trPr");
                d.w("trHeight", {{"val", n(std::max(1, heightTwips))}, {"hRule", QStringLiteral("exact")}});
                d.end();
                d.start(nsW, "tc");
                d.start(nsW, "tcPr");
                d.w("tcW", {{"w", n(twips(grid.right - tableLeft))}, {"type", QStringLiteral("dxa")}});
                if (columns > 1)
                    d.w("gridSpan", {{"val", n(columns)}});
                d.end();
                d.start(nsW, "p");
                d.start(nsW, "pPr");
                d.w("spacing", {{"before", QStringLiteral("0")}, {"after", QStringLiteral("0")}, {"line", QStringLiteral("20")},
                                {"lineRule", QStringLiteral("exact")}});
                d.end();
                d.end();
                d.end();
                d.end();
            };
            // Heights are differences of rounded positions, so rows never drift from their places;
            // the gaps between rows are spacer rows (a row stretched over a gap would move text
            // aligned to its middle or bottom). The opening paragraph stands 1 pt (20 twips) high.
            int cursor = twips(marginTop) + 20;
            for (size_t r = 0; r < rows.rows.size(); ++r) {
                const GridRow& row = rows.rows[r];
                // The cursor is the end of what is written so far, in twips from the top of the
                // page. With the cursor at 1500, a row at 110 px (1650) gets a spacer of 150. A
                // gap under 15 twips, one pixel, gets none and the row starts at the cursor, as
                // does a row that should have started above it.
                int top = std::max(cursor, twips(row.top));
                if (top - cursor >= 15)
                    spacerRow(top - cursor);
                else
                    top = cursor;
                // A row pushed down by the one above keeps its own height.
                const int bottom = top + std::max(15, twips(row.top + std::max(1.0, row.height)) - twips(row.top));
                cursor = bottom;
                d.start(nsW, "tr");
                d.start(nsW, "trPr");
                d.w("cantSplit");
                d.w("trHeight", {{"val", n(bottom - top)}, {"hRule", QStringLiteral("exact")}});
                d.end();
                int column = 0;
                // Fills the columns up to the given one with single empty cells, since a table row
                // has no other way to leave a gap. For an object in column 2 spanning 3 of 6
                // columns, the cells 0 and 1 are written before it and cell 5 after the loop.
                auto emptyCells = [&](int upTo) {
                    for (; column < upTo; ++column) {
                        d.start(nsW, "tc");
                        d.start(nsW, "tcPr");
                        d.w("tcW", {{"w", n(twips(grid.columnWidth(column)))}, {"type", QStringLiteral("dxa")}});
                        d.end();
                        d.start(nsW, "p");
                        d.end();
                        d.end();
                    }
                };
                for (const GridCell& c : row.cells) {
                    if (c.column < column)
                        continue; // covered by a wider object to its left
                    emptyCells(c.column);
                    const PreparedObject& o = *c.object;
                    const int span = spanOf(grid, c);
                    // The width is summed from the grid columns, not taken from the object, whose
                    // edge may lie up to 2 px off a column's; the cell then agrees with the table
                    // grid.
                    double width = 0;
                    for (int k = 0; k < span; ++k)
                        width += grid.columnWidth(c.column + k);
                    d.start(nsW, "tc");
                    d.start(nsW, "tcPr");
                    d.w("tcW", {{"w", n(twips(width))}, {"type", QStringLiteral("dxa")}});
                    if (span > 1)
                        d.w("gridSpan", {{"val", n(span)}});
                    cellBorders(d, o);
                    // A transparent colour counts as valid in Qt, so its alpha is asked as well;
                    // otherwise a see-through memo would get a shaded cell.
                    if (const QColor fill = officexml::cellFill(o); fill.isValid() && fill.alpha() > 0)
                        d.w("shd", {{"val", QStringLiteral("clear")}, {"color", QStringLiteral("auto")}, {"fill", hex(fill)}});
                    d.start(nsW, "tcMar");
                    d.w("left", {{"w", n(twips(o.gapX))}, {"type", QStringLiteral("dxa")}});
                    d.w("right", {{"w", n(twips(o.gapX))}, {"type", QStringLiteral("dxa")}});
                    d.end();
                    d.w("vAlign", {{"val", o.vAlign == VAlign::Center   ? QStringLiteral("center")
                                           : o.vAlign == VAlign::Bottom ? QStringLiteral("bottom")
                                                                        : QStringLiteral("top")}});
                    d.end();
                    cellParagraphs(d, o);
                    d.end();
                    column = c.column + span;
                }
                emptyCells(columns);
                d.end(); // tr
            }
            d.end(); // tbl
        }
        reportProgress(int(p) + 1, report.pageCount());
    }
    // A document ends with a paragraph after its last table.
    d.start(nsW, "p");
    d.start(nsW, "pPr");
    d.w("spacing", {{"before", QStringLiteral("0")}, {"after", QStringLiteral("0")}, {"line", QStringLiteral("20")},
                    {"lineRule", QStringLiteral("exact")}});
    d.end();
    d.end();
    d.start(nsW, "sectPr");
    // Millimetres to twips by way of inches: A4 gives 11906 by 16838.
    d.w("pgSz", {{"w", n(std::lround(paper.width() * 1440 / 25.4))}, {"h", n(std::lround(paper.height() * 1440 / 25.4))}});
    d.w("pgMar", {{"top", n(twips(marginTop))}, {"right", n(twips(marginRight))}, {"bottom", n(twips(marginBottom))},
                  {"left", n(twips(marginLeft))}, {"header", QStringLiteral("0")}, {"footer", QStringLiteral("0")},
                  {"gutter", QStringLiteral("0")}});
    d.end();
    d.end(); // body
    d.end(); // document
    x.writeEndDocument();

    // Builds one small part in memory: the callback writes the root element and its content, the
    // declaration and the end are added here.
    auto xmlPart = [](const std::function<void(QXmlStreamWriter&)>& body) {
        QByteArray bytes;
        QBuffer b(&bytes);
        b.open(QIODevice::WriteOnly);
        QXmlStreamWriter w(&b);
        w.writeStartDocument(QStringLiteral("1.0"), true);
        body(w);
        w.writeEndDocument();
        return bytes;
    };
    ZipPackage zip;
    // Readers find a part's type by its extension, unless an override names the part. The main
    // document needs one, as "xml" alone says only that it is XML.
    zip.add(QStringLiteral("[Content_Types].xml"), xmlPart([](QXmlStreamWriter& w) {
                const QString ns = nsPkg + QStringLiteral("content-types");
                w.writeDefaultNamespace(ns);
                w.writeStartElement(ns, QStringLiteral("Types"));
                const std::pair<const char*, const char*> defaults[] = {
                    {"rels", "application/vnd.openxmlformats-package.relationships+xml"},
                    {"xml", "application/xml"},
                    {"png", "image/png"}};
                for (const auto& [ext, type] : defaults) {
                    w.writeEmptyElement(ns, QStringLiteral("Default"));
                    w.writeAttribute(QStringLiteral("Extension"), QLatin1String(ext));
                    w.writeAttribute(QStringLiteral("ContentType"), QLatin1String(type));
                }
                w.writeEmptyElement(ns, QStringLiteral("Override"));
                w.writeAttribute(QStringLiteral("PartName"), QStringLiteral("/word/document.xml"));
                w.writeAttribute(QStringLiteral("ContentType"),
                                 QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"));
                w.writeEndElement();
            }));
    // All entries of one call share the type. Targets are relative to the folder of the part they
    // belong to, so "media/image1.png" in the document's relationships means
    // word/media/image1.png, the name the picture is stored under.
    auto relationships = [&](const std::vector<std::pair<QString, QString>>& rels, const QString& type) {
        return xmlPart([&](QXmlStreamWriter& w) {
            const QString ns = nsPkg + QStringLiteral("relationships");
            w.writeDefaultNamespace(ns);
            w.writeStartElement(ns, QStringLiteral("Relationships"));
            for (const auto& [id, target] : rels) {
                w.writeEmptyElement(ns, QStringLiteral("Relationship"));
                w.writeAttribute(QStringLiteral("Id"), id);
                w.writeAttribute(QStringLiteral("Type"), type);
                w.writeAttribute(QStringLiteral("Target"), target);
            }
            w.writeEndElement();
        });
    };
    zip.add(QStringLiteral("_rels/.rels"),
            relationships({{QStringLiteral("rId1"), QStringLiteral("word/document.xml")}},
                          nsR + QStringLiteral("/officeDocument")));
    zip.add(QStringLiteral("word/document.xml"), documentXml);
    std::vector<std::pair<QString, QString>> imageRels;
    for (size_t i = 0; i < images.size(); ++i) {
        imageRels.emplace_back(QStringLiteral("rImg%1").arg(i + 1), QStringLiteral("media/image%1.png").arg(i + 1));
        zip.add(QStringLiteral("word/media/image%1.png").arg(i + 1), images[i]);
    }
    zip.add(QStringLiteral("word/_rels/document.xml.rels"), relationships(imageRels, nsR + QStringLiteral("/image")));
    QByteArray package = zip.finish();
    XmlText::checkPackage(package, QStringLiteral("the document"));
    return package;
}

void DocxExporter::exportToFile(const PreparedReport& report, const QString& path)
{
    // The package is built before the file object exists, so an export that throws while building
    // has not touched the target path. The commit must come last, after the whole package is
    // written.
    const QByteArray bytes = exportToBytes(report);
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace vgn::report
