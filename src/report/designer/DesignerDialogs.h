// What the designer asks of the application around it: the file chooser and messages (the
// application's dialog door; the defaults show Qt's dialogs), the fields of datasets it cannot
// read itself, the variables the application answers, the datasets a preview runs on, the
// e-mail of a preview, and a hook called once the window shows (scripted sessions and tests
// drive it from there).
#pragma once

#include "report/check/DesignCheck.h"
#include "report/export/MailExporter.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace vgn::report {

class DesignerWindow;
class ReportPreparer;

struct DesignerDialogs
{
    // The chosen file, or empty when the user cancels. filter as Qt's file dialogs take it.
    std::function<QString(const QString& caption, const QString& filter, bool save)> chooseFile;
    std::function<void(const QString& text)> showError;
    std::function<void(const QString& text)> showMessage;
    DesignCheck::FieldSource fieldNames;
    QStringList applicationVariables;
    std::function<void(ReportPreparer& preparer)> bindPreview;
    // Called once the window is shown, with every picture of its page decoded.
    std::function<void(DesignerWindow& window)> onShown;
    // The preview's e-mail action: the message asked of the person (nullopt: cancelled) and the
    // server to send through. The preview offers e-mail only when both are set.
    std::function<std::optional<MailMessage>(const MailMessage& proposal)> askMail;
    std::function<SmtpSettings()> mailServer;
};

} // namespace vgn::report
