// XML spreadsheet export (the SpreadsheetML 2003 workbook, ".xml", that Excel and LibreOffice
// open): the pages on one grid of the objects' edges (CellGrid) in one worksheet, no row limit
// and no split; numbers and dates typed, merged cells, fonts, frames, fills as background.
// The format has no place for pictures: they are left out, which the header comment of every
// file written says too.
#pragma once

#include "report/export/CellGrid.h"
#include "report/export/Exporter.h"

namespace vgn::report {

struct XmlSpreadsheetSettings
{
    bool background = true;                   // fills of the objects as cell interiors
    QString creator = QStringLiteral("FastReport");
    GridOptions grid;                         // empty lines, page headers and footers kept
};

class XmlSpreadsheetExporter : public Exporter
{
public:
    XmlSpreadsheetSettings& settings() { return settings_; }
    QString format() const override { return QStringLiteral("xml"); }
    void exportToFile(const PreparedReport& report, const QString& path) override;
    QByteArray exportToBytes(const PreparedReport& report) const;

private:
    XmlSpreadsheetSettings settings_;
};

} // namespace vgn::report
