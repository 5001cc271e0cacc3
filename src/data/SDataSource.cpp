/*
 * Relays a dataset's state and data changes to the registered links first and then to the single
 * handler. Attaching and detaching keep the dataset's list of sources in step with the pointer
 * held here.
 */
#include "data/SDataSource.h"

#include "data/SClientDataSet.h"

namespace vgn::data {

SDataSource::SDataSource(QObject* parent) : QObject(parent) {}

SDataSource::~SDataSource()
{
    if (dataSet_)
        dataSet_->detachDataSource(this);
}

void SDataSource::setDataSet(SClientDataSet* dataSet)
{
    if (dataSet_ == dataSet)
        return;
    if (dataSet_)
        dataSet_->detachDataSource(this);
    dataSet_ = dataSet;
    if (dataSet_)
        dataSet_->attachDataSource(this);
    // Sent even when the new dataset is null, so listeners learn that the old one is gone.
    notifyStateChange();
    notifyDataChange(nullptr);
}

void SDataSource::addLink(DataLink* link)
{
    if (!links_.contains(link))
        links_.append(link);
}

void SDataSource::removeLink(DataLink* link) { links_.removeAll(link); }

void SDataSource::notifyStateChange()
{
    // Looping over a copy lets a link add or remove links from its callback.
    const QList<DataLink*> links = links_;
    for (DataLink* l : links)
        l->dataSetStateChanged();
    if (onStateChange)
        onStateChange(*this);
}

void SDataSource::notifyDataChange(Field* field)
{
    const QList<DataLink*> links = links_;
    for (DataLink* l : links)
        l->recordChanged(field);
    if (onDataChange)
        onDataChange(*this, field);
}

} // namespace vgn::data
