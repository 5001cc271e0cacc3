// The one door through which the module reaches people: messages, questions, file and
// printer dialogs. Engines never show anything themselves; tests script the answers.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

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
    // Printer set-up; false when cancelled.
    virtual bool printerSetup() = 0;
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
    bool printerSetup() override;

    void pushAnswer(Answer answer) { answers_.push_back(answer); }
    void pushFileName(const QString& name) { fileNames_.push_back(name); }
    void setPrinterSetupResult(bool accepted) { printerSetupResult_ = accepted; }

    const QList<ShownMessage>& shown() const { return shown_; }
    QStringList texts() const;
    void clear() { shown_.clear(); answers_.clear(); fileNames_.clear(); }

    // Called for every message, after it is recorded; lets a test act while a dialog "is open".
    std::function<void(const ShownMessage&)> onMessage;

private:
    QList<ShownMessage> shown_;
    std::deque<Answer> answers_;
    std::deque<QString> fileNames_;
    bool printerSetupResult_ = false;
};

} // namespace vgn::suite
