// The datasets of a layout run against a database so their fields are known without a report
// run: each embedded query on the generic read-only provider (its parameters from the layout's
// expressions) and the module's report datasets the layout lists. A query that does not open is
// kept as a finding, not thrown. The design-time check and the designer program read the fields;
// the designer's preview runs on the opened datasets.
#pragma once

#include "report/model/ReportDataSet.h"

#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace vgn::data {
class SClientDataSet;
class SDCOMConnection;
} // namespace vgn::data

namespace vgn::report {
class Report;
class ReportComponent;
} // namespace vgn::report

namespace vgn::tools {

struct QueryFailure
{
    const report::ReportComponent* dataSet = nullptr; // the embedded query, or null for a module dataset
    QString userName;
    QString message;
};

class LayoutQueryFields
{
public:
    // Opens the database (a file path or a postgresql:// URL) for the company; throws
    // CommandError when it cannot. The report's variables must already be answered
    // (attachReportHandlers), as query parameters read them.
    LayoutQueryFields(report::Report& report, const QString& database, int company);
    ~LayoutQueryFields();

    // Field names of a dataset by user name; nullopt when it was not opened here.
    std::optional<QStringList> fieldNames(const QString& userName) const;
    const std::vector<QueryFailure>& failures() const { return failures_; }
    // The opened datasets as report datasets (for a preview), alive as long as this object.
    std::vector<report::ReportDataSet*> dataSets() const;

private:
    data::SClientDataSet& add(const QString& name, const QString& provider);
    void keep(data::SClientDataSet& ds, const QString& name, const QString& userName);

    report::Report& report_;
    std::unique_ptr<data::SDCOMConnection> connection_;
    std::vector<std::unique_ptr<data::SClientDataSet>> dataSets_;
    std::vector<std::unique_ptr<report::ReportDataSet>> adapters_;
    std::vector<QueryFailure> failures_;
};

} // namespace vgn::tools
