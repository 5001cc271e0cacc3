// Report queries at run time: one client dataset per TBwFrxDataSet on the generic provider.
// Every query runs on the default database: the name a layout gives (the screen's connection,
// or the database component of a migrated ADO query) refers to nothing else in this program.
#include "suite/core/TBwFrxDBComponents.h"

#include "base/Error.h"
#include "data/SClientDataSet.h"
#include "report/model/ClassRegistry.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/script/Interpreter.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/ClientDataSetReportAdapter.h"
#include "suite/core/QbeStatement.h"
#include "suite/core/TBwFrxDataSet.h"

namespace vgn::suite {

data::ParamType paramTypeOf(const QString& dataType)
{
    const QString t = dataType.toLower();
    if (t == QLatin1String("ftsmallint") || t == QLatin1String("ftword") || t == QLatin1String("ftshortint"))
        return data::ParamType::SmallInt;
    if (t == QLatin1String("ftinteger") || t == QLatin1String("ftlargeint") || t == QLatin1String("ftautoinc"))
        return data::ParamType::Integer;
    if (t == QLatin1String("ftfloat") || t == QLatin1String("ftcurrency") || t == QLatin1String("ftbcd") ||
        t == QLatin1String("ftfmtbcd"))
        return data::ParamType::Float;
    if (t == QLatin1String("ftdate") || t == QLatin1String("ftdatetime") || t == QLatin1String("fttime"))
        return data::ParamType::DateTime;
    return data::ParamType::String;
}

namespace {

std::vector<TBwFrxDataSet*> queriesOf(report::Report& report)
{
    std::vector<report::ReportComponent*> roots;
    if (report.dataPage())
        roots.push_back(report.dataPage());
    for (report::ReportPage* p : report.pages())
        roots.push_back(p);
    std::vector<TBwFrxDataSet*> list;
    for (report::ReportComponent* root : roots)
        for (report::ReportComponent* c : root->allObjects())
            // A query without a statement offers no rows; a band that names it says so.
            if (auto* q = dynamic_cast<TBwFrxDataSet*>(c); q && !q->sql().trimmed().isEmpty())
                list.push_back(q);
    return list;
}

} // namespace

TBwFrxDBComponents::TBwFrxDBComponents(QObject* owner, const QString& name) : QObject(owner)
{
    setObjectName(name);
    registerClasses();
}

TBwFrxDBComponents::~TBwFrxDBComponents() = default;

void TBwFrxDBComponents::registerClasses()
{
    report::ClassRegistry& registry = report::ClassRegistry::instance();
    if (!registry.isRegistered(TBwFrxDataSet::className))
        registry.registerClass<TBwFrxDataSet>(TBwFrxDataSet::className);
}

TBwFrxDBComponents::Run::Run() = default;
TBwFrxDBComponents::Run::~Run()
{
    adapters_.clear();
    queries_.clear();
}

std::vector<report::ReportDataSet*> TBwFrxDBComponents::Run::dataSets() const
{
    std::vector<report::ReportDataSet*> list;
    for (const auto& a : adapters_)
        list.push_back(a.get());
    return list;
}

namespace {

// A query as the report reads it. Before its band prints the engine asks it to run again with
// its parameters evaluated then (a detail query's parameter is its master's field); it runs
// only when a value changed.
class QueryAdapter : public ClientDataSetReportAdapter
{
public:
    QueryAdapter(data::SClientDataSet& ds, const TBwFrxDataSet& q)
        : ClientDataSetReportAdapter(ds, q.name(), q.userName()), parameters_(q.parameters())
    {
        for (const report::QueryParameter& p : parameters_)
            if (!ds.params().findParam(p.name))
                ds.params().add(p.name, paramTypeOf(p.dataType));
    }

    void refresh(const Evaluate& evaluate) override
    {
        QVariantList values;
        for (const report::QueryParameter& p : parameters_) {
            if (p.expression.trimmed().isEmpty()) {
                values << QVariant();
                continue;
            }
            try {
                values << evaluate(p.expression);
            } catch (const std::exception& e) {
                throw Error(QStringLiteral("%1: el parámetro %2 no toma el valor de %3").arg(who(), p.name, p.expression),
                            QString::fromUtf8(e.what()));
            }
        }
        if (dataSet().isActive() && values == last_)
            return;
        run(values);
    }

    // Sets the parameters and opens the statement; throws vgn::Error naming the query.
    void run(const QVariantList& values)
    {
        for (size_t i = 0; i < parameters_.size(); ++i) {
            const report::QueryParameter& p = parameters_[i];
            if (p.expression.trimmed().isEmpty())
                continue;
            data::Param& param = *dataSet().params().findParam(p.name);
            const QVariant& v = values[qsizetype(i)];
            try {
                // The layout's declared type decides; the statement's own parameter may be untyped.
                if (paramTypeOf(p.dataType) == data::ParamType::SmallInt)
                    param.setAsSmallInt(v.toInt());
                else
                    param.setValue(v);
            } catch (const std::exception& e) {
                throw Error(QStringLiteral("%1: el parámetro %2 no toma el valor '%3'").arg(who(), p.name, v.toString()),
                            QString::fromUtf8(e.what()));
            }
        }
        last_ = values;
        dataSet().close();
        try {
            dataSet().open();
        } catch (const Error& e) {
            throw Error(QStringLiteral("%1: %2").arg(who(), e.text()), e.detail());
        }
    }

    const std::vector<report::QueryParameter>& parameters() const { return parameters_; }
    QString who() const { return QStringLiteral("TBwFrxDataSet %1").arg(userName()); }

private:
    std::vector<report::QueryParameter> parameters_;
    QVariantList last_;
};

} // namespace

void setLimitedStatement(data::SClientDataSet& ds, const QString& statement, int company, const QString& userName)
{
    try {
        ds.setCommandText(QbeStatement::limitedToCompany(statement, company));
    } catch (const Error& e) {
        throw Error(QStringLiteral("TBwFrxDataSet %1: %2").arg(userName, e.text()));
    }
    if (data::Param* param = company != 0 ? ds.params().findParam(QbeStatement::companyParam()) : nullptr)
        param->setAsSmallInt(company);
}

std::unique_ptr<TBwFrxDBComponents::Run> TBwFrxDBComponents::open(report::Report& report) const
{
    auto run = std::make_unique<Run>();
    const std::vector<TBwFrxDataSet*> queries = queriesOf(report);
    if (queries.empty())
        return run;
    std::unique_ptr<report::Interpreter> values;
    for (TBwFrxDataSet* q : queries) {
        if (!defaultDatabase_)
            throw Error(QStringLiteral("TBwFrxDataSet %1: no hay conexión con el servidor de aplicaciones").arg(q->userName()));
        auto ds = std::make_unique<data::SClientDataSet>(nullptr, q->userName());
        ds->setRemoteServer(defaultDatabase_);
        ds->setProviderName(TBwFrxDataSet::providerName());
        setLimitedStatement(*ds, q->sql(), ApplicationObject::instance().tag(), q->userName());
        auto adapter = std::make_unique<QueryAdapter>(*ds, *q);
        // Opened now when every parameter has its value before the report runs (a header's
        // query, say); a parameter that reads another dataset's row waits for its band.
        QVariantList now;
        bool ready = true;
        for (const report::QueryParameter& p : adapter->parameters()) {
            if (p.expression.trimmed().isEmpty()) {
                now << QVariant();
                continue;
            }
            try {
                if (!values) {
                    values = std::make_unique<report::Interpreter>(report);
                    values->compile();
                }
                now << values->evaluate(p.expression);
            } catch (const std::exception&) {
                ready = false;
                break;
            }
        }
        if (ready)
            adapter->run(now);
        run->adapters_.push_back(std::move(adapter));
        run->queries_.push_back(std::move(ds));
    }
    return run;
}

} // namespace vgn::suite
