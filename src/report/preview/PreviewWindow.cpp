// The toolbar holds one action per preview button, named after it (BtnPrint, BtnZoomIn ...);
// the outline is a page list beside the page. Every handler runs inside guarded(), which turns
// an exception into a call of onError.
#include "report/preview/PreviewWindow.h"

#include "report/export/ExportError.h"
#include "report/export/Exporter.h"
#include "report/model/Report.h"
#include "report/preview/FileDialog.h"
#include "report/preview/PageView.h"

#include <QAction>
#include <QApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QScrollArea>
#include <QStatusBar>
#include <QToolBar>

namespace vgn::report {

// The parts are built in dependency order: buildActions() creates the actions, mailAction_ and
// pageLabel_ that setButtons() and refresh() then use without null checks, so neither may run
// before it.
PreviewWindow::PreviewWindow(PreparedReport report, QWidget* parent) : QMainWindow(parent), report_(std::move(report))
{
    setObjectName(QStringLiteral("frxPreviewForm"));
    setWindowTitle(report_.title.isEmpty() ? QStringLiteral("Vista previa") : report_.title);
    view_ = new PageView;
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("PreviewScroll"));
    // The scroll area takes ownership of the view, and the window of the scroll area, so neither
    // needs deleting here.
    scroll_->setWidget(view_);
    scroll_->setAlignment(Qt::AlignHCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    setCentralWidget(scroll_);
    outline_ = new QListWidget;
    outline_->setObjectName(QStringLiteral("OutlineTree"));
    auto* dock = new QDockWidget(QStringLiteral("Esquema"), this);
    dock->setObjectName(QStringLiteral("OutlineDock"));
    dock->setWidget(outline_);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
    dock->hide();
    // The list reports row -1 when it has no current item, and a row equal to page_ is already on
    // display; both are ignored.
    connect(outline_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row != page_)
            showPage(row);
    });
    // Replaceable hook for failures caught by guarded(). This default drops the message, so an
    // owner that wants failures shown sets its own.
    onError = [](const QString&) {};
    // Replaceable hook too. chooseFileName() throws when the chosen file is held open by this
    // process; from a toolbar button that ends in onError and the action stops before touching the
    // file.
    askFileName = [this](const QString& caption, const QString& filter, bool save) {
        return chooseFileName(this, caption, filter, save ? FileDialogMode::Save : FileDialogMode::Open);
    };
    askText = [this](const QString& caption) { return QInputDialog::getText(this, caption, caption); };
    buildActions();
    setButtons(0xFFF & ~PbEdit & ~PbTools);
    refresh();
    // What the pages leave out (objects of a kind the engine does not draw) stays in sight.
    if (!report_.warnings.isEmpty()) {
        auto* warnings = new QLabel(report_.warnings.join(QStringLiteral("; ")));
        warnings->setObjectName(QStringLiteral("LblAvisos"));
        warnings->setToolTip(report_.warnings.join(QLatin1Char('\n')));
        warnings->setStyleSheet(QStringLiteral("color: #a00000"));
        // A permanent widget is not covered by temporary messages such as the one sendByMail()
        // shows.
        statusBar()->addPermanentWidget(warnings);
    }
    resize(900, 1000);
}

PreviewWindow::~PreviewWindow() = default;

// Exceptions must not leave a slot, because Qt's event loop does not support them passing through.
// Only the toolbar handlers come through here; code calling load(), exportTo() or sendByMail()
// directly receives their exceptions itself.
void PreviewWindow::guarded(const std::function<void()>& action)
{
    try {
        action();
    } catch (const std::exception& e) {
        if (onError)
            onError(QString::fromUtf8(e.what()));
    }
}

void PreviewWindow::buildActions()
{
    auto* bar = addToolBar(QStringLiteral("Vista previa"));
    bar->setObjectName(QStringLiteral("PreviewToolBar"));
    // Registers each action with its button bit so that setButtons() can show or hide it later.
    // The connected lambda copies fn because it outlives this call, while the outer lambda may
    // capture locals by reference since it is only used here.
    auto add = [&](int bit, const char* name, const QString& text, std::function<void()> fn) {
        QAction* a = bar->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, fn] { guarded(fn); });
        actions_.emplace_back(bit, a);
        return a;
    };
    add(PbPrint, "BtnPrint", QStringLiteral("Imprimir"), [this] { print(); });
    add(PbLoad, "BtnLoad", QStringLiteral("Abrir"), [this] {
        const QString f = askFileName(QStringLiteral("Abrir"), QStringLiteral("Reporte preparado (*.vgp)"), false);
        if (!f.isEmpty())
            load(f);
    });
    add(PbSave, "BtnSave", QStringLiteral("Guardar"), [this] {
        const QString f = askFileName(QStringLiteral("Guardar"), QStringLiteral("Reporte preparado (*.vgp)"), true);
        if (!f.isEmpty())
            save(f);
    });
    add(PbExport, "BtnExport", QStringLiteral("Exportar"), [this] {
        const QString f = askFileName(QStringLiteral("Exportar"),
                                      QStringLiteral("PDF (*.pdf);;PNG (*.png);;JPEG (*.jpg);;BMP (*.bmp);;CSV (*.csv);;"
                                                     "HTML (*.html);;Excel (*.xlsx);;Word (*.docx)"),
                                      true);
        // The suffix of the typed name picks the format, not the filter selected in the dialog:
        // "ventas.xlsx" exports as xlsx, while "ventas" exports as pdf to a file that keeps its
        // bare name.
        if (!f.isEmpty())
            exportTo(QFileInfo(f).suffix().isEmpty() ? QStringLiteral("pdf") : QFileInfo(f).suffix(), f);
    });
    // Shares the export bit, and is remembered separately because setButtons() also requires
    // working mail hooks for it.
    mailAction_ = add(PbExport, "BtnMail", QStringLiteral("E-mail"), [this] { sendByMail(); });
    // The view clamps the zoom to 0.1 to 8.0, so a step at the limit is cut short: from 7.0,
    // zooming in gives 8.0 instead of 8.75, and zooming out again gives 6.4.
    add(PbZoom, "BtnZoomIn", QStringLiteral("Acercar"), [this] { setZoom(zoom() * 1.25); });
    add(PbZoom, "BtnZoomOut", QStringLiteral("Alejar"), [this] { setZoom(zoom() / 1.25); });
    add(PbFind, "BtnFind", QStringLiteral("Buscar"), [this] {
        const QString t = askText(QStringLiteral("Buscar"));
        if (!t.isEmpty())
            find(t);
    });
    add(PbOutline, "BtnOutline", QStringLiteral("Esquema"), [this] {
        // Looked up by the object name given in the constructor; the two strings must stay equal
        // or the button does nothing.
        if (auto* dock = findChild<QDockWidget*>(QStringLiteral("OutlineDock")))
            dock->setVisible(!dock->isVisible());
    });
    add(PbPageSetup, "BtnPageSetup", QStringLiteral("Configurar página"), [this] { printer_.setup(this); });
    add(PbNavigator, "BtnFirst", QStringLiteral("|<"), [this] { showPage(0); });
    add(PbNavigator, "BtnPrior", QStringLiteral("<"), [this] { showPage(page_ - 1); });
    pageLabel_ = new QLabel;
    pageLabel_->setObjectName(QStringLiteral("PageLabel"));
    bar->addWidget(pageLabel_);
    add(PbNavigator, "BtnNext", QStringLiteral(">"), [this] { showPage(page_ + 1); });
    add(PbNavigator, "BtnLast", QStringLiteral(">|"), [this] { showPage(report_.pageCount() - 1); });
    add(PbExportQuick, "BtnQuickExport", QStringLiteral("PDF"), [this] {
        const QString f = askFileName(QStringLiteral("Exportar a PDF"), QStringLiteral("PDF (*.pdf)"), true);
        if (!f.isEmpty())
            exportTo(QStringLiteral("pdf"), f);
    });
}

// Every action's visibility is set afresh from its bit, so repeated calls do not build on earlier
// results. An action registered with bit 0 would always show.
void PreviewWindow::setButtons(int buttons)
{
    buttons_ = buttons & ~PbEdit; // a prepared report is never edited here
    for (auto& [bit, action] : actions_)
        action->setVisible(bit == 0 || (buttons_ & bit));
    // Must follow the loop, which has just set this action from the export bit; here it can only
    // be narrowed further.
    mailAction_->setVisible(mailAction_->isVisible() && canMail());
}

void PreviewWindow::setMailHooks(MailHooks hooks)
{
    mail_ = std::move(hooks);
    // Runs the same mask again, since whether the mail button shows depends on the hooks just
    // stored.
    setButtons(buttons_);
}

void PreviewWindow::applyOptions(const Report& report)
{
    // Zero means the layout names no buttons, and the current set stays.
    if (report.previewButtons() != 0)
        setButtons(report.previewButtons());
    setZoom(report.previewZoom() > 0 ? report.previewZoom() : 1.0);
    printer_.setPrinterName(report.printer());
    showPrintDialog_ = report.properties().boolean(u"PrintOptions.ShowDialog", true);
}

void PreviewWindow::refresh()
{
    // Refilling the list moves its current row, which would otherwise call the outline handler and
    // reach showPage() in the middle of the rebuild.
    outline_->blockSignals(true);
    outline_->clear();
    for (int i = 0; i < report_.pageCount(); ++i)
        outline_->addItem(QStringLiteral("Página %1").arg(i + 1));
    outline_->setCurrentRow(page_);
    outline_->blockSignals(false);
    // The view keeps this pointer rather than a copy, so whatever replaces report_ or its pages
    // must call refresh() before the next paint.
    view_->setPage(report_.pages.empty() ? nullptr : &report_.pages[size_t(page_)]);
    pageLabel_->setText(QStringLiteral(" %1 / %2 ").arg(report_.pages.empty() ? 0 : page_ + 1).arg(report_.pageCount()));
}

void PreviewWindow::showPage(int index)
{
    // With no pages the upper bound below would be -1, and std::clamp is undefined when it lies
    // under the lower one.
    if (report_.pages.empty())
        return;
    // Clamping lets the previous and next buttons pass page_ - 1 or page_ + 1 unchecked: with 5
    // pages, index 5 becomes 4 and -1 becomes 0.
    page_ = std::clamp(index, 0, report_.pageCount() - 1);
    refresh();
}

double PreviewWindow::zoom() const
{
    return view_->zoom();
}

void PreviewWindow::setZoom(double zoom)
{
    view_->setZoom(zoom);
}

void PreviewWindow::print()
{
    printer_.print(report_, showPrintDialog_, this);
}

void PreviewWindow::load(const QString& path)
{
    // If loading throws, the assignment never happens and the current report stays on display.
    report_ = PreparedReport::loadFile(path);
    // The old index may lie past the end of the new report, and refresh() indexes the pages with
    // it unchecked.
    page_ = 0;
    refresh();
}

void PreviewWindow::save(const QString& path)
{
    report_.saveFile(path);
}

void PreviewWindow::exportTo(const QString& format, const QString& path)
{
    std::unique_ptr<Exporter> exporter = Exporter::create(format);
    if (!exporter)
        throw std::runtime_error(QStringLiteral("Unknown export format \"%1\"").arg(format).toStdString());
    // Optional hook that adjusts the exporter before it writes; sendByMail() hands the same hook
    // to its mail exporter.
    if (configureExport)
        configureExport(*exporter);
    exporter->exportToFile(report_, path);
}

bool PreviewWindow::sendByMail()
{
    if (!canMail())
        throw ExportError(QStringLiteral("This preview has no e-mail set up"));
    MailMessage proposal;
    proposal.subject = report_.title;
    const std::optional<MailMessage> message = mail_.askMessage(proposal);
    // No message means the sending was called off: false is returned and nothing is sent, whereas
    // failures are thrown.
    if (!message)
        return false;
    MailExporter mail(mail_.server());
    mail.configure = configureExport;
    // Sending waits for the server (up to its time-out); the cursor says so.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on leaving the function, also when send() throws; a plain call after
    // send() would be skipped then and leave the wait cursor on.
    struct CursorBack
    {
        ~CursorBack() { QApplication::restoreOverrideCursor(); }
    } cursorBack;
    mail.send(report_, *message);
    statusBar()->showMessage(
        QStringLiteral("Reporte enviado a %1").arg(MailExporter::recipients(message->to).join(QStringLiteral(", "))));
    return true;
}

bool PreviewWindow::find(const QString& text)
{
    // The search starts after the current page so that repeating it moves on to the next match,
    // then wraps to the start. On page index 2 it looks from 3, then from 0, which also lets a
    // match on the current page count.
    int at = report_.findText(text, page_ + 1);
    if (at < 0)
        at = report_.findText(text, 0);
    if (at < 0)
        return false;
    showPage(at);
    return true;
}

} // namespace vgn::report
