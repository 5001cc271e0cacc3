/*
 * Puts messages, file choices, page setup, the report designer and the e-mail prompt on screen,
 * and turns what the person did into plain values for the caller. The message, page setup and mail
 * dialogs are locals run with exec(), so those calls block until the dialog closes and the dialog
 * ends with the call. Errors are ordinary messages with a fixed icon and button. For the designer,
 * the caller's options are copied into its settings, and callbacks lead from it back into the
 * other methods here.
 */
#include "suite/widgets/QtDialogService.h"

#include "report/designer/Designer.h"
#include "report/designer/DesignerWindow.h"
#include "report/preview/FileDialog.h"
#include "suite/widgets/MailDialog.h"

#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrinter>

namespace vgn::suite {

Answer QtDialogService::message(const ShownMessage& m)
{
    QMessageBox box(parent_);
    box.setWindowTitle(m.caption);
    box.setText(m.text);
    switch (m.icon) {
    case MessageIcon::Information: box.setIcon(QMessageBox::Information); break;
    case MessageIcon::Warning: box.setIcon(QMessageBox::Warning); break;
    case MessageIcon::Error: box.setIcon(QMessageBox::Critical); break;
    case MessageIcon::Question: box.setIcon(QMessageBox::Question); break;
    case MessageIcon::None: break;
    }
    switch (m.buttons) {
    case MessageButtons::Ok: box.setStandardButtons(QMessageBox::Ok); break;
    case MessageButtons::YesNo: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
    case MessageButtons::OkCancel: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
    }
    // Yes, No and Cancel are matched by name and whatever else comes back counts as Ok, so a box
    // with only an OK button answers Ok however it is closed.
    switch (box.exec()) {
    case QMessageBox::Yes: return Answer::Yes;
    case QMessageBox::No: return Answer::No;
    case QMessageBox::Cancel: return Answer::Cancel;
    default: return Answer::Ok;
    }
}

void QtDialogService::showError(const QString& caption, const QString& text)
{
    message(ShownMessage{caption, text, MessageIcon::Error, MessageButtons::Ok});
}

QString QtDialogService::openFileName(const QString& caption, const QString& filter)
{
    return report::chooseFileName(parent_, caption, filter, report::FileDialogMode::Open);
}

QString QtDialogService::saveFileName(const QString& caption, const QString& filter)
{
    return report::chooseFileName(parent_, caption, filter, report::FileDialogMode::Save);
}

bool QtDialogService::printerSetup(QPrinter* printer, QWidget* parent)
{
    // Stands in when the caller passes no printer. Being static, it keeps the page setup accepted
    // in one such call as the starting point of the next.
    static QPrinter shared;
    QPageSetupDialog dialog(printer ? printer : &shared, parent ? parent : parent_);
    return dialog.exec() == QDialog::Accepted;
}

void QtDialogService::designReport(report::Report& report, const DesignerOptions& o)
{
    report::DesignerSettings settings;
    settings.scriptLanguage = o.scriptLanguage;
    settings.defaultFont = report::FontSpec::fromPoints(o.fontName, o.fontSize, 0, o.fontColor);
    settings.leftMargin = o.leftMargin;
    settings.topMargin = o.topMargin;
    settings.rightMargin = o.rightMargin;
    settings.bottomMargin = o.bottomMargin;
    settings.paperSize = o.paperSize;
    settings.paperWidth = o.paperWidth;
    settings.paperHeight = o.paperHeight;
    settings.orientation = o.portrait ? report::Orientation::Portrait : report::Orientation::Landscape;
    settings.gradientStart = o.gradientStart;
    settings.gradientEnd = o.gradientEnd;
    settings.fileExtension = o.templateExtension;
    settings.restrictions = o.restrictions;
    settings.rightToLeft = o.rightToLeft;
    settings.memoParentFont = o.memoParentFont;

    // The designer's questions and errors leave through this same door.
    report::DesignerDialogs dialogs;
    // The callbacks capture this object by pointer, so it has to live as long as the designer may
    // call them.
    dialogs.chooseFile = [this](const QString& caption, const QString& filter, bool save) {
        return save ? saveFileName(caption, filter) : openFileName(caption, filter);
    };
    dialogs.showError = [this](const QString& text) { showError(QString(), text); };
    dialogs.showMessage = [this](const QString& text) {
        message(ShownMessage{QString(), text, MessageIcon::Information, MessageButtons::Ok});
    };
    dialogs.applicationVariables = o.applicationVariables;
    dialogs.bindPreview = o.bindPreview;
    dialogs.fieldNames = o.fieldNames;
    // Without a mail server both mail members stay unset, so the designer gets neither a way to
    // ask for a message nor one to send it.
    if (o.mailServer) {
        // The preview's e-mail action asks through this door and sends through the caller's server.
        dialogs.askMail = [this](const report::MailMessage& proposal) {
            return askMail(QStringLiteral("Enviar por correo"), proposal);
        };
        dialogs.mailServer = o.mailServer;
    }
    // The wrapper holds its own copy of the caller's handler, so it does not depend on the options
    // object.
    if (o.onShown)
        dialogs.onShown = [shown = o.onShown](report::DesignerWindow& window) { shown(window); };
    report::Designer::exec(report, settings, parent_, dialogs);
}

std::optional<report::MailMessage> QtDialogService::askMail(const QString& caption, const report::MailMessage& proposal)
{
    MailDialog dialog(caption, proposal, parent_);
    // A cancelled dialog gives nullopt, which the caller can tell apart from a message with empty
    // fields. An accepted one is read while the dialog and its controls still exist.
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.message();
}

} // namespace vgn::suite
