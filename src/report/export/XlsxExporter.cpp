// libxlsxwriter writes to a file name only, so the workbook is built in a private temporary
// folder and read back; the caller's target is then written through SafeFile as every export
// is. Formats are made once per distinct look and number format.
#include "report/export/XlsxExporter.h"

#include "base/ScratchFolder.h"

#include "report/export/CellValue.h"
#include "report/export/ExportError.h"
#include "report/export/OfficeXml.h"
#include "report/export/XmlText.h"
#include "report/render/PageRenderer.h"

#include <QBuffer>
#include <QFile>
#include <QHash>
#include <QPainter>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cmath>
#include <unordered_map>

namespace vgn::report {

namespace {

// The size of an xlsx sheet. writeSheet refuses a larger grid before it writes any cell, so its
// casts to lxw_row_t and lxw_col_t cannot cut a number short.
constexpr int maxRows = 1048576;
constexpr int maxColumns = 16384;

// Packs the colour as 0xRRGGBB and drops alpha: red 255, green 128, blue 0 give 0xFF8000. Callers
// have to sort out transparent colours themselves, as Formats::of does for fills.
lxw_color_t colour(const QColor& c)
{
    return lxw_color_t((c.red() << 16) | (c.green() << 8) | c.blue());
}

// Turns a libxlsxwriter error code into an ExportError: `what` names the step in the message, the
// library's own text goes along as the detail.
void check(lxw_error e, const char* what)
{
    if (e != LXW_NO_ERROR)
        throw ExportError(QStringLiteral("The spreadsheet could not be written (%1)").arg(QLatin1String(what)),
                          QString::fromUtf8(lxw_strerror(e)));
}

// The picture drawn as the renderer draws it (centring, aspect ratio), at its size in pixels.
QByteArray pictureBytes(const PreparedObject& o)
{
    // At least one pixel each way: a width of 0.3 rounds to 0, and an image without pixels cannot
    // be painted on.
    const QSize size(std::max(1, int(std::lround(o.rect.width()))), std::max(1, int(std::lround(o.rect.height()))));
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    image.setDotsPerMeterX(3780); // 96 dpi, which the sheet's pixel sizes assume
    image.setDotsPerMeterY(3780);
    PreparedPage page;
    // The image is only as large as the object, so a copy is moved to the origin; drawn at its
    // place on the page it could fall outside. The prepared object itself stays as it is.
    PreparedObject copy = o;
    copy.rect.moveTopLeft(QPointF(0, 0));
    copy.frameSides = 0;
    page.objects.push_back(copy);
    QPainter painter(&image);
    PageRenderer::render(painter, page, 1.0, false);
    // Painting has to end before the image is saved below.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Everything pictureBytes draws of a picture, so two pictures that agree in it give the same bytes.
bool drawnAlike(const PreparedObject& a, const PreparedObject& b)
{
    // Sizes are compared but not positions, since pictureBytes moves the object to the origin; a
    // logo at another place on the page still matches. The pixels come last because they cost the
    // most to compare. Anything more that pictureBytes takes from the object has to be compared
    // here too, or a picture gets another one's bytes.
    return a.rect.size() == b.rect.size() && a.stretch == b.stretch && a.keepAspectRatio == b.keepAspectRatio &&
           a.center == b.center && a.fill == b.fill && a.gradient == b.gradient &&
           a.gradientStart == b.gradientStart && a.gradientEnd == b.gradientEnd && a.dropShadow == b.dropShadow &&
           a.shadowColor == b.shadowColor && a.shadowWidth == b.shadowWidth && a.image == b.image;
}

// A picture drawn once however often it repeats: a page header's logo is read anew for every
// page, so pictures are told apart by their pixels (hashed, then compared whole) and their look.
// The bytes are kept from a picture's second showing on, so a report of photos seen once each
// holds none of them.
class Pictures
{
public:
    // On a picture's first showing an entry without bytes is added and the fresh drawing handed
    // out; the second showing draws it again and keeps the bytes; from the third on the kept bytes
    // are returned.
    QByteArray png(const PreparedObject& o)
    {
        const QImage& image = o.image;
        // Width, height and format seed the hash, so the same bytes shaped 10 by 20 and 20 by 10
        // normally get different keys. A clash does no harm: it only puts two pictures in one
        // list, where drawnAlike tells them apart.
        const size_t key = qHashBits(image.constBits(), size_t(image.sizeInBytes()),
                                     qHashMulti(0, image.width(), image.height(), int(image.format())));
        std::vector<Seen>& candidates = seen_[key];
        for (Seen& s : candidates)
            if (drawnAlike(*s.object, o)) {
                if (s.bytes.isEmpty())
                    s.bytes = pictureBytes(o);
                return s.bytes;
            }
        // Empty bytes mark a picture seen once. The entry points at the caller's object instead of
        // copying it, so a temporary object must not be passed in.
        candidates.push_back({&o, {}});
        return pictureBytes(o);
    }

private:
    struct Seen
    {
        const PreparedObject* object; // lives as long as the prepared report
        QByteArray bytes;
    };
    std::unordered_map<size_t, std::vector<Seen>> seen_;
};

// Spreadsheets turn text by -90..90 degrees; other angles keep their nearest equivalent.
int rotation(const PreparedObject& o)
{
    // Brings the angle to -180..180 first, then to -90..90. 270 becomes -90 in the first part and
    // stays so; 135 passes the first part and becomes -45; 180 becomes 0.
    int a = int(std::lround(o.rotation)) % 360;
    if (a > 180)
        a -= 360;
    if (a < -180)
        a += 360;
    // Half a turn more or less keeps the slant of the text line, though the text then reads the
    // other way along it.
    if (a > 90)
        a -= 180;
    if (a < -90)
        a += 180;
    return a;
}

// A width of 1 gives a thin line, 1.5 a medium one, 2.5 a thick one. A width of 0 is thin as well:
// whether a side has a line at all is decided by frameSides.
uint8_t borderWeight(const PreparedObject& o)
{
    return o.frameWidth >= 2.5 ? LXW_BORDER_THICK : o.frameWidth >= 1.5 ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN;
}

// What a cell format is made of; objects alike in it share one format. Colours count by the
// parts the format keeps (no alpha for fonts, fills and frames), font sizes to six digits.
struct Look
{
    QString family;
    // Kept as text so that sizes are compared by six digits: 13.33333 and 13.33334 are both
    // "13.3333" and share a format.
    QString pixelSize;
    int style = 0;
    QRgb font = 0;
    // Tells an object without a fill from one filled black, as `fill` is 0 for both.
    bool filled = false;
    QRgb fill = 0;
    int frameSides = 0;
    uint8_t border = 0;
    // Both alignments in one number: the horizontal one times ten plus the vertical one.
    int alignment = 0;
    QString numberFormat;
    QRgb frame = 0;
    int rotation = 0;
    QRgb cellFill = 0; // with alpha: a transparent fill is none
    bool wraps = false;

    bool operator==(const Look&) const = default;
};

// Covers the same fields as operator==, which QHash needs: equal looks must hash alike. Whatever
// else comes to shape a format belongs in Look and in the key built by Formats::of; otherwise
// objects differing in it share the format made first.
size_t qHash(const Look& k, size_t seed = 0)
{
    return qHashMulti(seed, k.family, k.pixelSize, k.style, k.font, k.filled, k.fill, k.frameSides, k.border,
                      k.alignment, k.numberFormat, k.frame, k.rotation, k.cellFill, k.wraps);
}

// Hands out the workbook's formats. They belong to the workbook and are freed by workbook_close,
// so no pointer from here may be used after that.
class Formats
{
public:
    explicit Formats(lxw_workbook* book) : book_(book) {}

    lxw_format* of(const PreparedObject& o, const QString& numberFormat)
    {
        // Wrapping is set only where the text really has several lines; a one-line object with
        // word wrap on stays unwrapped.
        const bool wraps = o.wordWrap && (o.lines.size() > 1 || o.text.contains(QLatin1Char('\n')));
        constexpr QRgb rgbOnly = 0xFFFFFF;
        // The values are matched to Look's fields by position, so their order must follow the
        // declaration there.
        const Look key{o.font.family,
                       QString::number(o.font.pixelSize, 'g', 6),
                       o.font.style,
                       o.font.color.rgb() & rgbOnly,
                       o.fill.isValid(),
                       o.fill.isValid() ? o.fill.rgb() & rgbOnly : 0,
                       o.frameSides,
                       borderWeight(o),
                       int(o.hAlign) * 10 + int(o.vAlign),
                       numberFormat,
                       o.frameColor.rgb() & rgbOnly,
                       rotation(o),
                       officexml::cellFill(o).rgba(),
                       wraps};
        if (auto it = cache_.find(key); it != cache_.end())
            return *it;
        lxw_format* f = workbook_add_format(book_);
        const QByteArray family = XmlText::clean(o.font.family).toUtf8();
        format_set_font_name(f, family.constData());
        // Pixels at 96 dpi to points at 72 per inch: 16 px are 12 pt.
        format_set_font_size(f, o.font.pixelSize * 0.75);
        format_set_font_color(f, colour(o.font.color));
        if (o.font.style & FontBold)
            format_set_bold(f);
        if (o.font.style & FontItalic)
            format_set_italic(f);
        if (o.font.style & FontUnderline)
            format_set_underline(f, LXW_UNDERLINE_SINGLE);
        if (o.font.style & FontStrikeOut)
            format_set_font_strikeout(f);
        // colour() drops alpha, so a fully transparent fill has to be left out here or it would
        // come out solid.
        if (const QColor fill = officexml::cellFill(o); fill.isValid() && fill.alpha() > 0) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, colour(fill));
        }
        if (const int angle = rotation(o))
            format_set_rotation(f, int16_t(angle));
        const uint8_t border = borderWeight(o);
        const lxw_color_t frame = colour(o.frameColor);
        if (o.frameSides & FrameLeft) {
            format_set_left(f, border);
            format_set_left_color(f, frame);
        }
        if (o.frameSides & FrameRight) {
            format_set_right(f, border);
            format_set_right_color(f, frame);
        }
        if (o.frameSides & FrameTop) {
            format_set_top(f, border);
            format_set_top_color(f, frame);
        }
        if (o.frameSides & FrameBottom) {
            format_set_bottom(f, border);
            format_set_bottom_color(f, frame);
        }
        // Horizontal and vertical alignment go through the same function, but libxlsxwriter stores
        // them apart, so the second call does not undo the first.
        format_set_align(f, o.hAlign == HAlign::Right    ? LXW_ALIGN_RIGHT
                            : o.hAlign == HAlign::Center ? LXW_ALIGN_CENTER
                            : o.hAlign == HAlign::Block  ? LXW_ALIGN_JUSTIFY
                                                         : LXW_ALIGN_LEFT);
        format_set_align(f, o.vAlign == VAlign::Bottom   ? LXW_ALIGN_VERTICAL_BOTTOM
                            : o.vAlign == VAlign::Center ? LXW_ALIGN_VERTICAL_CENTER
                                                         : LXW_ALIGN_VERTICAL_TOP);
        if (wraps)
            format_set_text_wrap(f);
        if (!numberFormat.isEmpty()) {
            const QByteArray nf = XmlText::clean(numberFormat).toUtf8();
            format_set_num_format(f, nf.constData());
        }
        cache_.insert(key, f);
        return f;
    }

private:
    lxw_workbook* book_;
    QHash<Look, lxw_format*> cache_;
};

// Fills one sheet from its grid: column and row sizes first, then each object at the top left cell
// of its range. Pictures float above the cells and take no format; everything else becomes a
// number, a date or text as CellValue decides.
void writeSheet(lxw_workbook* book, lxw_worksheet* sheet, Formats& formats, Pictures& pictures, const CellGrid& grid)
{
    if (grid.rowHeights.size() > size_t(maxRows) || grid.columnWidths.size() > size_t(maxColumns))
        throw ExportError(QStringLiteral("The report needs %1 rows and %2 columns; a spreadsheet holds %3 by %4")
                              .arg(grid.rowHeights.size()).arg(grid.columnWidths.size()).arg(maxRows).arg(maxColumns));
    Q_UNUSED(book);
    // Sizes are rounded but kept at one pixel or more, as a column or row of size 0 would be
    // hidden.
    for (size_t c = 0; c < grid.columnWidths.size(); ++c)
        check(worksheet_set_column_pixels(sheet, lxw_col_t(c), lxw_col_t(c),
                                          uint32_t(std::max(1L, std::lround(grid.columnWidths[c]))), nullptr),
              "column width");
    for (size_t r = 0; r < grid.rowHeights.size(); ++r)
        check(worksheet_set_row_pixels(sheet, lxw_row_t(r), uint32_t(std::max(1L, std::lround(grid.rowHeights[r]))),
                                       nullptr),
              "row height");
    for (const PlacedObject& p : grid.objects) {
        const lxw_row_t r = lxw_row_t(p.cells.top());
        const lxw_col_t c = lxw_col_t(p.cells.left());
        if (p.object->kind == PreparedKind::Picture) {
            const QByteArray png = pictures.png(*p.object);
            lxw_image_options options{};
            options.x_scale = 1;
            // The picture was already drawn at the object's size, so it is placed unscaled.
            options.y_scale = 1;
            options.object_position = LXW_OBJECT_MOVE_DONT_SIZE;
            check(worksheet_insert_image_buffer_opt(sheet, r, c, reinterpret_cast<const unsigned char*>(png.constData()),
                                                    size_t(png.size()), &options),
                  "picture");
            continue;
        }
        const CellValue v = CellValue::of(*p.object, p.text);
        lxw_format* f = formats.of(*p.object, v.numberFormat);
        // The merge fills the range with formatted blanks and the value is written over its first
        // cell afterwards; the other way round the blank would replace the value. Single cells
        // skip this because libxlsxwriter refuses to merge a range of one.
        if (p.cells.width() > 1 || p.cells.height() > 1)
            check(worksheet_merge_range(sheet, r, c, lxw_row_t(p.cells.bottom()), lxw_col_t(p.cells.right()), "", f),
                  "merged cells");
        // libxlsxwriter escapes markup but passes U+FFFE and literal "_xHHHH_" as they come.
        const QString text = XmlText::spreadsheetString(v.text);
        const QByteArray utf8 = text.toUtf8();
        switch (v.kind) {
        case CellValue::Kind::Number:
            check(worksheet_write_number(sheet, r, c, v.number, f), "number");
            break;
        case CellValue::Kind::Date: {
            // Seconds are passed whole; milliseconds are dropped.
            lxw_datetime dt{v.date.date().year(), v.date.date().month(), v.date.date().day(),
                            v.date.time().hour(), v.date.time().minute(), double(v.date.time().second())};
            check(worksheet_write_datetime(sheet, r, c, &dt, f), "date");
            break;
        }
        // An empty text still writes a blank cell, so that its fill and frame show.
        case CellValue::Kind::Text:
            if (text.isEmpty())
                check(worksheet_write_blank(sheet, r, c, f), "cell");
            else
                check(worksheet_write_string(sheet, r, c, utf8.constData(), f), "text");
            break;
        }
    }
}

// Makes a name a spreadsheet accepts: forbidden characters become blanks, and a title that is then
// empty or starts with an apostrophe gives way to a fixed name. With several sheets the number is
// added, which also keeps the names distinct, as a workbook needs.
QString sheetName(const QString& title, int page, int pages)
{
    QString base = XmlText::clean(title);
    for (QChar& ch : base)
        if (QStringLiteral("[]:*?/\\").contains(ch))
            ch = QLatin1Char(' ');
    base = base.trimmed();
    if (base.isEmpty() || base.startsWith(QLatin1Char('\'')))
        base = QStringLiteral("Reporte");
    // Cut to the 31 characters a sheet name holds, cleaned again for a pair cut in half.
    if (pages <= 1)
        return XmlText::clean(base.left(31));
    // The title gives way to the number: for sheet 12 the suffix takes 3 characters, leaving 28 of
    // the title and 31 in all.
    const QString suffix = QStringLiteral(" %1").arg(page);
    return XmlText::clean(base.left(31 - suffix.size())) + suffix;
}

} // namespace

QByteArray XlsxExporter::exportToBytes(const PreparedReport& report) const
{
    // In the process's own folder, which goes also when a signal ends the export.
    QTemporaryDir dir(ScratchFolder::templateFor(QStringLiteral("xlsx")));
    if (!dir.isValid())
        throw ExportError(QStringLiteral("No temporary folder for the spreadsheet"), dir.errorString());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("book.xlsx")));
    // The library's own temporary files go into the same folder and so disappear with it.
    const QByteArray tmp = QFile::encodeName(dir.path());
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char*>(tmp.constData());
    lxw_workbook* book = workbook_new_opt(path.constData(), &options);
    if (!book)
        throw ExportError(QStringLiteral("The spreadsheet could not be started"));
    // Frees the workbook when something below throws. Declared after `dir`, it runs before the
    // folder is removed.
    auto closeBook = qScopeGuard([&] {
        if (book)
            workbook_close(book);
    });

    const QByteArray title = XmlText::clean(report.title).toUtf8();
    lxw_doc_properties properties{};
    properties.title = const_cast<char*>(title.constData());
    properties.author = const_cast<char*>("Brenlo Works");
    properties.comments = const_cast<char*>("");
    workbook_set_properties(book, &properties);

    // One set of formats and pictures serves all sheets, so a look or logo repeated across sheets
    // is still shared.
    Formats formats(book);
    Pictures pictures;
    // The pages of each sheet: a report of three pages gives three lists of one page, or a single
    // list of three. The single list exists even for a report without pages, hence the check for
    // an empty one below.
    std::vector<std::vector<const PreparedPage*>> sheets;
    if (settings_.sheetPerPage) {
        for (const PreparedPage& p : report.pages)
            sheets.push_back({&p});
    } else {
        sheets.emplace_back();
        for (const PreparedPage& p : report.pages)
            sheets.back().push_back(&p);
    }
    int done = 0;
    for (size_t i = 0; i < sheets.size(); ++i) {
        const QByteArray name = sheetName(report.title, int(i) + 1, int(sheets.size())).toUtf8();
        lxw_worksheet* sheet = workbook_add_worksheet(book, name.constData());
        if (!sheet)
            throw ExportError(QStringLiteral("The spreadsheet could not take the sheet %1").arg(QString::fromUtf8(name)));
        if (!sheets[i].empty()) {
            // A sheet has one paper size, so the first of its pages decides for all.
            const QSizeF paper = sheets[i].front()->paperMm;
            worksheet_set_margins(sheet, 0.4, 0.4, 0.4, 0.4);
            worksheet_fit_to_pages(sheet, 1, 0); // printed one page wide, as the report was
            worksheet_set_paper(sheet, std::abs(paper.width() - 215.9) < 1 ? 1 : 9); // Letter, else A4
        }
        writeSheet(book, sheet, formats, pictures, CellGrid::build(sheets[i], settings_.grid));
        // Progress counts pages but is told after each sheet, so a report on a single sheet tells
        // it once, at the end.
        done += int(sheets[i].size());
        reportProgress(done, report.pageCount());
    }
    // Closing is what writes the file, so its result must be checked and the file read only
    // afterwards. It frees the workbook even when it fails; `book` is therefore cleared before
    // check can throw, or the guard would close it a second time.
    const lxw_error closed = workbook_close(book);
    book = nullptr;
    check(closed, "closing the workbook");
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly))
        throw ExportError(QStringLiteral("The spreadsheet written cannot be read back"), file.errorString());
    const QByteArray bytes = file.readAll();
    XmlText::checkPackage(bytes, QStringLiteral("the spreadsheet"));
    return bytes;
}

// The workbook is complete in memory before the target is opened, so an export that fails while
// building it does not touch the target.
void XlsxExporter::exportToFile(const PreparedReport& report, const QString& path)
{
    const QByteArray bytes = exportToBytes(report);
    SafeFile file(path);
    file.write(bytes);
    file.commit();
}

} // namespace vgn::report
