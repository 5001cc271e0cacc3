// Rows come from TextGrid, so the cells of a row are in reading order. Whether a cell holds a
// number or a date is CellValue's answer, the same the spreadsheet exports type their cells by.
#include "report/export/CsvExporter.h"

#include "report/export/CellValue.h"
#include "report/export/CodePage.h"
#include "report/export/TextGrid.h"

namespace vgn::report {

namespace {

// A spreadsheet may trim leading blanks before it looks for a formula, so the first character
// that is not a blank counts (`written` has its control characters made blanks), and a leading
// tab or carriage return on its own. A number or a date may begin with a sign ("-5"), never
// with "=" or "@".
bool looksLikeFormula(const QString& text, const QString& written, bool isValue)
{
    if (text.startsWith(QLatin1Char('\t')) || text.startsWith(QLatin1Char('\r')))
        return true;
    for (QChar c : written) {
        if (c.isSpace())
            continue;
        if (c == QLatin1Char('=') || c == QLatin1Char('@'))
            return true;
        return !isValue && (c == QLatin1Char('+') || c == QLatin1Char('-'));
    }
    return false;
}

} // namespace

CsvExporter::CsvExporter()
    : formulaGuard_(qEnvironmentVariable("VGN_CSV_KEEP_FORMULAS") != QLatin1String("1"))
{
}

QString CsvExporter::field(const QString& text, bool isValue) const
{
    QString t = text;
    for (QChar& c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    // The apostrophe is what Calc and Excel both show as text and never evaluate.
    if (formulaGuard_ && looksLikeFormula(text, t, isValue))
        t.prepend(QLatin1Char('\''));
    const bool quote = t.contains(separator_) || t.contains(QLatin1Char('"')) ||
                       (!t.isEmpty() && (t.front() == QLatin1Char(' ') || t.back() == QLatin1Char(' ')));
    if (!quote)
        return t;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QByteArray CsvExporter::exportToBytes(const PreparedReport& report) const
{
    const TextGrid grid = TextGrid::build(report, false);
    QString out;
    for (const GridPage& page : grid.pages)
        for (const GridRow& row : page.rows) {
            QStringList cells;
            for (const GridCell& c : row.cells) {
                const bool isValue =
                    c.object && CellValue::of(*c.object, c.text).kind != CellValue::Kind::Text;
                cells << field(c.text, isValue);
            }
            out += cells.join(separator_) + QLatin1String("\r\n");
        }
    reportProgress(report.pageCount(), report.pageCount());
    return CodePage::encode(out, codePage_);
}

void CsvExporter::exportToFile(const PreparedReport& report, const QString& path)
{
    SafeFile file(path);
    // An unknown code page throws here, before commit() is reached.
    file.write(exportToBytes(report));
    file.commit();
}

} // namespace vgn::report
