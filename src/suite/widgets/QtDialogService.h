// The dialog door's default: Qt's own message boxes and file and printer dialogs.
#pragma once

#include "suite/core/DialogService.h"

class QWidget;

namespace vgn::suite {

class QtDialogService : public DialogService
{
public:
    explicit QtDialogService(QWidget* parent = nullptr) : parent_(parent) {}
    Answer message(const ShownMessage& message) override;
    void showError(const QString& caption, const QString& text) override;
    QString openFileName(const QString& caption, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& filter) override;
    // A null printer selects one that all calls share, and a null parent falls back to the widget
    // given at construction.
    bool printerSetup(QPrinter* printer = nullptr, QWidget* parent = nullptr) override;
    void designReport(report::Report& report, const DesignerOptions& options) override;
    std::optional<report::MailMessage> askMail(const QString& caption, const report::MailMessage& proposal) override;

private:
    // Not owned, and not cleared if the widget is destroyed, so the widget must outlive this
    // object. Null leaves the dialogs without a parent.
    QWidget* parent_;
};

} // namespace vgn::suite
