// The suite's report query: a dataset embedded in a layout whose statement runs through the
// DCOM connection's generic read-only provider (DtsPTemporal), its parameters taken from
// report expressions. As a layout component it holds only its attributes, so whatever a
// layout says of it beyond what is read here (an ADO query's leftovers, say) is kept as written.
#pragma once

#include "report/model/DataSetComponent.h"

namespace vgn::suite {

class TBwFrxDataSet : public report::DataSetComponent
{
public:
    static inline const QString className = QStringLiteral("TBwFrxDataSet");

    explicit TBwFrxDataSet(const QString& tag = className) : DataSetComponent(tag) {}

    bool bcdToCurrency() const { return properties_.boolean(u"BCDToCurrency", false); }
    bool ignoreDupParams() const { return properties_.boolean(u"IgnoreDupParams", false); }
    // The provider every statement goes through: one read-only statement, bound values.
    static QString providerName() { return QStringLiteral("DtsPTemporal"); }
};

} // namespace vgn::suite
