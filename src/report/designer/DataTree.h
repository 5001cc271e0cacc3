// The data tree: the report's datasets with their fields, its variables by category and the
// registered functions by category with their declaration and description. Fields and
// variables drag onto a band as memos; a double click (or Enter) asks for the item's text to be
// inserted. It draws its entries itself, as the style draws an item view's rows: a tree widget
// with its header and item model costs more to build than the rest of the designer's side panes.
#pragma once

#include "report/check/DesignCheck.h"
#include "report/designer/AccessibleRows.h"

#include <QAbstractScrollArea>
#include <QStaticText>
#include <memory>
#include <vector>

class QMimeData;

namespace vgn::report {

class Report;

class DataTree : public QAbstractScrollArea, public AccessibleRows
{
    Q_OBJECT
public:
    // One entry of the tree: a section, a dataset or category, or what they hold.
    class Entry
    {
    public:
        const QString& text() const { return text_; }
        // What the entry stands for ("Datasets", a dataset's name, a field's name...).
        const QString& key() const { return key_; }
        // What a memo takes for it ("[Dataset."Field"]", "[Variable]", "[Function()]"); empty
        // for an entry that only groups others.
        const QString& insertText() const { return insertText_; }
        const QString& toolTip() const { return toolTip_; }
        const QString& statusTip() const { return statusTip_; }
        bool isGrey() const { return grey_; }
        bool isExpanded() const { return expanded_; }
        const Entry* parent() const { return parent_; }
        const std::vector<std::unique_ptr<Entry>>& children() const { return children_; }

    private:
        friend class DataTree;
        QString text_, key_, insertText_, toolTip_, statusTip_;
        bool grey_ = false;
        bool drags_ = false; // fields and variables drop onto a band as memos
        bool expanded_ = false;
        Entry* parent_ = nullptr;
        int depth_ = 0;
        std::vector<std::unique_ptr<Entry>> children_;
        QStaticText shown_; // the text as last laid out, cut to the width it had
        int shownWidth_ = -1;
    };

    explicit DataTree(QWidget* parent = nullptr);
    ~DataTree() override;

    void setFieldSource(DesignCheck::FieldSource source) { fieldSource_ = std::move(source); }
    void rebuild(const Report& report);
    // The entry of a dataset field, variable or function by its shown name under a top section
    // ("Datasets", "Variables", "Functions"); nullptr when absent.
    const Entry* find(const QString& section, const QString& parent, const QString& name) const;
    const std::vector<std::unique_ptr<Entry>>& sections() const { return sections_; }

    const Entry* currentEntry() const { return current_; }
    void setCurrentEntry(const Entry* entry);
    void setExpanded(const Entry* entry, bool expanded);
    // Opens the entry's parents and scrolls until its row is in view.
    void scrollTo(const Entry* entry);
    // The entry's row in the viewport's coordinates; empty while it is inside a closed parent.
    QRect visualRect(const Entry* entry) const;
    const Entry* entryAt(const QPoint& viewportPos) const;
    // What a drag of the entry carries; nullptr for an entry that does not drag.
    QMimeData* mimeData(const Entry* entry) const;

    QSize sizeHint() const override;

    // For assistive tools: a tree of the rows shown, each read as its text.
    QAccessible::Role accessibleRole() const override { return QAccessible::Tree; }
    QAccessible::Role accessibleRowRole() const override { return QAccessible::TreeItem; }
    int accessibleRowCount() const override { return int(rows_.size()); }
    QString accessibleRowText(int row, QAccessible::Text text) const override;
    QRect accessibleRowRect(int row) const override;
    QAccessible::State accessibleRowState(int row) const override;
    int accessibleRowAt(const QPoint& viewportPos) const override;
    QWidget* accessibleRowsViewport() const override { return viewport(); }

signals:
    // A field, variable or function chosen by double click or Enter: the text a memo takes for it.
    void insertRequested(const QString& text);

protected:
    bool viewportEvent(QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    Entry* add(Entry* parent, const QString& text, const QString& key);
    void relayoutRows();
    void updateScrollBars();
    int rowHeight() const;
    int indentation() const;
    int rowOf(const Entry* entry) const;
    QRect branchRect(const Entry* entry, int row) const;
    void activate(const Entry* entry);
    void forgetShownTexts();

    DesignCheck::FieldSource fieldSource_;
    std::vector<std::unique_ptr<Entry>> sections_;
    std::vector<Entry*> rows_; // the entries shown, top to bottom
    const Entry* current_ = nullptr;
    const Entry* statusShown_ = nullptr;
    QPoint pressAt_;
    const Entry* pressed_ = nullptr;
    int rowHeight_ = 0;
    QString typed_; // what was typed to find an entry by its text, while the keys come quickly
    qint64 typedAt_ = 0;
};

} // namespace vgn::report
