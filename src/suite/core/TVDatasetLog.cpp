// The dataset log.
#include "suite/core/TVDatasetLog.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"

namespace vgn::suite {

// An operation "delete" on a record with key fields A=1 and B=2 adds the line "delete: A=1; B=2".
void TVDatasetLog::record(const QString& operation)
{
    // Without an open dataset there is no record to read, so nothing is logged.
    if (!dataSet_ || !dataSet_->isActive())
        return;
    QStringList keys;
    for (int i = 0; i < dataSet_->fieldCount(); ++i) {
        const data::Field& f = dataSet_->field(i);
        if (f.isKey())
            keys << f.fieldName() + QLatin1Char('=') + f.asString();
    }
    lines_ << operation + QLatin1String(": ") + keys.join(QLatin1String("; "));
}

} // namespace vgn::suite
