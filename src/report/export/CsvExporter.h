// CSV export: one line per row of objects, cells separated by ",", encoded in the ANSI code page
// (Windows-1252) through ICU, line ends CR LF. Control characters (line breaks inside a memo) become blanks, and a cell is
// quoted only when it holds the separator, a quote, or a leading or trailing blank.
#pragma once

#include "report/export/Exporter.h"

namespace vgn::report {

class CsvExporter : public Exporter
{
public:
    QString format() const override { return QStringLiteral("csv"); }
    void setSeparator(QChar s) { separator_ = s; }
    // An ICU converter name ("windows-1252", "IBM850", "UTF-8"); checked when the export runs.
    void setCodePage(const QString& name) { codePage_ = name; }
    void exportToFile(const PreparedReport& report, const QString& path) override;
    QByteArray exportToBytes(const PreparedReport& report) const;
    QString field(const QString& text) const;

private:
    QChar separator_ = QLatin1Char(',');
    QString codePage_ = QStringLiteral("windows-1252");
};

} // namespace vgn::report
