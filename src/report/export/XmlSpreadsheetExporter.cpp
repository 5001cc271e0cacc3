// Sizes are in points (pixels at 96 dpi times 0.75). Every cell carries its column index, so the
// cells under a merged block need no placeholders.
#include "report/export/XmlSpreadsheetExporter.h"

#include "report/export/CellValue.h"
#include "report/export/ExportError.h"
#include "report/export/OfficeXml.h"
#include "report/export/XmlText.h"

#include <QBuffer>
#include <QDateTime>
#include <QHash>
#include <QXmlStreamWriter>

#include <map>

namespace vgn::report {

namespace {

// Attributes never take the default namespace in XML, so names such as ss:Index need this URI
// bound to a prefix as well as set as the default for elements.
const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
const QString office = QStringLiteral("urn:schemas-microsoft-com:office:office");
const QString excel = QStringLiteral("urn:schemas-microsoft-com:office:excel");

// Two decimals with a dot whatever the locale: 33 px gives "24.75", 96 px gives "72.00".
QString points(double px)
{
    return QString::number(px * 0.75, 'f', 2);
}

// One entry of the Styles part. The look is read from the first object that asked for it, through
// a pointer that is not owned, so the report must outlive the call to write().
struct Style
{
    QString id;
    const PreparedObject* object;
    QString numberFormat;
};

// Gives objects that look alike one shared style. Each cell's style is asked for through of()
// first; write() then puts out what was collected, since a cell can only name an ID that the
// Styles part defines.
class Styles
{
public:
    explicit Styles(bool background) : background_(background) {}
    // Returns the ID for the look of `o` together with `numberFormat`, adding a style only when
    // the key is new. What write() reads from the object has to be in the key too, or two objects
    // that differ in it would share the first one's style.
    QString of(const PreparedObject& o, const QString& numberFormat)
    {
        // Frame sides and both alignments are packed into one number: sides 15, horizontal 2 and
        // vertical 1 give 1521. This stays unambiguous while the alignment values are below 10.
        // The two-argument arg() fills %7 and %8 in one step.
        const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9")
                                .arg(o.font.family).arg(o.font.pixelSize).arg(o.font.style).arg(o.font.color.name())
                                .arg(background_ && officexml::cellFill(o).isValid() ? officexml::cellFill(o).name() : QString())
                                .arg(o.frameSides * 100 + int(o.hAlign) * 10 + int(o.vAlign))
                                .arg(o.frameColor.name() + QString::number(o.frameWidth), numberFormat)
                                .arg(o.wordWrap && (o.lines.size() > 1 || o.text.contains(QLatin1Char('\n'))));
        if (auto it = ids_.find(key); it != ids_.end())
            return *it;
        // The size is taken before the new style is added, so the first style is "s21" and the
        // second "s22".
        const QString id = QStringLiteral("s%1").arg(styles_.size() + 21);
        styles_.push_back({id, &o, numberFormat});
        ids_.insert(key, id);
        return id;
    }
    // Writes the default style and then the collected ones in order of first use. Within a style
    // the order is alignment, borders, font, interior, number format.
    void write(QXmlStreamWriter& x) const
    {
        x.writeStartElement(ss, QStringLiteral("Styles"));
        x.writeStartElement(ss, QStringLiteral("Style"));
        x.writeAttribute(ss, QStringLiteral("ID"), QStringLiteral("Default"));
        x.writeAttribute(ss, QStringLiteral("Name"), QStringLiteral("Normal"));
        // An element begun with writeEmptyElement takes attributes until the next write and closes
        // itself, so the writeEndElement below ends the Style, not the Font. The same holds for
        // the other empty elements here.
        x.writeEmptyElement(ss, QStringLiteral("Font"));
        x.writeAttribute(ss, QStringLiteral("FontName"), QStringLiteral("Arial"));
        x.writeEndElement();
        for (const Style& s : styles_) {
            const PreparedObject& o = *s.object;
            x.writeStartElement(ss, QStringLiteral("Style"));
            x.writeAttribute(ss, QStringLiteral("ID"), s.id);
            x.writeEmptyElement(ss, QStringLiteral("Alignment"));
            x.writeAttribute(ss, QStringLiteral("Horizontal"),
                             o.hAlign == HAlign::Right    ? QStringLiteral("Right")
                             : o.hAlign == HAlign::Center ? QStringLiteral("Center")
                             : o.hAlign == HAlign::Block  ? QStringLiteral("Justify")
                                                          : QStringLiteral("Left"));
            x.writeAttribute(ss, QStringLiteral("Vertical"),
                             o.vAlign == VAlign::Bottom   ? QStringLiteral("Bottom")
                             : o.vAlign == VAlign::Center ? QStringLiteral("Center")
                                                          : QStringLiteral("Top"));
            // The same condition as the last part of the key in of(); change both together, or
            // wrapping and non-wrapping objects fall into one style.
            if (o.wordWrap && (o.lines.size() > 1 || o.text.contains(QLatin1Char('\n'))))
                x.writeAttribute(ss, QStringLiteral("WrapText"), QStringLiteral("1"));
            if (o.frameSides) {
                x.writeStartElement(ss, QStringLiteral("Borders"));
                const std::pair<int, const char*> sides[] = {
                    {FrameLeft, "Left"}, {FrameRight, "Right"}, {FrameTop, "Top"}, {FrameBottom, "Bottom"}};
                // frameSides is a set of bits, so a Border is written for each side whose bit is
                // set, in the order of the table.
                for (const auto& [bit, name] : sides)
                    if (o.frameSides & bit) {
                        x.writeEmptyElement(ss, QStringLiteral("Border"));
                        x.writeAttribute(ss, QStringLiteral("Position"), QLatin1String(name));
                        x.writeAttribute(ss, QStringLiteral("LineStyle"), QStringLiteral("Continuous"));
                        // The width is rounded and held between 1 and 3: 0.2 becomes 1, 2.4
                        // becomes 2 and 5 becomes 3, so a thin frame never vanishes.
                        x.writeAttribute(ss, QStringLiteral("Weight"),
                                         QString::number(std::clamp(int(std::lround(o.frameWidth)), 1, 3)));
                        x.writeAttribute(ss, QStringLiteral("Color"), o.frameColor.name().toUpper());
                    }
                x.writeEndElement();
            }
            x.writeEmptyElement(ss, QStringLiteral("Font"));
            x.writeAttribute(ss, QStringLiteral("FontName"), XmlText::clean(o.font.family));
            // Pixels to points with up to four significant digits and no trailing zeros: 13 px
            // gives 9.75, 16 px gives 12.
            x.writeAttribute(ss, QStringLiteral("Size"), QString::number(o.font.pixelSize * 0.75, 'g', 4));
            x.writeAttribute(ss, QStringLiteral("Color"), o.font.color.name().toUpper());
            if (o.font.style & FontBold)
                x.writeAttribute(ss, QStringLiteral("Bold"), QStringLiteral("1"));
            if (o.font.style & FontItalic)
                x.writeAttribute(ss, QStringLiteral("Italic"), QStringLiteral("1"));
            if (o.font.style & FontUnderline)
                x.writeAttribute(ss, QStringLiteral("Underline"), QStringLiteral("Single"));
            if (o.font.style & FontStrikeOut)
                x.writeAttribute(ss, QStringLiteral("StrikeThrough"), QStringLiteral("1"));
            // name() carries no alpha, so a fully transparent fill would come out as a solid
            // colour if it were not left out here.
            if (const QColor fill = officexml::cellFill(o); background_ && fill.isValid() && fill.alpha() > 0) {
                x.writeEmptyElement(ss, QStringLiteral("Interior"));
                x.writeAttribute(ss, QStringLiteral("Color"), fill.name().toUpper());
                x.writeAttribute(ss, QStringLiteral("Pattern"), QStringLiteral("Solid"));
            }
            if (!s.numberFormat.isEmpty()) {
                x.writeEmptyElement(ss, QStringLiteral("NumberFormat"));
                x.writeAttribute(ss, QStringLiteral("Format"), XmlText::clean(s.numberFormat));
            }
            x.writeEndElement();
        }
        x.writeEndElement();
    }

private:
    bool background_;
    // Kept beside the hash because a QHash has no defined order, while this list gives the styles
    // in the order their IDs were handed out.
    std::vector<Style> styles_;
    // From the key built in of() to the style ID.
    QHash<QString, QString> ids_;
};

} // namespace

// Works in two passes: the first turns the placed objects into cells and collects their styles,
// the second writes the workbook from top to bottom into memory. The result is parsed back before
// it is returned; a failure in writing or checking leaves as an ExportError.
QByteArray XmlSpreadsheetExporter::exportToBytes(const PreparedReport& report) const
{
    std::vector<const PreparedPage*> pages;
    for (const PreparedPage& p : report.pages)
        pages.push_back(&p);
    // The options are changed on a copy, so the caller's settings keep their own picture choice.
    const CellGrid grid = CellGrid::build(pages, [this] {
        GridOptions o = settings_.grid;
        o.pictures = false;
        return o;
    }());

    // Cells by row, then column; styles are known before the workbook's Styles part is written.
    struct Cell
    {
        // Points into grid.objects, which is const and outlives the cells.
        const PlacedObject* placed;
        CellValue value;
        QString style;
    };
    Styles styles(settings_.background);
    // Ordered maps, because rows and cells are written by ascending index whatever order the grid
    // lists its objects in.
    std::map<int, std::map<int, Cell>> rows;
    for (const PlacedObject& p : grid.objects) {
        CellValue v = CellValue::of(*p.object, p.text);
        // The number format is read here, before `v` is moved into the cell on the next line.
        const QString style = styles.of(*p.object, v.numberFormat);
        // An object is filed under its top left cell only; the rest of its area is expressed by
        // the merge attributes. emplace keeps the first object filed at a position.
        rows[p.cells.top()].emplace(p.cells.left(), Cell{&p, std::move(v), style});
    }

    // Declared before the buffer and the writer, which both work on it and so must be destroyed
    // first.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QXmlStreamWriter x(&buffer);
    x.setAutoFormatting(true);
    x.writeStartDocument();
    // Tells Windows and Office to open this .xml file with Excel rather than as plain XML.
    x.writeProcessingInstruction(QStringLiteral("mso-application"), QStringLiteral("progid=\"Excel.Sheet\""));
    // Declared before any element is open, the namespaces are written on the Workbook element and
    // hold for the whole document.
    x.writeNamespace(office, QStringLiteral("o"));
    x.writeNamespace(excel, QStringLiteral("x"));
    x.writeNamespace(ss, QStringLiteral("ss"));
    x.writeDefaultNamespace(ss);
    x.writeComment(QStringLiteral(" Pictures have no place in this format and are not included. "));
    x.writeStartElement(ss, QStringLiteral("Workbook"));
    x.writeStartElement(office, QStringLiteral("DocumentProperties"));
    x.writeTextElement(office, QStringLiteral("Title"), XmlText::clean(report.title));
    x.writeTextElement(office, QStringLiteral("Author"), XmlText::clean(settings_.creator));
    // The trailing Z is literal text, which is right only because the time is taken in UTC. It
    // also makes two exports of one report differ in their bytes.
    x.writeTextElement(office, QStringLiteral("Created"),
                       QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ssZ")));
    x.writeEndElement();
    styles.write(x);

    x.writeStartElement(ss, QStringLiteral("Worksheet"));
    // Excel allows 31 characters in a sheet name. If the cut falls inside a surrogate pair,
    // clean() below drops the half that is left.
    QString name = report.title.isEmpty() ? QStringLiteral("Reporte") : report.title.left(31);
    // These characters are not allowed in sheet names. Each becomes one blank, so the length stays
    // within the limit: "Sales 01/02" becomes "Sales 01 02".
    for (QChar& ch : name)
        if (QStringLiteral("[]:*?/\\").contains(ch))
            ch = QLatin1Char(' ');
    x.writeAttribute(ss, QStringLiteral("Name"), XmlText::clean(name));
    x.writeStartElement(ss, QStringLiteral("Table"));
    // At least 1, so a report without any objects still declares a table of one cell.
    x.writeAttribute(ss, QStringLiteral("ExpandedColumnCount"), QString::number(std::max<size_t>(1, grid.columnWidths.size())));
    x.writeAttribute(ss, QStringLiteral("ExpandedRowCount"), QString::number(std::max<size_t>(1, grid.rowHeights.size())));
    x.writeAttribute(excel, QStringLiteral("FullColumns"), QStringLiteral("1"));
    x.writeAttribute(excel, QStringLiteral("FullRows"), QStringLiteral("1"));
    // Columns carry no index: their position in the list is their number, so none may be skipped.
    for (double w : grid.columnWidths) {
        x.writeEmptyElement(ss, QStringLiteral("Column"));
        x.writeAttribute(ss, QStringLiteral("Width"), points(w));
    }
    // Rows without cells are written too, since their heights hold the vertical gaps of the
    // layout. Indexes in the file count from 1, those of the grid from 0.
    for (size_t r = 0; r < grid.rowHeights.size(); ++r) {
        x.writeStartElement(ss, QStringLiteral("Row"));
        x.writeAttribute(ss, QStringLiteral("Index"), QString::number(r + 1));
        x.writeAttribute(ss, QStringLiteral("Height"), points(grid.rowHeights[r]));
        // Keeps the reader from fitting the row to its text, which would override the height just
        // given.
        x.writeAttribute(ss, QStringLiteral("AutoFitHeight"), QStringLiteral("0"));
        // A row that holds only the lower part of merged blocks, or nothing, has no entry in the
        // map.
        if (auto it = rows.find(int(r)); it != rows.end())
            for (const auto& [column, cell] : it->second) {
                x.writeStartElement(ss, QStringLiteral("Cell"));
                x.writeAttribute(ss, QStringLiteral("Index"), QString::number(column + 1));
                // The merge attributes count the cells added to the first one: an object at grid
                // column 2 that is 3 wide gets Index 3 and MergeAcross 2, covering columns 3 to 5.
                if (cell.placed->cells.width() > 1)
                    x.writeAttribute(ss, QStringLiteral("MergeAcross"), QString::number(cell.placed->cells.width() - 1));
                if (cell.placed->cells.height() > 1)
                    x.writeAttribute(ss, QStringLiteral("MergeDown"), QString::number(cell.placed->cells.height() - 1));
                x.writeAttribute(ss, QStringLiteral("StyleID"), cell.style);
                // A cell without text gets no Data element but keeps its style and merge, so empty
                // boxes still show their frame and fill.
                if (!cell.value.text.isEmpty()) {
                    x.writeStartElement(ss, QStringLiteral("Data"));
                    switch (cell.value.kind) {
                    case CellValue::Kind::Number:
                        x.writeAttribute(ss, QStringLiteral("Type"), QStringLiteral("Number"));
                        // Fifteen significant digits, as many as Excel keeps, hide binary
                        // rounding: 0.1 + 0.2 is written as 0.3. The decimal separator is a dot in
                        // every locale.
                        x.writeCharacters(QString::number(cell.value.number, 'g', 15));
                        break;
                    case CellValue::Kind::Date:
                        x.writeAttribute(ss, QStringLiteral("Type"), QStringLiteral("DateTime"));
                        x.writeCharacters(cell.value.date.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
                        break;
                    case CellValue::Kind::Text:
                        x.writeAttribute(ss, QStringLiteral("Type"), QStringLiteral("String"));
                        x.writeCharacters(XmlText::clean(cell.value.text));
                        break;
                    }
                    x.writeEndElement();
                }
                x.writeEndElement();
            }
        x.writeEndElement();
        // Reported at rows 0, 256, 512 and so on, to keep the calls few on long sheets.
        if (r % 256 == 0)
            reportProgress(int(r), int(grid.rowHeights.size()));
    }
    x.writeEndElement(); // Table
    x.writeStartElement(excel, QStringLiteral("WorksheetOptions"));
    x.writeStartElement(excel, QStringLiteral("PageSetup"));
    x.writeEmptyElement(excel, QStringLiteral("PageMargins"));
    for (const char* side : {"Bottom", "Left", "Right", "Top"})
        x.writeAttribute(excel, QLatin1String(side), QStringLiteral("0.4"));
    // PageMargins has closed itself, so these two calls end PageSetup and WorksheetOptions.
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement(); // Worksheet
    x.writeEndElement(); // Workbook
    x.writeEndDocument();
    // The writer remembers a failed write and goes on, so one test after the last element covers
    // the whole document.
    if (x.hasError())
        throw ExportError(QStringLiteral("The XML spreadsheet could not be written"));
    XmlText::checkWellFormed(bytes, QStringLiteral("an XML spreadsheet"));
    reportProgress(report.pageCount(), report.pageCount());
    return bytes;
}

// The bytes are complete and checked before the file object is created, so a failed export throws
// before the target is involved. The commit comes last and is not reached if writing throws.
void XmlSpreadsheetExporter::exportToFile(const PreparedReport& report, const QString& path)
{
    const QByteArray bytes = exportToBytes(report);
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace vgn::report
