// The registration object of the suite's report query class: it makes layouts that hold a
// TBwFrxDataSet load as one, and runs those queries over its default database (the screen's
// DCOM connection) for a report run.
#pragma once

#include "data/Param.h"

#include <QObject>
#include <memory>
#include <vector>

namespace vgn::data {
class SClientDataSet;
class SDCOMConnection;
} // namespace vgn::data

namespace vgn::report {
class Report;
class ReportDataSet;
} // namespace vgn::report

namespace vgn::suite {

class ClientDataSetReportAdapter;

// Gives `ds` the report query's `statement` limited to `company` (0: as written), the
// company bound as a parameter; throws vgn::Error naming the query when the statement
// cannot be limited.
void setLimitedStatement(data::SClientDataSet& ds, const QString& statement, int company, const QString& userName);

// The parameter type of a layout query's declared data type (ftSmallint, ftInteger, ftFloat,
// ftDateTime ...); anything else is a string.
data::ParamType paramTypeOf(const QString& layoutDataType);

class TBwFrxDBComponents : public QObject
{
public:
    // Registers TBwFrxDataSet with the layout reader's class registry.
    explicit TBwFrxDBComponents(QObject* owner = nullptr, const QString& name = QStringLiteral("BwFrxDBComponents1"));
    ~TBwFrxDBComponents() override;

    // The registration alone, for programs that read layouts without a connection. Idempotent.
    static void registerClasses();

    data::SDCOMConnection* defaultDatabase() const { return defaultDatabase_; }
    void setDefaultDatabase(data::SDCOMConnection* connection) { defaultDatabase_ = connection; }

    // The report's queries opened for one run; they close when the run is destroyed.
    class Run
    {
    public:
        Run();
        ~Run();
        Run(const Run&) = delete;
        Run& operator=(const Run&) = delete;
        // One report dataset per query, named and user-named as the component.
        std::vector<report::ReportDataSet*> dataSets() const;

    private:
        friend class TBwFrxDBComponents;
        std::vector<std::unique_ptr<data::SClientDataSet>> queries_;
        std::vector<std::unique_ptr<ClientDataSetReportAdapter>> adapters_;
    };

    // Opens every TBwFrxDataSet of the report's pages that has a statement: as stored and
    // limited to the application's current company (setLimitedStatement), each parameter
    // set from its report expression (evaluated with the report's get-value handler) as its
    // declared type. Throws vgn::Error naming the query when there is no connection, a
    // parameter cannot take its value or the server refuses the statement.
    std::unique_ptr<Run> open(report::Report& report) const;

private:
    data::SDCOMConnection* defaultDatabase_ = nullptr;
};

} // namespace vgn::suite
