// XLSX export through libxlsxwriter: the pages laid on a grid of the objects' edges (CellGrid),
// one sheet below the other or one sheet per page; numbers and dates as numeric cells with a
// number format that shows them as the report did, text as shared strings, merged cells where an
// object spans several, fonts, fills, frames as borders, wrapping only for memos that wrap,
// column widths and row heights of the layout, pictures as PNG at their anchors.
#pragma once

#include "report/export/CellGrid.h"
#include "report/export/Exporter.h"

namespace vgn::report {

struct XlsxSettings
{
    bool sheetPerPage = false;
    GridOptions grid; // page headers and footers and empty lines kept
};

class XlsxExporter : public Exporter
{
public:
    XlsxSettings& settings() { return settings_; }
    QString format() const override { return QStringLiteral("xlsx"); }
    void exportToFile(const PreparedReport& report, const QString& path) override;
    QByteArray exportToBytes(const PreparedReport& report) const;

private:
    XlsxSettings settings_;
};

} // namespace vgn::report
