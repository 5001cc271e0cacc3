// HTML export with fixed width: every page is a box of its paper size and every object sits at
// its own position (CSS pixels are the layout's 96-dpi pixels). Pictures are PNG, carried inside
// the one file as data addresses, so the export stays a single file written in one piece.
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
