// HTML export with fixed width, written through QXmlStreamWriter (so every text, font name and
// address is escaped): every page is a box of its paper size and every object sits at its own
// position (CSS pixels are the layout's 96-dpi pixels); each text line stands where the PDF
// draws it; frames keep their styles; shapes and lines, round rectangles and diagonals
// included, are SVG. Pictures are PNG carried inside the one file as data addresses.
#pragma once

#include "report/export/Exporter.h"

namespace vgn::report {

class HtmlExporter : public Exporter
{
public:
    QString format() const override { return QStringLiteral("html"); }
    void exportToFile(const PreparedReport& report, const QString& path) override;
    QByteArray exportToBytes(const PreparedReport& report) const;
};

} // namespace vgn::report
