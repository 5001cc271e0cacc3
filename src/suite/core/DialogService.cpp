/*
 * Answers dialogs from queues filled beforehand and shows nothing. Each queue is used from the
 * front, and an empty one gives the cautious result: No, Cancel, an empty file name, no design
 * session or no mail. Messages and mail questions are recorded before they are answered, so they
 * can be inspected afterwards.
 */
#include "suite/core/DialogService.h"

namespace vgn::suite {

Answer ScriptedDialogService::message(const ShownMessage& message)
{
    shown_.append(message);
    // The callback runs before the queue is read, so an answer it pushes can serve this same
    // message.
    if (onMessage)
        onMessage(message);
    // An Ok message uses up no answer: with Yes queued, an error followed by a YesNo question
    // still gives Yes to the question.
    if (message.buttons == MessageButtons::Ok)
        return Answer::Ok;
    if (answers_.empty())
        return message.buttons == MessageButtons::YesNo ? Answer::No : Answer::Cancel;
    Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

void ScriptedDialogService::showError(const QString& caption, const QString& text)
{
    message(ShownMessage{caption, text, MessageIcon::Error, MessageButtons::Ok});
}

QString ScriptedDialogService::openFileName(const QString&, const QString&)
{
    if (fileNames_.empty())
        return {};
    QString n = fileNames_.front();
    fileNames_.pop_front();
    return n;
}

QString ScriptedDialogService::saveFileName(const QString& caption, const QString& filter)
{
    // Open and save dialogs share one queue, so names must be pushed in the order the dialogs
    // appear.
    return openFileName(caption, filter);
}

bool ScriptedDialogService::printerSetup(QPrinter* printer, QWidget*)
{
    ++printerSetupCount_;
    lastSetupPrinter_ = printer;
    return printerSetupResult_;
}

void ScriptedDialogService::designReport(report::Report& report, const DesignerOptions& options)
{
    ++designCount_;
    if (designSessions_.empty())
        return;
    // The session leaves the queue before it runs, so one that throws is not run again by the next
    // call.
    DesignSession session = std::move(designSessions_.front());
    designSessions_.pop_front();
    session(report, options);
}

std::optional<report::MailMessage> ScriptedDialogService::askMail(const QString& caption,
                                                                 const report::MailMessage& proposal)
{
    mailQuestions_.append(MailQuestion{caption, proposal});
    if (mailAnswers_.empty())
        return std::nullopt;
    // A queued nullopt is a scripted cancel and is used up like an answer.
    const bool cancelled = !mailAnswers_.front().has_value();
    const report::MailMessage answer = cancelled ? report::MailMessage() : *mailAnswers_.front();
    mailAnswers_.pop_front();
    if (cancelled)
        return std::nullopt;
    return answer;
}

QStringList ScriptedDialogService::texts() const
{
    QStringList out;
    for (const auto& m : shown_)
        out << m.text;
    return out;
}

} // namespace vgn::suite
