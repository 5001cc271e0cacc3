// The script editor: the report's PascalScript with syntax colouring, parsed while it is typed
// so a parser error shows with its line and column before the script ever runs.
#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;

namespace vgn::report {

class ScriptEditor : public QDialog
{
    Q_OBJECT
public:
    explicit ScriptEditor(const QString& script, QWidget* parent = nullptr);
    // The script with CR LF line ends, as layouts store it.
    QString script() const;
    QPlainTextEdit* editor() const { return editor_; }
    // "no errors", or "line L, column C: message".
    QString status() const;
    int errorLine() const { return errorLine_; }
    int errorColumn() const { return errorColumn_; }

private:
    void recheck();

    QPlainTextEdit* editor_;
    QLabel* status_;
    int errorLine_ = 0, errorColumn_ = 0;
};

} // namespace vgn::report
