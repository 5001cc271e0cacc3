#include "report/designer/ScriptEditor.h"

#include "report/designer/ScriptHighlighter.h"
#include "report/script/Parser.h"
#include "report/script/ScriptError.h"

#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>

namespace vgn::report {

ScriptEditor::ScriptEditor(const QString& script, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ScriptEditor"));
    setWindowTitle(tr("Script"));
    editor_ = new QPlainTextEdit;
    editor_->setObjectName(QStringLiteral("ScriptText"));
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // replace() edits in place, hence the copy. script() turns each LF back into CR LF, so text
    // that came with bare LF leaves with CR LF.
    editor_->setPlainText(QString(script).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    // Not leaked: the document becomes the highlighter's parent and deletes it.
    new ScriptHighlighter(editor_->document());
    status_ = new QLabel;
    status_->setObjectName(QStringLiteral("ScriptStatus"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor_, 1);
    layout->addWidget(status_);
    layout->addWidget(buttons);
    // Connected after setPlainText(), so filling the editor triggers no check; the constructor's
    // last line makes the first one.
    connect(editor_, &QPlainTextEdit::textChanged, this, &ScriptEditor::recheck);
    connect(status_, &QLabel::linkActivated, this, [this](const QString&) {
        QTextCursor c(editor_->document()->findBlockByNumber(errorLine_ - 1));
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, errorColumn_ - 1);
        editor_->setTextCursor(c);
        editor_->setFocus();
    });
    resize(720, 480);
    recheck();
}

QString ScriptEditor::script() const
{
    return editor_->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

QString ScriptEditor::status() const
{
    if (errorLine_ == 0)
        return tr("no errors");
    return status_->text().remove(QRegularExpression(QStringLiteral("<[^>]*>")));
}

void ScriptEditor::recheck()
{
    // Cleared first, so the blank and the successful path both leave 0.
    errorLine_ = errorColumn_ = 0;
    const QString text = editor_->toPlainText();
    if (text.trimmed().isEmpty()) {
        status_->setText(tr("no errors"));
        return;
    }
    try {
        Parser::parseProgram(text);
        status_->setText(tr("no errors"));
    } catch (const ScriptError& e) {
        errorLine_ = e.line();
        errorColumn_ = e.column();
        // The message is escaped because the label shows rich text, and inserted last so a %1
        // inside it is not replaced.
        status_->setText(QStringLiteral("<a href=\"#\">line %1, column %2</a>: %3")
                             .arg(e.line())
                             .arg(e.column())
                             .arg(e.text().toHtmlEscaped()));
    }
}

} // namespace vgn::report
