// Values come from the client dataset's current record buffer, so calculated and lookup fields
// read what the dataset computed when the row was made current.
#include "suite/core/ClientDataSetReportAdapter.h"

#include "data/SClientDataSet.h"

#include <stdexcept>

namespace vgn::suite {

ClientDataSetReportAdapter::ClientDataSetReportAdapter(data::SClientDataSet& dataSet, const QString& name,
                                                       const QString& userName)
    : ReportDataSet(name, userName), dataSet_(dataSet)
{
}

QStringList ClientDataSetReportAdapter::fieldNames() const
{
    return dataSet_.fieldNames();
}

bool ClientDataSetReportAdapter::hasField(const QString& field) const
{
    return dataSet_.findField(field) != nullptr;
}

void ClientDataSetReportAdapter::first()
{
    // A dataset that is already open is only rewound, not opened again.
    if (!dataSet_.isActive())
        dataSet_.open();
    dataSet_.first();
}

void ClientDataSetReportAdapter::next()
{
    dataSet_.next();
}

bool ClientDataSetReportAdapter::eof() const
{
    // A closed or empty dataset counts as ended, so a loop over the rows stops before its first
    // pass.
    return !dataSet_.isActive() || dataSet_.isEmpty() || dataSet_.eof();
}

QVariant ClientDataSetReportAdapter::value(const QString& field) const
{
    const data::Field* f = dataSet_.findField(field);
    // The field is looked up before the row check, so an unknown name throws even when there is no
    // row to read.
    if (!f)
        throw std::runtime_error(
            QStringLiteral("The dataset %1 has no field %2").arg(userName(), field).toStdString());
    if (!dataSet_.isActive() || dataSet_.isEmpty())
        return QVariant();
    return dataSet_.fieldValue(*f);
}

int ClientDataSetReportAdapter::recordCount() const
{
    // -1 tells a closed dataset from an open one with 0 rows.
    return dataSet_.isActive() ? dataSet_.recordCount() : -1;
}

void ClientDataSetReportAdapter::savePosition()
{
    // 0 means nothing was saved, and restorePosition then does nothing.
    savedRecNo_ = dataSet_.isActive() ? dataSet_.recNo() : 0;
}

void ClientDataSetReportAdapter::restorePosition()
{
    // The position is a row number, not a record's identity. With 8 saved and only 5 rows left,
    // the dataset stays where it is; if rows were reordered, the same number may be another
    // record.
    if (dataSet_.isActive() && savedRecNo_ > 0 && savedRecNo_ <= dataSet_.recordCount())
        dataSet_.setRecNo(savedRecNo_);
}

} // namespace vgn::suite
