// A field of a client dataset: a column of the provider's rows (data), a value the
// dataset's calculated-fields event computes (calculated), or a value looked up in
// another dataset (lookup). Values live in the dataset's record buffers; a field only
// knows where to find its value.
#pragma once

#include "server/ColumnType.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <functional>

namespace vgn::data {

class SClientDataSet;
using server::ColumnType;

enum class FieldKind { Data, Calculated, Lookup };

class Field
{
public:
    Field(SClientDataSet* dataSet, QString name, ColumnType type, int size, FieldKind kind);

    SClientDataSet* dataSet() const { return dataSet_; }
    const QString& fieldName() const { return name_; }
    ColumnType dataType() const { return type_; }
    int size() const { return size_; }
    FieldKind kind() const { return kind_; }
    bool isCalculated() const { return kind_ != FieldKind::Data; }
    int index() const { return index_; }

    QString displayLabel() const { return displayLabel_.isEmpty() ? name_ : displayLabel_; }
    void setDisplayLabel(const QString& label) { displayLabel_ = label; }
    bool isRequired() const { return required_; }
    void setRequired(bool required) { required_ = required; }
    // One of the columns that find the row when changes are sent.
    bool isKey() const { return key_; }
    void setKey(bool key) { key_ = key; }
    // Sent back to the provider when the row is posted.
    bool inUpdate() const { return inUpdate_; }
    void setInUpdate(bool inUpdate) { inUpdate_ = inUpdate; }
    bool isReadOnly() const { return readOnly_; }
    void setReadOnly(bool readOnly) { readOnly_ = readOnly; }
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    int displayWidth() const { return displayWidth_; }
    void setDisplayWidth(int width) { displayWidth_ = width; }

    // Lookup fields: the value of `lookupResultField` in the row of `lookupDataSet` whose
    // `lookupKeyFields` equal this dataset's `keyFields` (names separated by ";").
    void setLookup(SClientDataSet* lookupDataSet, const QString& keyFields, const QString& lookupKeyFields,
                   const QString& lookupResultField);
    SClientDataSet* lookupDataSet() const { return lookupDataSet_; }
    const QString& keyFields() const { return keyFields_; }
    const QString& lookupKeyFields() const { return lookupKeyFields_; }
    const QString& lookupResultField() const { return lookupResultField_; }
    void setLookupDataSet(SClientDataSet* dataSet) { lookupDataSet_ = dataSet; }

    QVariant value() const;
    bool isNull() const;
    QString asString() const;
    int asInteger() const;    // null reads as 0; throws DataError when the value is not a number
    double asFloat() const;   // null reads as 0
    bool asBoolean() const;
    QDateTime asDateTime() const;
    QByteArray asBytes() const;

    // Assignments run the validate handler (with the new value visible), store the value,
    // then run the change handler. Throws DataError outside edit or insert state, for a
    // read-only field, a value that does not convert, or a text longer than the field.
    void setValue(const QVariant& value);
    void setAsString(const QString& value);
    void setAsInteger(qint64 value);
    void setAsFloat(double value);
    void setAsDateTime(const QDateTime& value);
    void setAsBytes(const QByteArray& value);
    void clear() { setValue(QVariant()); }

    // Converts a value to this field's type; throws DataError when it cannot.
    QVariant convert(const QVariant& value) const;

    std::function<void(Field&)> onValidate;
    std::function<void(Field&)> onChange;

private:
    friend class SClientDataSet;
    SClientDataSet* dataSet_;
    QString name_;
    ColumnType type_;
    int size_;
    FieldKind kind_;
    int index_ = -1;   // position in the dataset's field list
    int slot_ = -1;    // data: column in the row; calculated/lookup: position in the calc values
    QString displayLabel_;
    bool required_ = false;
    bool key_ = false;
    bool inUpdate_ = true;
    bool readOnly_ = false;
    int tag_ = 0;
    int displayWidth_ = 0;
    SClientDataSet* lookupDataSet_ = nullptr;
    QString keyFields_;
    QString lookupKeyFields_;
    QString lookupResultField_;
};

} // namespace vgn::data
