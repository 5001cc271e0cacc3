// Each prepared page goes to the printer at its own paper size, drawn by the common renderer at
// the printer's resolution from the paper's corner (full-page mode, so margins are the layout's).
#include "report/preview/ReportPrinter.h"

#include "report/render/PageRenderer.h"

#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <stdexcept>

namespace vgn::report {

// Prints prepared reports through one QPrinter, created on first use and kept, so choices made in
// setup() carry over to later print() calls. print() selects the device, optionally shows the
// dialog and hands over to printTo(), which draws the pages. A false result means the dialog was
// not accepted; failures are thrown as std::runtime_error.
ReportPrinter::ReportPrinter() = default;
ReportPrinter::~ReportPrinter() = default;

// A blank name also means the default printer, and case and outer spaces are ignored: " default "
// matches.
bool ReportPrinter::isDefaultName(const QString& name)
{
    const QString n = name.trimmed();
    return n.isEmpty() || n.compare(QLatin1String("Por defecto"), Qt::CaseInsensitive) == 0 ||
           n.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
}

QPrinter& ReportPrinter::printer()
{
    if (!printer_) {
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setFullPage(true);
    }
    return *printer_;
}

void ReportPrinter::printTo(QPrinter& printer, const PreparedReport& report)
{
    if (report.pages.empty())
        throw std::runtime_error("The report has no pages to print");
    printer.setFullPage(true);
    auto layoutFor = [](const PreparedPage& page) {
        return QPageLayout(QPageSize(page.paperMm, QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                           QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    };
    // The paper size has to be set before the painter begins, because beginning opens the first
    // sheet.
    printer.setPageLayout(layoutFor(report.pages.front()));
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error(QStringLiteral("The printer %1 cannot start printing").arg(printer.printerName()).toStdString());
    // Qt reports 0 when no range was chosen, which here means from page 1 or up to the last. Pages
    // 2 to 9 of a five-page report print 2 to 5.
    const int from = printer.fromPage() > 0 ? printer.fromPage() : 1;
    const int to = printer.toPage() > 0 ? std::min(printer.toPage(), report.pageCount()) : report.pageCount();
    const double scale = PageRenderer::scaleForDpi(printer.resolution());
    for (int i = from; i <= to; ++i) {
        const PreparedPage& page = report.pages[size_t(i - 1)];
        // The first sheet is already open, so calling newPage() for it would put out a blank one.
        // Later pages set their layout first, so the new sheet takes that size.
        if (i > from) {
            printer.setPageLayout(layoutFor(page));
            printer.newPage();
        }
        PageRenderer::render(painter, page, scale, false);
    }
    painter.end();
}

bool ReportPrinter::print(const PreparedReport& report, bool showDialog, QWidget* parent)
{
    QPrinter& p = printer();
    // A printer name matters only for native output; with PDF output the selection and the
    // installed check are skipped.
    if (p.outputFormat() == QPrinter::NativeFormat) {
        if (isDefaultName(printerName_)) {
            p.setPrinterName(QPrinterInfo::defaultPrinterName());
        } else {
            if (!QPrinterInfo::availablePrinterNames().contains(printerName_))
                throw std::runtime_error(
                    QStringLiteral("The printer \"%1\" is not installed").arg(printerName_).toStdString());
            p.setPrinterName(printerName_);
        }
    }
    if (showDialog) {
        QPrintDialog dialog(&p, parent);
        // Keeps the range valid for an empty report, which printTo() then rejects.
        dialog.setMinMax(1, std::max(1, report.pageCount()));
        if (dialog.exec() != QDialog::Accepted)
            return false;
    }
    printTo(p, report);
    return true;
}

bool ReportPrinter::setup(QWidget* parent)
{
    QPageSetupDialog dialog(&printer(), parent);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace vgn::report
