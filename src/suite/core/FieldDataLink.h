// A data-aware control's link to one field of a data source: it finds the field at the
// moment of use (the dataset may be reopened with other fields) and tells its control
// when the record or the state changed, so the control repaints from the field.
#pragma once

#include "data/SDataSource.h"

#include <QPointer>
#include <QString>
#include <functional>

namespace vgn::data {
class Field;
class SClientDataSet;
} // namespace vgn::data

namespace vgn::suite {

class FieldDataLink : public data::DataLink
{
public:
    explicit FieldDataLink(std::function<void()> refresh) : refresh_(std::move(refresh)) {}
    ~FieldDataLink() override;
    FieldDataLink(const FieldDataLink&) = delete;
    FieldDataLink& operator=(const FieldDataLink&) = delete;

    data::SDataSource* dataSource() const { return source_; }
    void setDataSource(data::SDataSource* source);
    QString fieldName() const { return fieldName_; }
    void setFieldName(const QString& name);

    data::SClientDataSet* dataSet() const;
    // The field while the dataset is active and has it; null otherwise.
    data::Field* field() const;
    bool isEditing() const;
    // Readies the record for a change by the person: true when the dataset is in edit or
    // insert state afterwards. In browse state, `autoEdit` puts the dataset in edit state;
    // without it the change is refused (false). Dataset errors propagate.
    bool beginChange(bool autoEdit);

    void dataSetStateChanged() override { refresh_(); }
    void recordChanged(data::Field* field) override;

private:
    std::function<void()> refresh_;
    QPointer<data::SDataSource> source_;
    QString fieldName_;
};

} // namespace vgn::suite
