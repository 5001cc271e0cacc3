/*
 * Builds the memo dialog and keeps its problem list in step with the text. Text enters through the
 * constructor with its line ends turned to LF, is edited by hand or by inserts from the data tree,
 * and leaves through text() with CR LF again. A change of the text runs recheck(), which fills the
 * list anew and stores in its items the position that activating them jumps to.
 */
#include "report/designer/MemoEditor.h"

#include "report/designer/DataTree.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QVBoxLayout>

namespace vgn::report {

// The report and the check are held by reference and read again at each recheck, so both must
// outlive the dialog.
MemoEditor::MemoEditor(const Report& report, const DesignCheck& check, const DesignCheck::FieldSource& fields,
                       const QString& text, QWidget* parent)
    : QDialog(parent), report_(report), check_(check)
{
    setObjectName(QStringLiteral("MemoEditor"));
    setWindowTitle(tr("Memo"));
    editor_ = new QPlainTextEdit;
    editor_->setObjectName(QStringLiteral("MemoText"));
    editor_->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")));
    tree_ = new DataTree;
    tree_->setObjectName(QStringLiteral("MemoDataTree"));
    tree_->setFieldSource(fields);
    tree_->rebuild(report);
    problems_ = new QListWidget;
    problems_->setObjectName(QStringLiteral("MemoProblems"));
    problems_->setMaximumHeight(90);
    auto* split = new QSplitter;
    split->addWidget(editor_);
    split->addWidget(tree_);
    split->setStretchFactor(0, 3);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addWidget(problems_);
    layout->addWidget(buttons);
    connect(tree_, &DataTree::insertRequested, this, &MemoEditor::insertText);
    connect(editor_, &QPlainTextEdit::textChanged, this, &MemoEditor::recheck);
    connect(problems_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        const int line = item->data(Qt::UserRole).toInt(), column = item->data(Qt::UserRole + 1).toInt();
        QTextCursor c(editor_->document()->findBlockByNumber(line - 1));
        c.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, column - 1);
        editor_->setTextCursor(c);
        editor_->setFocus();
    });
    resize(720, 420);
    // The text was set before textChanged was connected, so the first check is made here.
    recheck();
}

QString MemoEditor::text() const
{
    return editor_->toPlainText().replace(QLatin1Char('\n'), QLatin1String("\r\n"));
}

void MemoEditor::insertText(const QString& text)
{
    editor_->insertPlainText(text);
    editor_->setFocus();
}

void MemoEditor::recheck()
{
    problems_->clear();
    // Checks the text with the editor's own LF line ends, so the lines reported match its blocks.
    for (const DesignProblem& p : check_.checkMemoText(report_, editor_->toPlainText())) {
        // Message and source go in with one call, so a %4 inside a message is not taken for a
        // placeholder.
        auto* item = new QListWidgetItem(QStringLiteral("%1:%2  %3 in %4").arg(p.line).arg(p.column).arg(p.message, p.source),
                                         problems_);
        item->setData(Qt::UserRole, p.line);
        item->setData(Qt::UserRole + 1, p.column);
    }
    if (problems_->count() == 0)
        new QListWidgetItem(tr("no problems"), problems_);
}

} // namespace vgn::report
