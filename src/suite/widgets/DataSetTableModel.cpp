// The grid's table model.
#include "suite/widgets/DataSetTableModel.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "suite/core/ApplicationObject.h"

#include <stdexcept>

namespace vgn::suite {

DataSetTableModel::DataSetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

DataSetTableModel::~DataSetTableModel()
{
    if (source_)
        source_->removeLink(this);
}

// The model is registered as a link of the source, so the old source must lose the link before the
// new one gets it. Null is accepted and leaves an empty model. The cache holds rows of the
// previous dataset and goes with it. The last shape is taken after the reset, so that the next
// notification is compared with what the views have just been told.
void DataSetTableModel::setDataSource(data::SDataSource* source)
{
    beginResetModel();
    if (source_)
        source_->removeLink(this);
    source_ = source;
    if (source_)
        source_->addLink(this);
    cache_.clear();
    endResetModel();
    lastRows_ = rowCount();
    lastColumns_ = columnCount();
}

data::SClientDataSet* DataSetTableModel::dataSet() const { return source_ ? source_->dataSet() : nullptr; }

// Cached rows are lists indexed by column position, so a new choice or order of fields makes them
// meaningless and they are dropped inside the same reset.
void DataSetTableModel::setFieldNames(const QStringList& names)
{
    beginResetModel();
    fieldNames_ = names;
    cache_.clear();
    endResetModel();
    lastRows_ = rowCount();
    lastColumns_ = columnCount();
}

QStringList DataSetTableModel::shownFields() const
{
    if (!fieldNames_.isEmpty())
        return fieldNames_;
    data::SClientDataSet* ds = dataSet();
    return ds ? ds->fieldNames() : QStringList();
}

// The new record takes the place of the current one. With recNo 3 it shows at model row 2; recNo
// 0, as well as 1, gives row 0.
int DataSetTableModel::insertRow() const
{
    data::SClientDataSet* ds = dataSet();
    if (!ds || ds->state() != data::DataSetState::Insert)
        return -1;
    return std::max(ds->recNo() - 1, 0);
}

// The table is flat, so a valid parent has no rows. The record being inserted is not in
// recordCount() and is added here: 5 records show as 6 rows during an insert.
int DataSetTableModel::rowCount(const QModelIndex& parent) const
{
    data::SClientDataSet* ds = dataSet();
    if (parent.isValid() || !ds || !ds->isActive())
        return 0;
    return ds->recordCount() + (insertRow() >= 0 ? 1 : 0);
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shownFields().size());
}

// Undoes the shift an insert causes. With the new record at model row 2, rows 0 and 1 map to
// themselves, row 2 gives -1, and row 3 gives dataset row 2. Outside an insert the two numberings
// are the same.
int DataSetTableModel::dataSetRow(int modelRow) const
{
    const int ins = insertRow();
    if (ins < 0 || modelRow < ins)
        return modelRow;
    return modelRow == ins ? -1 : modelRow - 1;
}

int DataSetTableModel::currentRow() const
{
    data::SClientDataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return -1;
    const int ins = insertRow();
    if (ins >= 0)
        return ins;
    // recNo() counts from 1 and model rows from 0, so a recNo of 0 comes out as -1, no current
    // row.
    return ds->recNo() - 1;
}

// Takes a dataset row, not a model row, and expects it to be 0 or more; data() handles the -1 of
// an inserted record itself.
QVariant DataSetTableModel::storedValue(int dsRow, int column) const
{
    data::SClientDataSet* ds = dataSet();
    const QString name = shownFields().value(column);
    const data::Field* f = ds ? ds->findField(name) : nullptr;
    if (!f)
        return QVariant();
    const int ins = insertRow();
    // With the insert at row 2, the record pushed down to model row 3 is dataset row 2, equal to
    // ins, and is answered from the cache. If it was not read before the insert began, its cells
    // are blank.
    if (ins >= 0 && dsRow == ins) {
        const auto it = cache_.constFind(dsRow);
        return it == cache_.constEnd() ? QVariant() : it->value(column);
    }
    const QVariant v = ds->rowValue(dsRow, *f);
    // Nothing is cached during an insert, so the cache keeps the rows as they were numbered and
    // read before it. A new entry is widened to all columns at once, since views may ask for
    // columns in any order; those not yet read stay invalid.
    if (ins < 0) {
        QVariantList& row = cache_[dsRow];
        if (row.size() <= column)
            row.resize(columnCount());
        row[column] = v;
    }
    return v;
}

// The display role gets formatted text and the edit role the raw value, so an editor starts from
// the untrimmed string or the real date. Binary values are the exception: they show a fixed mark
// and give an editor nothing.
QVariant DataSetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    data::SClientDataSet* ds = dataSet();
    if (!ds)
        return QVariant();
    const int dsRow = dataSetRow(index.row());
    QVariant v;
    // The record being inserted has no dataset row yet, so its cells come from the fields' current
    // values.
    if (dsRow < 0) {
        const data::Field* f = ds->findField(shownFields().value(index.column()));
        v = f ? f->value() : QVariant();
    } else {
        v = storedValue(dsRow, index.column());
    }
    if (v.typeId() == QMetaType::QByteArray)
        return role == Qt::DisplayRole ? QVariant(QStringLiteral("(BLOB)")) : QVariant();
    if (v.typeId() == QMetaType::QDateTime && role == Qt::DisplayRole)
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::QString)
        return v.toString().trimmed();
    // Codes and amounts kept as doubles (an employee's identification) show all their
    // digits, not the view's six-digit exponent form.
    if (role == Qt::DisplayRole && v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v;
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Vertical)
        return QVariant();
    // A title set for the column wins. An empty or absent one falls back to the field's display
    // label, and an unknown field shows its bare name.
    if (section < titles_.size() && !titles_.at(section).isEmpty())
        return titles_.at(section);
    data::SClientDataSet* ds = dataSet();
    const QString name = shownFields().value(section);
    const data::Field* f = ds ? ds->findField(name) : nullptr;
    return f ? f->displayLabel() : name;
}

Qt::ItemFlags DataSetTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    data::SClientDataSet* ds = dataSet();
    const data::Field* field = ds ? ds->findField(shownFields().value(index.column())) : nullptr;
    if (!readOnly_ && field && !field->isReadOnly() && !field->isCalculated() &&
        !(columnReadOnly && columnReadOnly(index.column())))
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    // Read-only columns (the grid's option, a column's own flag, a read-only or calculated
    // field) refuse every write, not only the editors the view declines to open.
    if (!(flags(index) & Qt::ItemIsEditable))
        return false;
    data::SClientDataSet* ds = dataSet();
    if (!ds)
        return false;
    try {
        data::Field& f = ds->fieldByName(shownFields().value(index.column()));
        const int dsRow = dataSetRow(index.row());
        // Field values are written to the current record, so the dataset is first moved to the
        // edited row and put in edit state. The record is moved only if needed. An inserted record
        // (dsRow -1) is already current and takes the value directly.
        if (dsRow >= 0 && !ds->isEditing()) {
            if (ds->recNo() != dsRow + 1)
                ds->setRecNo(dsRow + 1);
            ds->edit();
        }
        // An emptied text cell stores null and not an empty string, whatever the type of the
        // field.
        const bool blank = value.typeId() == QMetaType::QString && value.toString().isEmpty();
        f.setValue(blank ? QVariant() : value);
        return true;
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        if (onError)
            onError(text);
        else
            ApplicationObject::instance().showException(text);
        return false;
    }
}

void DataSetTableModel::dataSetStateChanged()
{
    data::SClientDataSet* ds = dataSet();
    // The cache is kept when the state becomes Insert, because storedValue() then needs the row
    // that the new record pushes down. Back in browse state the row numbers may have changed, so
    // it is emptied.
    if (!ds || ds->state() == data::DataSetState::Browse || !ds->isActive())
        cache_.clear();
    const int rows = rowCount();
    const int cols = columnCount();
    if (rows == lastRows_ && cols == lastColumns_ && rows > 0 && cols > 0) {
        // Same shape (an edit begins, a post or a cancel of an edit): a reset would close
        // the editor the person is typing in and move the view's current cell.
        emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
    } else {
        beginResetModel();
        endResetModel();
    }
    lastRows_ = rowCount();
    lastColumns_ = columnCount();
    emit currentRowChanged(currentRow());
}

// A null field stands for a change wider than one field: every cell is announced as changed. With
// a field given and the shape unchanged, just the current row is, across all its columns. A
// changed row or column count forces a reset in both cases, since dataChanged cannot tell a view
// about new or lost rows.
void DataSetTableModel::recordChanged(data::Field* field)
{
    data::SClientDataSet* ds = dataSet();
    const int rows = rowCount();
    const int cols = columnCount();
    if (field == nullptr && ds && ds->state() == data::DataSetState::Browse)
        cache_.clear();
    if (rows != lastRows_ || cols != lastColumns_ || field == nullptr) {
        if (rows != lastRows_ || cols != lastColumns_) {
            beginResetModel();
            endResetModel();
        } else if (rows > 0 && cols > 0) {
            emit dataChanged(index(0, 0), index(rows - 1, cols - 1));
        }
    } else {
        const int r = currentRow();
        if (r >= 0 && cols > 0)
            emit dataChanged(index(r, 0), index(r, cols - 1));
    }
    lastRows_ = rows;
    lastColumns_ = cols;
    emit currentRowChanged(currentRow());
}

} // namespace vgn::suite
