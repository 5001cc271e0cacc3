// A dataset embedded in the layout's data page (TfrxADOQuery, TfrxDBXQuery, the suite's
// TBwFrxDataSet ...): its user name, statement and parameters. The parameters live in the
// component's PropData under "Parameters", one attribute string per parameter.
#pragma once

#include "report/model/ReportComponent.h"

namespace vgn::report {

struct QueryParameter
{
    QString name;
    QString dataType;   // ftSmallint, ftInteger, ftString, ftDateTime ...
    QString expression; // a report expression, for example <gSmCodEmpr>
    bool operator==(const QueryParameter&) const = default;
};

class DataSetComponent : public ReportComponent
{
public:
    explicit DataSetComponent(const QString& className);

    QString userName() const { return properties_.value(u"UserName", name()); }
    void setUserName(const QString& n) { properties_.set(QStringLiteral("UserName"), n); }
    // SQL.Text with its lines joined by CR LF, as stored.
    QString sql() const { return properties_.value(u"SQL.Text"); }
    void setSql(const QString& text) { properties_.set(QStringLiteral("SQL.Text"), text); }
    QString database() const { return properties_.value(u"Database"); }
    bool closeDataSource() const { return properties_.boolean(u"CloseDataSource", false); }

    // Throws PropDataError when the blob is damaged.
    std::vector<QueryParameter> parameters() const;
    // Rewrites the Parameters entry and keeps the blob's other entries (the icon position).
    void setParameters(const std::vector<QueryParameter>& params);
};

} // namespace vgn::report
