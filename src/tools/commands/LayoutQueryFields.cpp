// Opening a query is the only way to learn its columns that both engines share; an embedded
// query is read-only on its provider, so opening it changes nothing.
#include "tools/commands/LayoutQueryFields.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "report/model/DataSetComponent.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/script/Interpreter.h"
#include "server/ConnectionParams.h"
#include "suite/core/ClientDataSetReportAdapter.h"
#include "suite/core/TBwFrxDBComponents.h"
#include "tools/commands/CommandLine.h"

#include <QFileInfo>

namespace vgn::tools {
namespace {

} // namespace

// Opens each data set the layout can draw on and keeps the ones that open. The module's two fixed
// sets come first, then the queries embedded in the layout. A query that fails is recorded in
// failures_ and the rest go on, while a missing SQLite file or a failed connection throws out of
// the constructor.
LayoutQueryFields::LayoutQueryFields(report::Report& report, const QString& database, int company) : report_(report)
{
    server::ConnectionParams params = server::ConnectionParams::fromArgument(database);
    params.readOnly = true; // checking a layout never changes the database
    if (params.dialect == server::Dialect::SQLite && !QFileInfo::exists(params.database))
        throw CommandError("no database at " + params.database.toStdString());
    connection_ = std::make_unique<data::SDCOMConnection>();
    connection_->open(params);
    // The company is captured by value, because the connection may call this long after the
    // constructor has returned.
    connection_->currentCompany = [company] { return company; };

    // Turns an exception from opening into a recorded failure and a false result, so the caller
    // does not keep the data set. The owner is null for the module's own sets, which have no
    // component in the layout.
    const auto tryOpen = [this](data::SClientDataSet& ds, const report::ReportComponent* owner, const QString& userName) {
        try {
            ds.open();
            return true;
        } catch (const std::exception& e) {
            failures_.push_back({owner, userName, QString::fromUtf8(e.what())});
            return false;
        }
    };
    // Opened only when the layout lists it, so a layout that does not use the templates cannot
    // fail on them.
    if (report_.dataSets().contains(QStringLiteral("frxDBDtsGnPplad"))) {
        data::SClientDataSet& ds = add(QStringLiteral("QryGnPplad"), QStringLiteral("DtsPGnPplad"));
        if (tryOpen(ds, nullptr, QStringLiteral("QryGnPplad")))
            keep(ds, QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"));
    }
    if (report_.dataSets().contains(QStringLiteral("frxDBDtsGnEmpre"))) {
        data::SClientDataSet& ds = add(QStringLiteral("QryGnEmpre"), QStringLiteral("DtsPGnEmpre"));
        data::Param* param = ds.params().findParam(QStringLiteral("PSM_COD_EMPR"));
        // The parameter may already be defined on the data set; adding it only when absent avoids
        // a duplicate.
        if (!param)
            param = &ds.params().add(QStringLiteral("PSM_COD_EMPR"), data::ParamType::SmallInt);
        param->setAsSmallInt(company);
        if (tryOpen(ds, nullptr, QStringLiteral("QryGnEmpre")))
            keep(ds, QStringLiteral("frxDBDtsGnEmpre"), QStringLiteral("QryGnEmpre"));
    }

    // Parameter expressions may use the script's globals, so the script is compiled before the
    // first expression is evaluated.
    report::Interpreter values(report_);
    try {
        values.compile();
    } catch (const std::exception&) {
        // A script that does not compile is the check's to report; parameters then read no script globals.
        values.compile(QStringLiteral("begin end."));
    }
    for (report::ReportComponent* c : report_.allObjects()) {
        auto* q = dynamic_cast<report::DataSetComponent*>(c);
        // Skips objects that are not data sets and data sets whose SQL is blank, which have
        // nothing to open.
        if (!q || q->sql().trimmed().isEmpty())
            continue;
        data::SClientDataSet& ds = add(q->userName(), QStringLiteral("DtsPTemporal"));
        ds.setCommandText(q->sql());
        // Catches errors in setting up the parameters, such as a value the parameter refuses. That
        // query is recorded and not opened, and the loop moves to the next one.
        try {
            for (const report::QueryParameter& p : q->parameters()) {
                data::Param* param = ds.params().findParam(p.name);
                if (!param)
                    param = &ds.params().add(p.name, suite::paramTypeOf(p.dataType));
                // Stays null when the expression is blank or cannot be evaluated.
                QVariant v;
                try {
                    v = p.expression.trimmed().isEmpty() ? QVariant() : values.evaluate(p.expression);
                } catch (const std::exception&) {
                    // An expression the check reports; the query still shows its columns with a null value.
                }
                // A null must not take the integer path, where toInt() would turn it into 0 and
                // the query would look for code 0. An expression giving 5 is set as the small
                // integer 5; a null is passed on as null.
                if (param->type() == data::ParamType::SmallInt && !v.isNull())
                    param->setAsSmallInt(v.toInt());
                else
                    param->setValue(v);
            }
        } catch (const std::exception& e) {
            failures_.push_back({q, q->userName(), QString::fromUtf8(e.what())});
            continue;
        }
        if (tryOpen(ds, q, q->userName()))
            keep(ds, q->name(), q->userName());
    }
}

// The adapters refer to the data sets and the data sets to the connection, so they are released in
// that order, while connection_ still exists.
LayoutQueryFields::~LayoutQueryFields()
{
    adapters_.clear();
    dataSets_.clear();
}

data::SClientDataSet& LayoutQueryFields::add(const QString& name, const QString& provider)
{
    auto ds = std::make_unique<data::SClientDataSet>(nullptr, name);
    ds->setRemoteServer(connection_.get());
    ds->setProviderName(provider);
    dataSets_.push_back(std::move(ds));
    // The list owns the data set through a pointer, so this reference stays good when later
    // additions make the list grow. A set that fails to open stays in the list too, but gets no
    // adapter.
    return *dataSets_.back();
}

void LayoutQueryFields::keep(data::SClientDataSet& ds, const QString& name, const QString& userName)
{
    adapters_.push_back(std::make_unique<suite::ClientDataSetReportAdapter>(ds, name, userName));
}

std::optional<QStringList> LayoutQueryFields::fieldNames(const QString& userName) const
{
    // Matches the user name or the component name without regard to case; the first one kept wins,
    // so the module's sets come before embedded queries. No match returns nullopt, meaning the
    // fields are unknown, which differs from a set with an empty field list.
    for (const auto& a : adapters_)
        if (a->userName().compare(userName, Qt::CaseInsensitive) == 0 || a->name().compare(userName, Qt::CaseInsensitive) == 0)
            return a->fieldNames();
    return std::nullopt;
}

// The pointers are borrowed: they are valid only while this object lives, and follow the order in
// which the sets were kept.
std::vector<report::ReportDataSet*> LayoutQueryFields::dataSets() const
{
    std::vector<report::ReportDataSet*> out;
    for (const auto& a : adapters_)
        out.push_back(a.get());
    return out;
}

} // namespace vgn::tools
