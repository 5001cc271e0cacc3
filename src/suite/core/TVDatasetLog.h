// The master form's dataset log: the component that receives a screen's second dataset
// and keeps, for the current session, a line per change that dataset sends: the key
// values and the operation. The screen's own events stay its own (nothing is attached).
#pragma once

#include <QPointer>
#include <QStringList>

#include "data/SClientDataSet.h"

namespace vgn::suite {

class TVDatasetLog
{
public:
    data::SClientDataSet* dataSet() const { return dataSet_; }
    void setDataSet(data::SClientDataSet* dataSet) { dataSet_ = dataSet; }
    // One line for the current record of the dataset ("op: FIELD=value; ...").
    void record(const QString& operation);
    QStringList lines() const { return lines_; }

private:
    QPointer<data::SClientDataSet> dataSet_;
    QStringList lines_;
};

} // namespace vgn::suite
