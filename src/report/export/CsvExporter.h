// CSV export: one line per row of objects, cells separated by ",", encoded in Windows-1252,
// line ends CR LF. Control characters (line breaks inside a memo) become blanks, and a cell is
// quoted only when it holds the separator, a quote, or a leading or trailing blank.
#pragma once

#include "report/export/Exporter.h"

namespace vgn::report {

class CsvExporter : public Exporter
{
public:
    QString format() const override { return QStringLiteral("csv"); }
    void setSeparator(QChar s) { separator_ = s; }
    void exportToFile(const PreparedReport& report, const QString& path) override;
    QByteArray exportToBytes(const PreparedReport& report) const;
    QString field(const QString& text) const;

private:
    QChar separator_ = QLatin1Char(',');
};

} // namespace vgn::report
