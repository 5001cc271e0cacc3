// DOCX export (Office Open XML word-processing document), written through QXmlStreamWriter:
// each prepared page is a table of real paragraphs (rows at the objects' tops, columns at their
// left edges, the page's vertical gaps kept as row heights) on a page of the report's paper size;
// pictures, lines and shapes are drawing objects anchored to the page where they stand, so the
// text beside a logo stays beside it. Pictures as PNG. Written as a zip in one piece.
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
