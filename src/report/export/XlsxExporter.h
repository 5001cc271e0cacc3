// XLSX export (Office Open XML spreadsheet): the rows of every page one below the other on one
// sheet, columns at the report's left edges, cell styles for font, fill, frame and alignment,
// pictures as PNG anchored at their cell. Written as a zip package in one piece.
#pragma once

#include "report/export/Exporter.h"

namespace vgn::report {

class XlsxExporter : public Exporter
{
public:
    QString format() const override { return QStringLiteral("xlsx"); }
    void exportToFile(const PreparedReport& report, const QString& path) override;
    QByteArray exportToBytes(const PreparedReport& report) const;
};

} // namespace vgn::report
