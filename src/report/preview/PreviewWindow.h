// The report preview: the prepared pages, read-only, with the buttons the report's preview
// options ask for (print, load, save, export and e-mail, zoom, find, outline, page setup,
// navigator, quick export). Errors and questions leave through the hooks, so the caller's
// dialog door shows them; an exception never crosses the event loop.
#pragma once

#include "report/export/MailExporter.h"
#include "report/layout/PreparedReport.h"
#include "report/preview/ReportPrinter.h"

#include <QMainWindow>
#include <functional>
#include <optional>

class QAction;
class QLabel;
class QListWidget;
class QScrollArea;

namespace vgn::report {

class Exporter;
class PageView;
class Report;

// PreviewOptions.Buttons bits.
enum PreviewButton : int {
    PbPrint = 1 << 0, PbLoad = 1 << 1, PbSave = 1 << 2, PbExport = 1 << 3, PbZoom = 1 << 4, PbFind = 1 << 5,
    PbOutline = 1 << 6, PbPageSetup = 1 << 7, PbTools = 1 << 8, PbEdit = 1 << 9, PbNavigator = 1 << 10,
    PbExportQuick = 1 << 11
};

class PreviewWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit PreviewWindow(PreparedReport report, QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Buttons, zoom, printer and whether printing shows its dialog, from the report's options.
    void applyOptions(const Report& report);
    void setButtons(int buttons);
    int buttons() const { return buttons_; }

    const PreparedReport& preparedReport() const { return report_; }
    int currentPage() const { return page_; } // 0-based
    void showPage(int index);
    double zoom() const;
    void setZoom(double zoom);
    ReportPrinter& printer() { return printer_; }
    bool printDialogShown() const { return showPrintDialog_; }
    void setPrintDialogShown(bool on) { showPrintDialog_ = on; }

    // The actions by purpose, for the window's owner and tests.
    void print();
    void load(const QString& path);
    void save(const QString& path);
    void exportTo(const QString& format, const QString& path);
    // Shows the next page holding `text` from the current one; false when there is none.
    bool find(const QString& text);

    // The dialog door: error text to show; a file name for save (true) or open (false), empty
    // when cancelled; a text to search for. Defaults use Qt's standard dialogs.
    std::function<void(const QString&)> onError;
    std::function<QString(const QString& caption, const QString& filter, bool save)> askFileName;
    std::function<QString(const QString& caption)> askText;
    // Called with every exporter before it writes (file exports and the e-mail's attachment):
    // the PDF's document information, say. Unset: each format's defaults.
    std::function<void(Exporter&)> configureExport;

    // The e-mail action: the message asked of the person, starting from a proposal (nullopt:
    // cancelled), and the server to send through (it may throw when none is set). The action
    // shows with the export buttons once both are set; there is no e-mail without them.
    struct MailHooks
    {
        std::function<std::optional<MailMessage>(const MailMessage& proposal)> askMessage;
        std::function<SmtpSettings()> server;
    };
    void setMailHooks(MailHooks hooks);
    bool canMail() const { return mail_.askMessage && mail_.server; }
    // Asks for the message and sends the prepared report with it (PDF unless the message names
    // another format); false when the person cancelled. Throws ExportError when it cannot be sent.
    bool sendByMail();

private:
    void buildActions();
    void refresh();
    void guarded(const std::function<void()>& action);

    PreparedReport report_;
    int page_ = 0;
    int buttons_ = 0;
    bool showPrintDialog_ = true;
    ReportPrinter printer_;
    PageView* view_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QListWidget* outline_ = nullptr;
    QLabel* pageLabel_ = nullptr;
    std::vector<std::pair<int, QAction*>> actions_; // button bit (0 = always) and its action
    QAction* mailAction_ = nullptr;
    MailHooks mail_;
};

} // namespace vgn::report
