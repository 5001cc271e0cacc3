// A data source over a client dataset: what data-aware controls and the screen's
// handlers listen to. It has one state-change and one data-change handler (the changed
// field, or none when the whole record changed), and any number of control links.
#pragma once

#include <QObject>
#include <functional>

namespace vgn::data {

class SClientDataSet;
class Field;

// A data-aware control's link to its data source.
class DataLink
{
public:
    virtual ~DataLink() = default;
    virtual void dataSetStateChanged() {}
    virtual void recordChanged(Field* field) { (void)field; }
};

class SDataSource : public QObject
{
    Q_OBJECT
public:
    explicit SDataSource(QObject* parent = nullptr);
    ~SDataSource() override;

    SClientDataSet* dataSet() const { return dataSet_; }
    void setDataSet(SClientDataSet* dataSet);

    std::function<void(SDataSource&)> onStateChange;
    std::function<void(SDataSource&, Field*)> onDataChange;

    void addLink(DataLink* link);
    void removeLink(DataLink* link);

    // Called by the dataset.
    void notifyStateChange();
    void notifyDataChange(Field* field);
    void dataSetDestroyed() { dataSet_ = nullptr; }

private:
    SClientDataSet* dataSet_ = nullptr;
    QList<DataLink*> links_;
};

} // namespace vgn::data
