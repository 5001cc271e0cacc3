// The report engine's dataset interface over a client dataset: the engine walks the dataset's
// rows (first, next, end) and reads fields by name, nothing more. The dataset stays owned by
// its data module; the adapter brings it back to the row it stood on when asked to.
#pragma once

#include "report/model/ReportDataSet.h"

namespace vgn::data {
class SClientDataSet;
}

namespace vgn::suite {

class ClientDataSetReportAdapter : public report::ReportDataSet
{
public:
    // `name` is the report dataset's component name (frxDBDtsGnPplad), `userName` what
    // layouts call it (QryGnPplad). The dataset must outlive the adapter.
    ClientDataSetReportAdapter(data::SClientDataSet& dataSet, const QString& name, const QString& userName);

    data::SClientDataSet& dataSet() const { return dataSet_; }

    QStringList fieldNames() const override;
    bool hasField(const QString& field) const override;
    // Opens a closed dataset, then goes to its first row.
    void first() override;
    void next() override;
    bool eof() const override;
    // Throws std::runtime_error naming the dataset for an unknown field.
    QVariant value(const QString& field) const override;
    int recordCount() const override;

    // Remembers the current row, and goes back to it (a report run moves the dataset).
    void savePosition();
    void restorePosition();

private:
    data::SClientDataSet& dataSet_;
    int savedRecNo_ = 0;
};

} // namespace vgn::suite
