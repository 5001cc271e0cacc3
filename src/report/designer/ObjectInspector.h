// The object inspector: every modelled property of the selected object, edited in place and
// applied at once as an undoable step; with several objects selected an edit goes to all of
// them. Attributes the table does not model are listed after, read-only, as stored.
//
// It is a property grid that draws itself: a header, one row per property with its label and
// value, a column divider to drag. Nothing but the rows' texts is made until it is needed: the
// editor of a value is made when an edit starts and dropped when it ends.
#pragma once

#include "report/designer/AccessibleRows.h"
#include "report/designer/PropertyTable.h"

#include <QAbstractScrollArea>
#include <QStaticText>
#include <functional>
#include <memory>

class QKeyEvent;
class QStyleOptionViewItem;

namespace vgn::report {

class DesignDocument;

class ObjectInspector : public QAbstractScrollArea, public AccessibleRows
{
    Q_OBJECT
public:
    explicit ObjectInspector(DesignDocument& document, QWidget* parent = nullptr);
    ~ObjectInspector() override;

    // Rebuilds the rows from the selection (or the page shown when nothing is selected).
    void refresh();
    // Refreshes once control returns to the event loop: edits arrive from the grid's own editors.
    void scheduleRefresh();
    // Does a scheduled refresh now (before the window is first laid out, so it is laid out once).
    void flushRefresh();
    void setFallbackObject(ReportComponent* c) { fallback_ = c; }

    int rowCount() const { return int(rows_.size()); }
    // The row of a property id ("Left", "Font.Size"), or of a raw attribute; -1 when absent.
    int rowOf(const QString& id) const;
    // Column 0 is the label, column 1 the value as the grid holds it (before it is cut to fit).
    QString text(int row, int column) const;
    // What the pointer over a cell shows: the whole text of a cut one, the note on a kept attribute.
    QString cellToolTip(int row, int column) const;
    // A value that opens an editor: a modelled property with a writer, or the name.
    bool isEditable(int row) const;
    bool isReadOnlyRow(int row) const { return !isEditable(row); }
    // An attribute no row models, kept and shown as read from the file.
    bool isKeptRow(int row) const { return row >= rawStart_ && row < rowCount(); }

    int currentRow() const { return current_; }
    // Makes a row the current one and scrolls it into view; -1 for none.
    void setCurrentRow(int row);
    // Opens the editor on a row's value, as F2 does; false for a row that is not editable.
    bool editRow(int row);
    // The editor open on a value (a line edit, or a combo box for choices), or null.
    QWidget* editor() const { return editor_; }
    int editedRow() const { return editor_ ? editedRow_ : -1; }

    // Where things are, in viewport coordinates: a row's cell, and the column divider.
    QRect cellRect(int row, int column) const;
    // The row at a height in the viewport, or -1.
    int rowAt(int y) const;
    // The divider, from the leading edge (the left one, or the right one right to left).
    int dividerPosition() const;
    void setDividerPosition(int x);
    int rowHeight() const { return rowHeight_; }
    // The header above the rows (drawn as the style draws header sections).
    QWidget* header() const;

    std::function<void(const QString&)> onError;

    QAccessible::Role accessibleRole() const override { return QAccessible::List; }
    QAccessible::Role accessibleRowRole() const override { return QAccessible::ListItem; }
    int accessibleRowCount() const override { return rowCount(); }
    QString accessibleRowText(int row, QAccessible::Text text) const override;
    QRect accessibleRowRect(int row) const override;
    QAccessible::State accessibleRowState(int row) const override;
    int accessibleRowAt(const QPoint& viewportPos) const override { return rowAt(viewportPos.y()); }
    QWidget* accessibleRowsViewport() const override { return viewport(); }
    QWidget* accessibleOverRows() const override { return editor(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    class Header;
    friend class Header;

    // A text as drawn in a cell: cut to the width it was last drawn at, and laid out once.
    struct ShownText
    {
        int width = -1;
        bool cut = false;
        QStaticText laidOut;
    };
    struct Row
    {
        QString id;
        QString label;
        QString value; // as edited: line breaks as "\n"; a kept attribute cut at 200 characters
        bool kept = false;
        bool editable = false;
        ShownText shown[2];
    };

    void apply(int row, const QString& value);
    ReportComponent* shown() const;
    // Row and header heights from the font and the style.
    void measure();
    // Columns and the divider are found from the leading edge: a viewport x turned into that.
    int leadingX(int x) const;
    int columnAt(int x) const;
    bool nearDivider(int x) const;
    void ensureVisible(int row);
    void updateScrollBar();
    void layoutHeader();
    void updateEditorGeometry();
    // Ends the edit: the value applies when kept, and is dropped otherwise.
    void finishEdit(bool keep);
    // A key that starts an edit is the first one the editor takes.
    void startEdit(int row, const QKeyEvent* typed = nullptr);
    // The text in an editor (the open one by default), and a value put in the open one.
    QString editorValue(const QWidget* editor = nullptr) const;
    void setEditorValue(const QString& value);
    int pageRows() const;
    QString cellText(int row, int column) const;
    void paintHeader(QPainter& p, const QRect& rect);
    void initCellOption(QStyleOptionViewItem& option, int row, const QRect& rect) const;
    const QStaticText& laidOut(const Row& row, int column, int width) const;
    void dropLaidOutTexts();

    DesignDocument& doc_;
    ReportComponent* fallback_ = nullptr;
    ReportComponent* rowsOf_ = nullptr; // the object the rows show
    std::vector<PropertyRow> properties_;
    mutable std::vector<Row> rows_;
    int rawStart_ = 0;
    int current_ = -1;
    int rowHeight_ = 0;
    int headerHeight_ = 0;
    double dividerShare_ = 0.45; // of the width, kept as the grid is resized
    bool draggingDivider_ = false;
    bool refreshPending_ = false;
    Header* header_ = nullptr;
    QWidget* editor_ = nullptr;
    int editedRow_ = -1;
    QString editedValue_;
};

} // namespace vgn::report
