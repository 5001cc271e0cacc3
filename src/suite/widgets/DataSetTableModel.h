// The table model behind the suite's data grid: one row per dataset row, one column per
// grid column (a field by name). Rows are read through the dataset's grid access, so a
// row's calculated fields are computed once, when it is first read. While a record is
// inserted, the new record shows at its place and the rows below move down by one.
#pragma once

#include "suite/core/FieldDataLink.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>

namespace vgn::suite {

class DataSetTableModel : public QAbstractTableModel, public data::DataLink
{
    Q_OBJECT
public:
    explicit DataSetTableModel(QObject* parent = nullptr);
    ~DataSetTableModel() override;

    data::SDataSource* dataSource() const { return source_; }
    void setDataSource(data::SDataSource* source);
    data::SClientDataSet* dataSet() const;

    // The field names shown, in order; empty means every field of the dataset.
    void setFieldNames(const QStringList& names);
    QStringList fieldNames() const { return fieldNames_; }
    QStringList shownFields() const;
    void setTitles(const QStringList& titles) { titles_ = titles; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // The dataset row shown at a model row (-1 for the record being inserted).
    int dataSetRow(int modelRow) const;
    // The model row of the dataset's current record (-1 when none).
    int currentRow() const;
    // Every column read-only (the grid's option); single columns are the grid's affair.
    void setReadOnly(bool on) { readOnly_ = on; }
    std::function<bool(int column)> columnReadOnly;
    // Errors of edits made in the grid; default: the dialog door.
    std::function<void(const QString&)> onError;

    void dataSetStateChanged() override;
    void recordChanged(data::Field* field) override;

signals:
    void currentRowChanged(int row);

private:
    int insertRow() const; // model row of the record being inserted, -1 when none
    QVariant storedValue(int dsRow, int column) const;

    QPointer<data::SDataSource> source_;
    QStringList fieldNames_;
    QStringList titles_;
    bool readOnly_ = false;
    int lastRows_ = 0;
    int lastColumns_ = 0;
    // Display values of rows read in browse state; the row an insert pushes down is hidden
    // from the dataset's grid access meanwhile, so it is shown from here.
    mutable QHash<int, QVariantList> cache_;
};

} // namespace vgn::suite
