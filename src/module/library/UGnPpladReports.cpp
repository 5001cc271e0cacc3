// The template screen's report buttons: "Editar Plantilla" hands the whole work to the data
// module; the master frame's preview, print and printer set-up controls run the templates list.
// The preview is a window of its own over the screen, so the screen stays usable while it is open;
// its exports carry the module's document information and its e-mail asks through the dialog door.
#include "module/library/ListReportWindows.h"
#include "module/library/UGnPplad.h"

#include "module/core/DGnPplad.h"
#include "module/core/MailSettings.h"
#include "module/core/ModuleReferences.h"
#include "report/export/PdfExporter.h"
#include "report/layout/PreparedReport.h"
#include "report/model/Report.h"
#include "report/preview/PreviewWindow.h"
#include "suite/core/ApplicationObject.h"

#include <QPrinter>
#include <stdexcept>

namespace vgn::module {

// The object name is what the lookup in of() searches for, so the two texts must stay equal.
PrinterSetupDialog::PrinterSetupDialog(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("PrinterSetupDialog"));
}

// Finds the screen's set-up object or creates it on first use. The screen owns it, so the printer
// settings and the open preview are remembered until the screen is destroyed. The search covers
// direct children only, which is where the new object is put.
PrinterSetupDialog& PrinterSetupDialog::of(QWidget& screen)
{
    if (auto* existing = screen.findChild<PrinterSetupDialog*>(QStringLiteral("PrinterSetupDialog"),
                                                              Qt::FindDirectChildrenOnly))
        return *existing;
    return *new PrinterSetupDialog(&screen);
}

namespace {

// Turns an absent data module into an exception, whereas the layout code carries on without one.
// The callers can use the reference without a check.
TDtmGnPplad& dataModule()
{
    if (!DtmGnPplad)
        throw std::logic_error("TFrmGnPplad: the template data module is not created");
    return *DtmGnPplad;
}

void showPreview(TFrmGnPplad& screen)
{
    TDtmGnPplad& dtm = dataModule();
    // Prepared before the old preview is closed: if this throws, the old window stays open.
    report::PreparedReport prepared = dtm.prepareListReport();
    PrinterSetupDialog& setup = PrinterSetupDialog::of(screen);
    // Keeps one preview per screen. The former window deletes itself on closing because of the
    // attribute set below.
    if (report::PreviewWindow* old = setup.preview())
        old->close();
    auto* window = new report::PreviewWindow(std::move(prepared), &screen);
    window->setObjectName(QStringLiteral("frxRptGnPpladPreview"));
    // With a parent and without this flag, the widget would be drawn inside the screen. The parent
    // still destroys it with the screen.
    window->setWindowFlag(Qt::Window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Vista Previa - Definición Plantillas Dinámicas"));
    window->applyOptions(*dtm.frxRptGnPplad);
    suite::ApplicationObject& app = suite::ApplicationObject::instance();
    window->onError = [&app](const QString& text) { app.dialogs().showError(app.title(), text); };
    window->askFileName = [&app](const QString& caption, const QString& filter, bool save) {
        return save ? app.dialogs().saveFileName(caption, filter) : app.dialogs().openFileName(caption, filter);
    };
    window->configureExport = [](report::Exporter& exporter) {
        // Other exporters pass through unchanged.
        if (auto* pdf = dynamic_cast<report::PdfExporter*>(&exporter)) {
            pdf->settings() = report::PdfSettings(); // the module's author, subject and creator
            pdf->settings().applyEnvironment();
        }
    };
    window->setMailHooks({[&app](const report::MailMessage& proposal) {
                              return app.dialogs().askMail(QStringLiteral("Enviar por correo"), proposal);
                          },
                          [] { return MailSettings::smtp(); }});
    // Remembered so that the next preview can close this one.
    setup.setPreview(window);
    window->show();
}

void printDirect(TFrmGnPplad& screen)
{
    TDtmGnPplad& dtm = dataModule();
    // Set before the report is prepared; the false passed to print below goes with it.
    dtm.frxRptGnPplad->properties().set(QStringLiteral("PrintOptions.ShowDialog"), QStringLiteral("False"));
    const report::PreparedReport prepared = dtm.prepareListReport();
    // The same printer object is edited by the set-up dialog, so settings made there carry over to
    // this run. The name is then taken from the report.
    report::ReportPrinter& printer = PrinterSetupDialog::of(screen).printer();
    printer.setPrinterName(dtm.frxRptGnPplad->printer());
    printer.print(prepared, false, &screen);
}

} // namespace

void TFrmGnPplad::SpdBtnEdtRepoClick() { dataModule().EditarPlantilla(); }

// Each report action has a toolbar button and a menu entry that lead to the same branch; printer
// set-up has the menu entry alone.
void TFrmGnPplad::BtnReporteClick(ReportControl sender)
{
    switch (sender) {
    case ReportControl::spbPreview:
    case ReportControl::Imprimir3:
        showPreview(*this);
        break;
    case ReportControl::spbReporte:
    case ReportControl::Imprimir1:
        printDirect(*this);
        break;
    case ReportControl::PrepararPgina1:
        // The dialog receives a pointer to the remembered printer, not a copy, so it must outlive
        // the call; the screen's ownership ensures that.
        suite::ApplicationObject::instance().dialogs().printerSetup(&PrinterSetupDialog::of(*this).printer().printer(),
                                                                     this);
        break;
    }
}

} // namespace vgn::module
