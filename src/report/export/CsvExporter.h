// CSV export: one line per row of objects, cells separated by ",", encoded in the ANSI code
// page (Windows-1252) through ICU, line ends CR LF. Control characters (line breaks inside a
// memo) become blanks, and a cell is quoted only when it holds the separator, a quote, or a
// leading or trailing blank. A text cell that a spreadsheet would take for a formula (it begins
// with "=", "+", "-", "@", a tab or a carriage return) is written with a leading apostrophe, so
// the sheet shows it as text and runs nothing; numbers and dates are written as they are shown.
#pragma once

#include "report/export/Exporter.h"

namespace vgn::report {

class CsvExporter : public Exporter
{
public:
    // The formula guard is on unless VGN_CSV_KEEP_FORMULAS is "1" in the environment.
    CsvExporter();
    QString format() const override { return QStringLiteral("csv"); }
    void setSeparator(QChar s) { separator_ = s; }
    // An ICU converter name ("windows-1252", "IBM850", "UTF-8"); checked when the export runs.
    void setCodePage(const QString& name) { codePage_ = name; }
    // Off: text cells are written as they come, so a spreadsheet may run "=..." as a formula.
    void setFormulaGuard(bool on) { formulaGuard_ = on; }
    bool formulaGuard() const { return formulaGuard_; }
    void exportToFile(const PreparedReport& report, const QString& path) override;
    QByteArray exportToBytes(const PreparedReport& report) const;
    // One cell as written; `isValue` for a cell that holds a number or a date, whose sign is
    // no formula ("-5" stays a number).
    QString field(const QString& text, bool isValue = false) const;

private:
    QChar separator_ = QLatin1Char(',');
    QString codePage_ = QStringLiteral("windows-1252");
    bool formulaGuard_ = true;
};

} // namespace vgn::report
