// The template screen's report windows and printer: the preview window of the templates list
// and the printer set-up (PrinterSetupDialog) whose settings the direct print uses. Both are
// children of the screen, found by name.
#pragma once

#include "report/preview/ReportPrinter.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace vgn::report {
class PreviewWindow;
}

namespace vgn::module {

class PrinterSetupDialog : public QObject
{
public:
    // The screen's printer set-up, made on first use.
    static PrinterSetupDialog& of(QWidget& screen);

    report::ReportPrinter& printer() { return printer_; }
    // The preview window last opened from the screen; null once it is closed.
    report::PreviewWindow* preview() const { return preview_; }
    void setPreview(report::PreviewWindow* window) { preview_ = window; }

private:
    explicit PrinterSetupDialog(QObject* owner);
    report::ReportPrinter printer_;
    QPointer<report::PreviewWindow> preview_;
};

} // namespace vgn::module
