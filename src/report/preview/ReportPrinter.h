// Printing prepared pages through QPrinter: with or without the print dialog, on the printer a
// report's print options name ("Por defecto" and "Default" mean the system's default printer),
// and the printer setup dialog of the platform.
#pragma once

#include "report/layout/PreparedReport.h"

#include <QString>
#include <memory>

class QPrinter;
class QWidget;

namespace vgn::report {

class ReportPrinter
{
public:
    ReportPrinter();
    ~ReportPrinter();

    // The printer the next print goes to: a printer name, or "Por defecto"/"Default"/empty for
    // the default one. An unknown name is an error when printing.
    void setPrinterName(const QString& name) { printerName_ = name; }
    QString printerName() const { return printerName_; }
    static bool isDefaultName(const QString& name);
    QPrinter& printer();

    // Runs the platform's print dialog first when `showDialog`; false when the user cancelled.
    // Throws std::runtime_error when the printer cannot start.
    bool print(const PreparedReport& report, bool showDialog, QWidget* parent = nullptr);
    // The printer setup (page) dialog; false when cancelled.
    bool setup(QWidget* parent);
    // Draws every page on a QPrinter that is already configured.
    static void printTo(QPrinter& printer, const PreparedReport& report);

private:
    QString printerName_ = QStringLiteral("Por defecto");
    std::unique_ptr<QPrinter> printer_;
};

} // namespace vgn::report
