// The field link of the data-aware controls.
#include "suite/core/FieldDataLink.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"

namespace vgn::suite {

FieldDataLink::~FieldDataLink()
{
    // The QPointer turns null if the source was destroyed first, so no call is made on a dead
    // source.
    if (source_)
        source_->removeLink(this);
}

void FieldDataLink::setDataSource(data::SDataSource* source)
{
    if (source_ == source)
        return;
    // The link leaves the old source before joining the new one, or the old one would go on
    // notifying this control.
    if (source_)
        source_->removeLink(this);
    source_ = source;
    if (source_)
        source_->addLink(this);
    refresh_();
}

void FieldDataLink::setFieldName(const QString& name)
{
    fieldName_ = name;
    refresh_();
}

data::SClientDataSet* FieldDataLink::dataSet() const { return source_ ? source_->dataSet() : nullptr; }

data::Field* FieldDataLink::field() const
{
    data::SClientDataSet* ds = dataSet();
    if (!ds || !ds->isActive() || fieldName_.isEmpty())
        return nullptr;
    return ds->findField(fieldName_);
}

bool FieldDataLink::isEditing() const
{
    data::SClientDataSet* ds = dataSet();
    return ds && ds->isEditing();
}

bool FieldDataLink::beginChange(bool autoEdit)
{
    data::SClientDataSet* ds = dataSet();
    // Without a usable field the dataset is not put in edit state, even with autoEdit.
    if (!ds || !ds->isActive() || !field())
        return false;
    if (ds->isEditing())
        return true;
    if (!autoEdit)
        return false;
    ds->edit();
    // The state is asked again, so true is returned only if edit() really took effect.
    return ds->isEditing();
}

void FieldDataLink::recordChanged(data::Field* changed)
{
    // A null field stands for the whole record; a change to another field causes no repaint.
    if (!changed || changed == field())
        refresh_();
}

} // namespace vgn::suite
