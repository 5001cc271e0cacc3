// The suite's data grid. Moving the grid's current row moves the dataset (a move the
// dataset refuses, a post that fails, is shown through the dialog door and the grid goes
// back to the dataset's row).
#include "suite/widgets/TVelmorDBgrid.h"

#include "data/SClientDataSet.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/UserAction.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <stdexcept>

namespace vgn::suite {
namespace {

// The value a pick-list item stores in `field`: a string field shorter than the item takes
// its first characters ("Si" stores "S" in a one-character flag), as the flags expect.
QString pickValue(const QString& item, const data::Field* field)
{
    // A null field, a type other than text, a size of 0 or an item that already fits leaves the
    // item whole.
    if (field && field->size() > 0 &&
        (field->dataType() == data::ColumnType::String || field->dataType() == data::ColumnType::FixedChar) &&
        item.size() > field->size())
        return item.left(field->size());
    return item;
}

class GridDelegate : public QStyledItemDelegate
{
public:
    explicit GridDelegate(TVelmorDBgrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the option from the model first, so the brush and palette set after
        // it are the ones that are painted.
        QStyledItemDelegate::initStyleOption(option, index);
        option->backgroundBrush = grid_->cellColor(index.row(), index.column());
        if (option->state & QStyle::State_Selected) {
            option->palette.setColor(QPalette::Highlight, grid_->focusColor());
            option->palette.setColor(QPalette::HighlightedText, Qt::white);
        }
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QList<TColumn>& cols = grid_->columns();
        if (index.column() < cols.size()) {
            const TColumn& c = cols.at(index.column());
            // The pick list is tested before the ellipsis flag, so a column that has both is
            // edited with the list.
            if (!c.PickList.isEmpty()) {
                auto* box = new QComboBox(parent);
                box->addItems(c.PickList);
                box->setEditable(false);
                return box;
            }
            if (c.ButtonEllipsis) {
                auto* button = new QToolButton(parent);
                button->setText(QStringLiteral("..."));
                // The column number is copied because the index is only a reference that is gone
                // by the time the button is clicked.
                const int col = index.column();
                QObject::connect(button, &QToolButton::clicked, grid_, [g = grid_, col] { emit g->editButtonClick(col); });
                return button;
            }
        }
        // Columns without a list or button, and columns beyond the configured list, get the
        // standard editor for the value's type.
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        // Typing stops at a string field's size, as in the record view's edits.
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            const data::Field* f = fieldAt(index);
            if (f && f->size() > 0 &&
                (f->dataType() == data::ColumnType::String || f->dataType() == data::ColumnType::FixedChar))
                line->setMaxLength(f->size());
        }
        return editor;
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        // The stored value may be the shortened form of an item, so an exact match is tried first
        // and a match on pickValue second. With a field of size 1 holding "S", findText fails, but
        // "Si" is cut to "S" and its position is selected. The loop stops at the first match
        // because at is then no longer negative.
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            const QString value = index.data(Qt::EditRole).toString().trimmed();
            int at = box->findText(value);
            const data::Field* f = fieldAt(index);
            for (int i = 0; at < 0 && !value.isEmpty() && i < box->count(); ++i) {
                if (pickValue(box->itemText(i), f).compare(value, Qt::CaseInsensitive) == 0)
                    at = i;
            }
            // When nothing matches, at is still -1 and the box shows no selection; setModelData
            // then writes nothing, so closing the editor keeps the stored value.
            box->setCurrentIndex(at);
            return;
        }
        if (qobject_cast<QToolButton*>(editor))
            return;
        QStyledItemDelegate::setEditorData(editor, index);
    }

    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* box = qobject_cast<QComboBox*>(editor)) {
            if (box->currentIndex() >= 0)
                model->setData(index, pickValue(box->currentText(), fieldAt(index)), Qt::EditRole);
            return;
        }
        // The ellipsis button holds no value, so nothing is written when it closes; changes come
        // from whoever handles editButtonClick.
        if (qobject_cast<QToolButton*>(editor))
            return;
        QStyledItemDelegate::setModelData(editor, model, index);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        if (qobject_cast<QToolButton*>(editor)) {
            // The button is a square as wide as the row is high, flush with the cell's right edge.
            // QRect::right() is left + width - 1, hence the + 1: a cell at x 100, 80 wide and 20
            // high has right 179, so the button starts at 160.
            const int w = option.rect.height();
            editor->setGeometry(option.rect.right() - w + 1, option.rect.top(), w, option.rect.height());
            return;
        }
        editor->setGeometry(option.rect);
    }

private:
    const data::Field* fieldAt(const QModelIndex& index) const
    {
        // The column is looked up in the shown fields, not in columns(), so it also works when no
        // columns are configured. The result is null without a dataset, and callers must check it.
        const data::SClientDataSet* ds = grid_->tableModel()->dataSet();
        return ds ? ds->findField(grid_->tableModel()->shownFields().value(index.column())) : nullptr;
    }

    TVelmorDBgrid* grid_;
};

} // namespace

TVelmorDBgrid::TVelmorDBgrid(QWidget* parent, const QString& name) : QTableView(parent), model_(new DataSetTableModel(this))
{
    setObjectName(name);
    setModel(model_);
    setItemDelegate(new GridDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                    QAbstractItemView::AnyKeyPressed);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setFixedWidth(14);
    // The model asks this for each column's own flag. With no configured columns the bounds check
    // makes the answer false, leaving only the grid-wide flag set by setGridReadOnly.
    model_->columnReadOnly = [this](int col) {
        return col < columns_.size() && (columns_.at(col).ReadOnly);
    };
    connect(model_, &DataSetTableModel::currentRowChanged, this, &TVelmorDBgrid::followDataSet);
    // This is connected after setModel, so the view's own reset handler runs first. That reset
    // drops the current cell, and followDataSet then puts it back on the dataset's row.
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        applyColumns();
        followDataSet(model_->currentRow());
    });
    updateStyle();
}

void TVelmorDBgrid::setDataSource(data::SDataSource* source)
{
    model_->setDataSource(source);
    applyColumns();
}

// The returned reference points into columns_, so adding another column can invalidate it; finish
// with one column before adding the next. applyColumns has already run when the caller receives
// it, so a Title or Width set through the reference needs another applyColumns call.
TColumn& TVelmorDBgrid::addColumn(const QString& fieldName)
{
    TColumn c;
    c.FieldName = fieldName;
    columns_.append(c);
    applyColumns();
    return columns_.last();
}

void TVelmorDBgrid::applyColumns()
{
    QStringList names;
    QStringList titles;
    for (const TColumn& c : columns_) {
        names << c.FieldName;
        titles << c.Title;
    }
    // Titles go to the model before the widths are computed, because titleWidth reads them back
    // through headerData.
    model_->setTitles(titles);
    // A model reset calls applyColumns again, so the names are passed on only when they differ;
    // this keeps a reset caused by setFieldNames from looping.
    if (names != model_->fieldNames())
        model_->setFieldNames(names);
    for (int i = 0; i < model_->columnCount(); ++i) {
        // The model can show more columns than are configured, for instance all fields when the
        // list is empty; those count as -1. A given width of 40 under a title that needs 62
        // becomes 62. With -1 the column is only ever widened, so a width the user has dragged
        // wider stays.
        const int given = i < columns_.size() ? columns_.at(i).Width : -1;
        const int title = titleWidth(i);
        if (given >= 0)
            setColumnWidth(i, std::max(given, title));
        else if (columnWidth(i) < title)
            setColumnWidth(i, title);
    }
    viewport()->update();
}

int TVelmorDBgrid::titleWidth(int column) const
{
    // Measured in bold: the header styles draw their titles bold.
    QFont font = horizontalHeader()->font();
    font.setBold(true);
    const QString title = model_->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return QFontMetrics(font).horizontalAdvance(title) + 12; // the header's margins on both sides
}

void TVelmorDBgrid::setGridReadOnly(bool on)
{
    readOnly_ = on;
    model_->setReadOnly(on);
}

void TVelmorDBgrid::setRowColors(const QColor& first, const QColor& second)
{
    color1_ = first;
    color2_ = second;
    viewport()->update();
}

void TVelmorDBgrid::setFocusColor(const QColor& color)
{
    focusColor_ = color;
    updateStyle();
}

// A valid column colour wins over the row colours; otherwise row 0 gets the first colour, row 1
// the second, and so on.
QColor TVelmorDBgrid::cellColor(int row, int column) const
{
    if (column >= 0 && column < columns_.size() && columns_.at(column).Color.isValid())
        return columns_.at(column).Color;
    return row % 2 == 0 ? color1_ : color2_;
}

void TVelmorDBgrid::updateStyle()
{
    QPalette p = palette();
    p.setColor(QPalette::Highlight, focusColor_);
    setPalette(p);
}

// Moves the grid to the dataset's row while keeping the current column. following_ is set during
// the move so that currentChanged does not send it back to the dataset as a user's move. A row
// outside the model, such as -1, leaves the current cell where it is.
void TVelmorDBgrid::followDataSet(int row)
{
    if (following_)
        return;
    following_ = true;
    if (row >= 0 && row < model_->rowCount()) {
        const int col = currentIndex().isValid() ? currentIndex().column() : 0;
        setCurrentIndex(model_->index(row, std::max(col, 0)));
    }
    following_ = false;
}

// Turns a user's move in the grid into a move of the dataset. Moves made by followDataSet are
// ignored here, and so are moves to the row the dataset is already on, which would otherwise post
// a pending edit when only the column changes.
void TVelmorDBgrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (following_ || !current.isValid())
        return;
    data::SClientDataSet* ds = model_->dataSet();
    if (!ds || !ds->isActive())
        return;
    // dataSetRow counts from 0 and recNo from 1, so dataset row 4 is record 5; a negative result
    // means the grid row has no record behind it.
    const int dsRow = model_->dataSetRow(current.row());
    if (dsRow < 0 || ds->recNo() == dsRow + 1 || current.row() == model_->currentRow())
        return;
    const bool moved = runUserAction([&] {
        // The pending edit is posted before leaving the record. If post throws, setRecNo is not
        // reached and the dataset stays on the record being edited.
        if (ds->isEditing())
            ds->post();
        // The row is mapped again instead of reusing dsRow, because the post may have changed
        // which dataset row a grid row stands for.
        ds->setRecNo(model_->dataSetRow(current.row()) + 1);
    });
    // The view has already moved its current cell, so after a refused move it must be brought back
    // to the dataset's row.
    if (!moved)
        followDataSet(model_->currentRow());
}

} // namespace vgn::suite
