// The suite's data grid: columns by field name with titles, widths, pick lists, an
// ellipsis button and their own read-only flag and colour; the grid's read-only option,
// two alternating row colours and a focus colour. The current row follows the dataset's.
#pragma once

#include "suite/widgets/DataSetTableModel.h"

#include <QColor>
#include <QTableView>

namespace vgn::suite {

struct TColumn
{
    QString FieldName;
    QString Title;        // empty: the field's display label
    int Width = -1;       // pixels; -1: the grid's default
    QStringList PickList; // non-empty: the cell is edited with a list of these values
    bool ButtonEllipsis = false; // the cell offers a "..." button (editButtonClick)
    bool ReadOnly = false;
    QColor Color;         // invalid: the grid's colours
};

class TVelmorDBgrid : public QTableView
{
    Q_OBJECT
public:
    explicit TVelmorDBgrid(QWidget* parent = nullptr, const QString& name = QString());

    data::SDataSource* dataSource() const { return model_->dataSource(); }
    void setDataSource(data::SDataSource* source);
    DataSetTableModel* tableModel() const { return model_; }

    // --- Columns (empty: every field of the dataset) --------------------------------
    QList<TColumn>& columns() { return columns_; }
    const QList<TColumn>& columns() const { return columns_; }
    TColumn& addColumn(const QString& fieldName);
    TColumn& column(int index) { return columns_[index]; }
    int columnCount() const { return static_cast<int>(model_->shownFields().size()); }
    // Applies the column list after changing it (titles, widths, delegates). No column is
    // narrower than its title: a given width that would cut the title is widened.
    void applyColumns();
    // The width a column needs to show its whole title (pixels).
    int titleWidth(int column) const;

    // --- Options -------------------------------------------------------------------
    bool isGridReadOnly() const { return readOnly_; }
    void setGridReadOnly(bool on);
    QColor color1() const { return color1_; }
    QColor color2() const { return color2_; }
    void setRowColors(const QColor& first, const QColor& second);
    QColor focusColor() const { return focusColor_; }
    void setFocusColor(const QColor& color);

    // The colour of a cell as painted (column colour, else the alternating colours).
    QColor cellColor(int row, int column) const;

signals:
    // The ellipsis button of `column` was pressed on the current row.
    void editButtonClick(int column);

protected:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void followDataSet(int row);
    void updateStyle();

    DataSetTableModel* model_;
    QList<TColumn> columns_;
    bool readOnly_ = false;
    QColor color1_ = QColor(Qt::white);
    QColor color2_ = QColor(240, 240, 240);
    QColor focusColor_ = QColor(0, 120, 215);
    bool following_ = false;
};

} // namespace vgn::suite
