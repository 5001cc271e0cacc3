// The memo editor: the memo's text, a data tree whose fields, variables and functions insert
// at the cursor, and the problems of every [expression] in the text with their line and column,
// kept current while typing.
#pragma once

#include "report/check/DesignCheck.h"

#include <QDialog>

class QListWidget;
class QPlainTextEdit;

namespace vgn::report {

class DataTree;
class Report;

class MemoEditor : public QDialog
{
    Q_OBJECT
public:
    MemoEditor(const Report& report, const DesignCheck& check, const DesignCheck::FieldSource& fields,
               const QString& text, QWidget* parent = nullptr);
    // The text with CR LF line ends, as layouts store memo texts.
    QString text() const;
    void insertText(const QString& text);
    QPlainTextEdit* editor() const { return editor_; }
    DataTree* dataTree() const { return tree_; }
    QListWidget* problems() const { return problems_; }

private:
    void recheck();

    const Report& report_;
    const DesignCheck& check_;
    QPlainTextEdit* editor_;
    DataTree* tree_;
    QListWidget* problems_;
};

} // namespace vgn::report
