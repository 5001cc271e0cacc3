// DOCX export (Office Open XML word-processing document): each prepared page becomes a table
// on its own page, columns at the report's left edges, cells carrying the objects' text with
// their font, fill and frame; pictures as PNG inside their cell. Written as a zip in one piece.
#pragma once

#include "report/export/Exporter.h"

namespace vgn::report {

class DocxExporter : public Exporter
{
public:
    QString format() const override { return QStringLiteral("docx"); }
    void exportToFile(const PreparedReport& report, const QString& path) override;
    QByteArray exportToBytes(const PreparedReport& report) const;
};

} // namespace vgn::report
