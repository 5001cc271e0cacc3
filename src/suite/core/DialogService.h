// The one door through which the module reaches people: messages, questions, file and
// printer dialogs. Engines never show anything themselves; tests script the answers.
#pragma once

#include "report/export/MailExporter.h"
#include "suite/core/DesignerOptions.h"

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

class QPrinter;
class QWidget;

namespace vgn::report {
class Report;
}

namespace vgn::suite {

enum class MessageIcon { None, Information, Warning, Error, Question };

enum class MessageButtons { Ok, YesNo, OkCancel };

enum class Answer { Ok, Cancel, Yes, No };

struct ShownMessage
{
    QString caption;
    QString text;
    MessageIcon icon = MessageIcon::None;
    MessageButtons buttons = MessageButtons::Ok;
};

class DialogService
{
public:
    virtual ~DialogService() = default;

    // A modal message box; returns the button pressed.
    virtual Answer message(const ShownMessage& message) = 0;
    // The application's standard error message for a failed user action.
    virtual void showError(const QString& caption, const QString& text) = 0;
    // A file to open; empty when the person cancels.
    virtual QString openFileName(const QString& caption, const QString& filter) = 0;
    // A file to save to; empty when the person cancels.
    virtual QString saveFileName(const QString& caption, const QString& filter) = 0;
    // Printer set-up of `printer` (a shared default one when null), over `parent`; false
    // when cancelled.
    virtual bool printerSetup(QPrinter* printer = nullptr, QWidget* parent = nullptr) = 0;
    // The report designer, modal, on `report` (edited in place); returns when the person closes
    // it. Errors inside the designer are thrown to the caller.
    virtual void designReport(report::Report& report, const DesignerOptions& options) = 0;
    // The e-mail dialog: recipient, subject and text of a report to send, starting from
    // `proposal`; nullopt when the person cancels. An accepted answer's recipient is a
    // well-formed address list.
    virtual std::optional<report::MailMessage> askMail(const QString& caption, const report::MailMessage& proposal) = 0;
};

// Headless answers: messages are recorded, questions get the scripted answers in order
// (No when the script runs out), file dialogs return the scripted names.
class ScriptedDialogService : public DialogService
{
public:
    Answer message(const ShownMessage& message) override;
    void showError(const QString& caption, const QString& text) override;
    QString openFileName(const QString& caption, const QString& filter) override;
    QString saveFileName(const QString& caption, const QString& filter) override;
    bool printerSetup(QPrinter* printer = nullptr, QWidget* parent = nullptr) override;
    // Runs the next scripted design session on the report (the person's edits; it may throw
    // as the designer would); with none scripted the designer is closed without changes.
    void designReport(report::Report& report, const DesignerOptions& options) override;
    // The next scripted answer of the e-mail dialog; cancelled when none is left. Every
    // question is recorded with its caption and proposal.
    std::optional<report::MailMessage> askMail(const QString& caption, const report::MailMessage& proposal) override;

    struct MailQuestion
    {
        QString caption;
        report::MailMessage proposal;
    };
    void pushMailAnswer(std::optional<report::MailMessage> answer) { mailAnswers_.push_back(std::move(answer)); }
    const QList<MailQuestion>& mailQuestions() const { return mailQuestions_; }

    using DesignSession = std::function<void(report::Report&, const DesignerOptions&)>;
    void pushDesignSession(DesignSession session) { designSessions_.push_back(std::move(session)); }
    int designCount() const { return designCount_; }
    int printerSetupCount() const { return printerSetupCount_; }
    QPrinter* lastSetupPrinter() const { return lastSetupPrinter_; }

    void pushAnswer(Answer answer) { answers_.push_back(answer); }
    void pushFileName(const QString& name) { fileNames_.push_back(name); }
    void setPrinterSetupResult(bool accepted) { printerSetupResult_ = accepted; }

    const QList<ShownMessage>& shown() const { return shown_; }
    QStringList texts() const;
    void clear()
    {
        shown_.clear();
        answers_.clear();
        fileNames_.clear();
        designSessions_.clear();
        mailAnswers_.clear();
        mailQuestions_.clear();
    }

    // Called for every message, after it is recorded; lets a test act while a dialog "is open".
    std::function<void(const ShownMessage&)> onMessage;

private:
    QList<ShownMessage> shown_;
    std::deque<Answer> answers_;
    std::deque<QString> fileNames_;
    bool printerSetupResult_ = false;
    std::deque<DesignSession> designSessions_;
    int designCount_ = 0;
    int printerSetupCount_ = 0;
    QPrinter* lastSetupPrinter_ = nullptr;
    std::deque<std::optional<report::MailMessage>> mailAnswers_;
    QList<MailQuestion> mailQuestions_;
};

} // namespace vgn::suite
