// "vgnpplad report render LAYOUT --out FILE [--format F] [--db DATABASE] [--company N] [--user CODE]":
// prepares a layout (a .fr3 file, or a built-in layout by name) and exports it. Embedded
// queries run through the database as one read-only statement each on the generic provider,
// their parameters taken from the layout's expressions; the module's own report datasets
// (the template list and the company header) are read through their providers.
#include "tools/commands/CommandLine.h"
#include "tools/commands/ReportRun.h"

#include "report/export/PdfExporter.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/BuiltinLayouts.h"
#include "report/export/Exporter.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/DataSetComponent.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/script/Interpreter.h"
#include "report/xml/LayoutReader.h"
#include "server/ConnectionParams.h"
#include "suite/core/ClientDataSetReportAdapter.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <memory>

namespace vgn::tools {
namespace {

struct Login
{
    int company = 1;
    QString user = QStringLiteral("ADMIN");
    QString program = QStringLiteral("VGnPplad");
    QString dateFormat = QStringLiteral("dd/mm/yyyy");
};

// The report variables a login gives (gSmCodEmpr, gStCodUsua ...); other names stay unanswered.
void answerVariables(report::Report& r, const Login& login)
{
    r.onGetValue = [login](const QString& name, QVariant& value) {
        const QString n = name.toLower();
        if (n == QLatin1String("gsmcodempr"))
            value = qint64(login.company);
        else if (n == QLatin1String("gstcodusua") || n == QLatin1String("gstcodiusua"))
            value = login.user;
        else if (n == QLatin1String("gstnomprog") || n == QLatin1String("gstnombprog"))
            value = login.program;
        else if (n == QLatin1String("gstdateformat"))
            value = login.dateFormat;
    };
}

data::ParamType paramType(const QString& dataType)
{
    const QString t = dataType.toLower();
    if (t == QLatin1String("ftsmallint") || t == QLatin1String("ftword"))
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

// The client datasets a run reads, and their adapters offered to the report.
class DataBinding
{
public:
    DataBinding(report::Report& r, const QString& database, const Login& login) : report_(r), login_(login)
    {
        const bool needsDatabase = !embeddedQueries().empty() || r.dataSets().contains(QStringLiteral("frxDBDtsGnPplad")) ||
                                   r.dataSets().contains(QStringLiteral("frxDBDtsGnEmpre"));
        if (!needsDatabase)
            return;
        const server::ConnectionParams params = server::ConnectionParams::fromArgument(database);
        if (params.dialect == server::Dialect::SQLite && !QFileInfo::exists(params.database))
            throw CommandError("no database at " + params.database.toStdString());
        connection_.open(params);
        const int company = login.company;
        connection_.currentCompany = [company] { return company; };
    }

    void bind(report::ReportPreparer& preparer)
    {
        if (!connection_.isConnected())
            return;
        // The module's report datasets, as the template screen holds them.
        if (report_.dataSets().contains(QStringLiteral("frxDBDtsGnPplad"))) {
            data::SClientDataSet& ds = add(QStringLiteral("QryGnPplad"), QStringLiteral("DtsPGnPplad"));
            ds.open();
            offer(ds, QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"), preparer);
        }
        if (report_.dataSets().contains(QStringLiteral("frxDBDtsGnEmpre"))) {
            data::SClientDataSet& ds = add(QStringLiteral("QryGnEmpre"), QStringLiteral("DtsPGnEmpre"));
            data::Param* param = ds.params().findParam(QStringLiteral("PSM_COD_EMPR"));
            if (!param)
                param = &ds.params().add(QStringLiteral("PSM_COD_EMPR"), data::ParamType::SmallInt);
            param->setAsSmallInt(login_.company);
            ds.open();
            offer(ds, QStringLiteral("frxDBDtsGnEmpre"), QStringLiteral("QryGnEmpre"), preparer);
        }
        // The layout's embedded queries, each on the generic read-only provider.
        report::Interpreter values(report_);
        values.compile();
        for (report::DataSetComponent* q : embeddedQueries()) {
            data::SClientDataSet& ds = add(q->userName(), QStringLiteral("DtsPTemporal"));
            ds.setCommandText(q->sql());
            for (const report::QueryParameter& p : q->parameters()) {
                data::Param* param = ds.params().findParam(p.name);
                if (!param)
                    param = &ds.params().add(p.name, paramType(p.dataType));
                const QVariant v = p.expression.trimmed().isEmpty() ? QVariant() : values.evaluate(p.expression);
                try {
                    if (paramType(p.dataType) == data::ParamType::SmallInt && param->type() == data::ParamType::SmallInt)
                        param->setAsSmallInt(v.toInt());
                    else
                        param->setValue(v);
                } catch (const std::exception& e) {
                    throw CommandError(QStringLiteral("parameter %1 of %2: %3")
                                           .arg(p.name, q->userName(), QString::fromUtf8(e.what()))
                                           .toStdString());
                }
            }
            try {
                ds.open();
            } catch (const std::exception& e) {
                throw CommandError(
                    QStringLiteral("dataset %1: %2").arg(q->userName(), QString::fromUtf8(e.what())).toStdString());
            }
            offer(ds, q->name(), q->userName(), preparer);
        }
    }

private:
    std::vector<report::DataSetComponent*> embeddedQueries() const
    {
        std::vector<report::DataSetComponent*> list;
        std::vector<report::ReportComponent*> roots;
        if (report_.dataPage())
            roots.push_back(report_.dataPage());
        for (report::ReportPage* p : report_.pages())
            roots.push_back(p);
        for (report::ReportComponent* root : roots)
            for (report::ReportComponent* c : root->allObjects())
                if (auto* q = dynamic_cast<report::DataSetComponent*>(c); q && !q->sql().trimmed().isEmpty())
                    list.push_back(q);
        return list;
    }

    data::SClientDataSet& add(const QString& name, const QString& provider)
    {
        auto ds = std::make_unique<data::SClientDataSet>(nullptr, name);
        ds->setRemoteServer(&connection_);
        ds->setProviderName(provider);
        dataSets_.push_back(std::move(ds));
        return *dataSets_.back();
    }

    void offer(data::SClientDataSet& ds, const QString& name, const QString& userName, report::ReportPreparer& preparer)
    {
        adapters_.push_back(std::make_unique<suite::ClientDataSetReportAdapter>(ds, name, userName));
        report_.dataSets().offer(adapters_.back().get());
        preparer.addDataSet(adapters_.back().get());
    }

    report::Report& report_;
    Login login_;
    data::SDCOMConnection connection_;
    std::vector<std::unique_ptr<data::SClientDataSet>> dataSets_;
    std::vector<std::unique_ptr<suite::ClientDataSetReportAdapter>> adapters_;
};

const char* renderUsage = "usage: vgnpplad report render LAYOUT.fr3 --out FILE [--format F] [--db DATABASE] "
                          "[--company N] [--user CODE] (F: pdf, png, jpeg, bmp, csv, html, xlsx, docx, xml, prn; "
                          "by default the one of FILE's extension)";

int renderCommand(QStringList args, CommandContext& c)
{
    const QString out = takeOption(args, QStringLiteral("--out"));
    QString format = takeOption(args, QStringLiteral("--format"));
    if (out.isEmpty())
        throw CommandError("report render needs --out FILE");
    if (format.isEmpty()) {
        format = QFileInfo(out).suffix().isEmpty() ? QStringLiteral("pdf") : report::Exporter::formatForPath(out);
        if (format.isEmpty())
            throw CommandError("the format of '" + out.toStdString() + "' does not follow from its extension; give --format (" +
                               report::Exporter::formats().join(QStringLiteral(", ")).toStdString() + ")");
    }
    std::unique_ptr<report::Exporter> exporter = report::Exporter::create(format);
    if (!exporter)
        throw CommandError("unknown format '" + format.toStdString() + "' (known: " +
                           report::Exporter::formats().join(QStringLiteral(", ")).toStdString() + ")");
    const report::PreparedReport prepared = prepareReportFromArgs(args, renderUsage);
    // The PDF owner password is a setting of the person running the tool; without it every
    // file gets a random one that nobody keeps.
    if (auto* pdf = dynamic_cast<report::PdfExporter*>(exporter.get()))
        pdf->settings().ownerPassword = qEnvironmentVariable("VGN_PDF_OWNER_PASSWORD");
    exporter->onProgress = terminalProgress(c.err);
    exporter->exportToFile(prepared, out);
    c.out << "report written: " << out << " (" << prepared.pageCount() << (prepared.pageCount() == 1 ? " page" : " pages")
          << ", " << exporter->format() << ")\n";
    return 0;
}

int reportCommand(CommandContext& c)
{
    QStringList args = c.args;
    if (args.isEmpty())
        throw CommandError("usage: vgnpplad report render LAYOUT.fr3 --out FILE [--format F] [--db DATABASE] "
                           "[--company N] [--user CODE]");
    const QString verb = args.takeFirst();
    if (verb == QLatin1String("render"))
        return renderCommand(args, c);
    if (verb == QLatin1String("mail"))
        return reportMailCommand(args, c);
    throw CommandError("unknown report command '" + verb.toStdString() + "'");
}

CommandRegistration registration("report",
                                 "report render LAYOUT.fr3 --out FILE [--format pdf|png|jpeg|bmp|csv|html|xlsx|docx|xml|prn] "
                                 "[--db DATABASE] [--company N] [--user CODE]\n"
                                 "  vgnpplad report mail LAYOUT.fr3 --to ADDRESS --subject TEXT [--text TEXT] [--format F] "
                                 "[--db DATABASE] (server: VGN_SMTP_URL)",
                                 reportCommand);

} // namespace

report::PreparedReport prepareReportFromArgs(QStringList& args, const char* usage)
{
    const QString database = takeOption(args, QStringLiteral("--db"), defaultDemoDatabase());
    Login login;
    const QString company = takeOption(args, QStringLiteral("--company"), QStringLiteral("1"));
    bool ok = false;
    login.company = company.toInt(&ok);
    if (!ok || login.company < 0 || login.company > 32767)
        throw CommandError("--company needs a company code from 0 to 32767, not '" + company.toStdString() + "'");
    login.user = takeOption(args, QStringLiteral("--user"), login.user);
    if (args.size() != 1)
        throw CommandError(usage);
    // Text is measured and drawn through Qt's font database, which only a GUI application
    // object (offscreen platform is enough) provides.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw CommandError("reports need the tool to run under a Qt GUI application (QGuiApplication) to "
                           "draw text; this build's main() creates a core application only");

    report::Report r;
    const QString layout = args.first();
    if (module::BuiltinLayouts::names().contains(layout))
        module::BuiltinLayouts::build(layout, r);
    else
        report::LayoutReader().readFile(layout, r);
    answerVariables(r, login);

    report::ReportPreparer preparer(r);
    DataBinding binding(r, database, login);
    binding.bind(preparer);
    return preparer.prepare();
}
} // namespace vgn::tools
