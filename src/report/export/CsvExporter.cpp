// Rows come from TextGrid, so the cells of a row are in reading order.
#include "report/export/CsvExporter.h"

#include "report/export/CodePage.h"
#include "report/export/TextGrid.h"

namespace vgn::report {

// Turns a prepared report into separated text: exportToBytes() walks the pages and rows of the
// grid, passes each cell through field() and encodes the joined text at the end. field() blanks
// control characters first and tests for quoting afterwards, so a trailing line break counts as a
// trailing blank. Pages follow one another with no mark between them.
QString CsvExporter::field(const QString& text) const
{
    QString t = text;
    for (QChar& c : t)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            c = QLatin1Char(' ');
    const bool quote = t.contains(separator_) || t.contains(QLatin1Char('"')) ||
                       (!t.isEmpty() && (t.front() == QLatin1Char(' ') || t.back() == QLatin1Char(' ')));
    if (!quote)
        return t;
    // Inner quotes are doubled before the outer pair goes on: a"b becomes "a""b".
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
            for (const GridCell& c : row.cells)
                cells << field(c.text);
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
