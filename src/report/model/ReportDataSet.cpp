// The in-memory report dataset.
#include "report/model/ReportDataSet.h"

#include <algorithm>
#include <stdexcept>

namespace vgn::report {

bool ReportDataSet::hasField(const QString& field) const
{
    return fieldNames().contains(field, Qt::CaseInsensitive);
}

MemoryDataSet::MemoryDataSet(const QString& name, const QString& userName, const QStringList& fields)
    : ReportDataSet(name, userName), fields_(fields)
{
}

void MemoryDataSet::addRow(const QVariantList& values)
{
    rows_.append(values);
}

QVariant MemoryDataSet::value(const QString& field) const
{
    int i = -1;
    for (int k = 0; k < fields_.size(); ++k)
        if (fields_.at(k).compare(field, Qt::CaseInsensitive) == 0) {
            i = k;
            break;
        }
    if (i < 0)
        throw std::runtime_error(
            QStringLiteral("Field '%1' not found in dataset '%2'").arg(field, userName()).toStdString());
    // Past the end the fields keep the last row, as a dataset's cursor does after its last Next.
    if (rows_.isEmpty())
        return QVariant();
    const QVariantList& r = rows_.at(std::min(row_, rows_.size() - 1));
    return i < r.size() ? r.at(i) : QVariant();
}

} // namespace vgn::report
