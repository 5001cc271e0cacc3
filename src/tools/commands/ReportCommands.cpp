// "vgnpplad report render LAYOUT --out FILE [--format F] [--db DATABASE] [--company N] [--user CODE]":
// prepares a layout (a .fr3 file, or a built-in layout by name) and exports it. Embedded
// queries run through the database as one read-only statement each on the generic provider,
// their parameters taken from the layout's expressions; the module's own report datasets
// (the template list and the company header) are read through their providers.
#include "tools/commands/CommandLine.h"
#include "tools/commands/CompanyWordsConnection.h"

#include "base/InputFile.h"
#include "base/OutputPath.h"
#include "base/RunInputs.h"
#include "tools/commands/ReportListCommand.h"
#include "tools/commands/ReportOutput.h"
#include "tools/commands/ReportRun.h"

#include "report/export/DotMatrixExporter.h"
#include "report/export/ImageExporter.h"
#include "report/export/PdfExporter.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/BuiltinLayouts.h"
#include "report/export/Exporter.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/CsvDataSet.h"
#include "report/model/DataSetComponent.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/script/DisplayFormat.h"
#include "report/script/Interpreter.h"
#include "report/xml/InheritedLayout.h"
#include "report/xml/LayoutReader.h"
#include "server/ConnectionParams.h"
#include "module/core/DGnPplad.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/ClientDataSetReportAdapter.h"
#include "suite/core/TBwFrxDBComponents.h"
#include "suite/core/Ugnnorma.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QStringDecoder>
#include <QGuiApplication>
#include <memory>

namespace vgn::tools {
namespace {

// The values the layout is answered with. prepareReport overwrites company and user from the
// arguments; program keeps this default and is what gStNombProg receives.
struct Login
{
    int company = 1;
    QString user = QStringLiteral("ADMIN");
    QString program = QStringLiteral("VGnPplad");
};

// Stores one evaluated value in a statement parameter. It serves both the first binding in
// DataBinding::bind and the later ones in QueryAdapter::refresh, so a value the parameter refuses
// gives the same message from either place.
void setParameter(data::Param& param, const report::QueryParameter& p, const QVariant& v, const QString& query)
{
    try {
        // The small integer setter is used only when the layout's declared type and the
        // parameter's own type agree on it; any other pair goes through setValue. QVariant::toInt
        // gives 0 for a null value, so an empty expression binds 0 on this path.
        if (suite::paramTypeOf(p.dataType) == data::ParamType::SmallInt && param.type() == data::ParamType::SmallInt)
            param.setAsSmallInt(v.toInt());
        else
            param.setValue(v);
    } catch (const std::exception& e) {
        // The exception's text alone would not say which of several queries failed, so the
        // parameter and the query's user name are put in front of it.
        throw CommandError(
            QStringLiteral("parameter %1 of %2: %3").arg(p.name, query, QString::fromUtf8(e.what())).toStdString());
    }
}

// An embedded query as the report reads it: before its band prints, its parameters are
// evaluated again (a detail's parameter is its master's field) and, when they changed, the
// statement runs again.
class QueryAdapter : public suite::ClientDataSetReportAdapter
{
public:
    // last_ starts empty, which refresh() takes as "not run yet" for a query with parameters. A
    // query without parameters compares empty with empty and is never run again by refresh(), so
    // its opener has to be DataBinding::bind.
    QueryAdapter(data::SClientDataSet& ds, const QString& name, const QString& userName,
                 std::vector<report::QueryParameter> parameters)
        : ClientDataSetReportAdapter(ds, name, userName), parameters_(std::move(parameters))
    {
    }
    // Evaluates every parameter, compares the whole list with the one of the last run, and only on
    // a difference sets the parameters and reopens the dataset. The rows then belong to the master
    // row that is current at the time of the call.
    void refresh(const Evaluate& evaluate) override
    {
        // One value per parameter, in the order of parameters_: an empty expression still adds a
        // null, because the loop below pairs value and parameter by index.
        QVariantList values;
        for (const report::QueryParameter& p : parameters_)
            values << (p.expression.trimmed().isEmpty() ? QVariant() : evaluate(p.expression));
        // Master rows with the IDs 7, 7 and 8 make a deferred query run twice: for the first 7,
        // not for the second, and again for 8.
        if (values == last_)
            return;
        last_ = values;
        // A parameter the dataset does not have is passed over without an error; bind() has added
        // the missing ones before the adapter exists.
        for (size_t i = 0; i < parameters_.size(); ++i)
            if (data::Param* param = dataSet().params().findParam(parameters_[i].name))
                setParameter(*param, parameters_[i], values[qsizetype(i)], userName());
        // The parameters are set first and the dataset is reopened afterwards, so the statement
        // runs with the new values and the previous master's rows are dropped.
        dataSet().close();
        try {
            dataSet().open();
        } catch (const std::exception& e) {
            throw CommandError(QStringLiteral("dataset %1: %2").arg(userName(), QString::fromUtf8(e.what())).toStdString());
        }
    }
    // Called by DataBinding::bind after it has opened the query itself. Without it the first
    // refresh() would compare with an empty list and run the same statement a second time.
    void setLast(const QVariantList& values) { last_ = values; }

private:
    // The layout's own definitions, kept for their expressions: the dataset's parameters hold only
    // the values last set.
    std::vector<report::QueryParameter> parameters_;
    QVariantList last_;
};

// The client datasets a run reads, and their adapters offered to the report. Datasets bound to
// CSV files (`bound`, user names) are neither opened nor run here.
class DataBinding
{
public:
    // Works out which datasets need the database and connects only for those. A layout without
    // data, or one whose datasets all read CSV files, therefore prints with no database present.
    // The datasets themselves are created later, in bind().
    DataBinding(report::Report& r, const QString& database, const Login& login, const QStringList& bound)
        : report_(r), login_(login), bound_(bound)
    {
        QStringList needing;
        for (report::DataSetComponent* q : embeddedQueries())
            needing << q->userName();
        // moduleDataSet() has already proved that the name is listed, so indexOf() cannot be -1
        // here and the cast to size_t is sound.
        for (const char* module : {"frxDBDtsGnPplad", "frxDBDtsGnEmpre"})
            if (moduleDataSet(QString::fromLatin1(module)))
                needing << report_.dataSets().entries()[size_t(report_.dataSets().indexOf(QString::fromLatin1(module)))].userName();
        // Leaves connection_ closed, which connection() reports as null and bind() takes as having
        // nothing to do.
        if (needing.isEmpty())
            return;
        server::ConnectionParams params = server::ConnectionParams::fromArgument(database);
        params.readOnly = true; // printing reads the database and never changes it
        // A missing SQLite file is caught before connecting, so the message can name the datasets
        // that wanted it. With A and B unbound it begins "the datasets A, B are not bound"; with A
        // alone, "the dataset A is not bound". Other dialects have no file to look for and go
        // straight to open().
        if (params.dialect == server::Dialect::SQLite && !QFileInfo::exists(params.database))
            throw CommandError(QStringLiteral("the dataset%1 %2 %3 not bound with --data NAME=FILE.csv and cannot run: "
                                              "no database at %4")
                                   .arg(needing.size() == 1 ? QString() : QStringLiteral("s"), needing.join(QStringLiteral(", ")),
                                        needing.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"), params.database)
                                   .toStdString());
        connection_.open(params);
        // Copied to a local so the callback holds the number itself and does not depend on the
        // constructor's reference parameter.
        const int company = login.company;
        connection_.currentCompany = [company] { return company; };
    }

    // The open connection, or null when the layout reads no data.
    data::SDCOMConnection* connection() { return connection_.isConnected() ? &connection_ : nullptr; }

    // Creates, fills and offers the datasets: the module's two first, then the embedded queries,
    // whose parameter expressions are evaluated on the way. It must run after the report's
    // variable handlers are attached, since those expressions may read variables, and before the
    // preparer starts.
    void bind(report::ReportPreparer& preparer)
    {
        if (!connection_.isConnected())
            return;
        // The module's report datasets, as the template screen holds them.
        if (moduleDataSet(QStringLiteral("frxDBDtsGnPplad"))) {
            data::SClientDataSet& ds = add(QStringLiteral("QryGnPplad"), QStringLiteral("DtsPGnPplad"));
            ds.open();
            offer(ds, QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"), preparer);
        }
        if (moduleDataSet(QStringLiteral("frxDBDtsGnEmpre"))) {
            data::SClientDataSet& ds = add(QStringLiteral("QryGnEmpre"), QStringLiteral("DtsPGnEmpre"));
            // The parameter may already exist on the new dataset; if not, it is added as a small
            // integer. Either way the company is set before open(), as the statement runs with the
            // values present at that moment.
            data::Param* param = ds.params().findParam(QStringLiteral("PSM_COD_EMPR"));
            if (!param)
                param = &ds.params().add(QStringLiteral("PSM_COD_EMPR"), data::ParamType::SmallInt);
            param->setAsSmallInt(login_.company);
            ds.open();
            offer(ds, QStringLiteral("frxDBDtsGnEmpre"), QStringLiteral("QryGnEmpre"), preparer);
        }
        // The layout's embedded queries, each on the generic read-only provider.
        values_.compile();
        // Each query gets its statement, then its parameters, and is opened only if all of them
        // could be evaluated. It is offered to the report in both cases; one left closed is opened
        // by its adapter's refresh().
        for (report::DataSetComponent* q : embeddedQueries()) {
            data::SClientDataSet& ds = add(q->userName(), QStringLiteral("DtsPTemporal"));
            try {
                suite::setLimitedStatement(ds, q->sql(), login_.company, q->userName());
            } catch (const std::exception& e) {
                throw CommandError(QString::fromUtf8(e.what()).toStdString());
            }
            // Held by value because the adapter below takes its own copy and outlives this loop
            // pass.
            const std::vector<report::QueryParameter> parameters = q->parameters();
            QVariantList values;
            // One parameter that cannot be evaluated yet is enough to hold the whole query back,
            // but the loop still goes through the rest, so each has been created when refresh()
            // looks it up by name.
            bool deferred = false;
            for (const report::QueryParameter& p : parameters) {
                data::Param* param = ds.params().findParam(p.name);
                if (!param)
                    param = &ds.params().add(p.name, suite::paramTypeOf(p.dataType));
                // Stays null when the evaluation throws, and that null is still added to values
                // and set on the parameter.
                QVariant v;
                try {
                    // Every failure to evaluate counts as "not known yet", not only a master's
                    // field. For <Master."ID"> the value comes from refresh(), once the master
                    // stands on a row.
                    v = p.expression.trimmed().isEmpty() ? QVariant() : values_.evaluate(p.expression);
                } catch (const std::exception&) {
                    // A master's field: known once the master band prints, when the query runs.
                    deferred = true;
                }
                values << v;
                setParameter(*param, p, v, q->userName());
            }
            if (!deferred) {
                try {
                    ds.open();
                } catch (const std::exception& e) {
                    throw CommandError(
                        QStringLiteral("dataset %1: %2").arg(q->userName(), QString::fromUtf8(e.what())).toStdString());
                }
            }
            // The adapter gets the parameters in the same order in which values was filled, so the
            // list passed to setLast() can be compared directly with the one refresh() builds.
            auto adapter = std::make_unique<QueryAdapter>(ds, q->name(), q->userName(), parameters);
            // A deferred query has at least one parameter, so its first refresh() compares a
            // filled list with the empty last_, finds a difference and runs the statement.
            if (!deferred)
                adapter->setLast(values);
            // Report and preparer receive plain pointers; ownership goes to adapters_ two lines
            // below. Moving the unique_ptr does not move the adapter, so the pointers stay good as
            // long as this DataBinding lives.
            report_.dataSets().offer(adapter.get());
            preparer.addDataSet(adapter.get());
            adapters_.push_back(std::move(adapter));
        }
    }

private:
    // The layout's query objects that have a statement and no CSV file in their place. The
    // constructor and bind() both use this list, so the queries that decide about connecting are
    // the same ones that are run later.
    std::vector<report::DataSetComponent*> embeddedQueries() const
    {
        std::vector<report::DataSetComponent*> list;
        std::vector<report::ReportComponent*> roots;
        // The data page may be absent. The report pages are searched as well, because a query
        // object can also lie on one of them.
        if (report_.dataPage())
            roots.push_back(report_.dataPage());
        for (report::ReportPage* p : report_.pages())
            roots.push_back(p);
        for (report::ReportComponent* root : roots)
            for (report::ReportComponent* c : root->allObjects())
                if (auto* q = dynamic_cast<report::DataSetComponent*>(c);
                    q && !q->sql().trimmed().isEmpty() && !isBound(q->userName()))
                    list.push_back(q);
        return list;
    }

    // Ignores case, so --data customers=FILE.csv also replaces a dataset whose user name is
    // Customers.
    bool isBound(const QString& userName) const { return bound_.contains(userName, Qt::CaseInsensitive); }

    // One of the module's own report datasets that the layout lists and no CSV file replaces.
    bool moduleDataSet(const QString& name) const
    {
        // -1 when the layout does not list the dataset; the test below must come before the entry
        // is read by index.
        const int i = report_.dataSets().indexOf(name);
        return i >= 0 && !isBound(report_.dataSets().entries()[size_t(i)].userName());
    }

    // Creates a dataset on the shared connection and leaves it closed, so the caller can still set
    // its statement and parameters.
    data::SClientDataSet& add(const QString& name, const QString& provider)
    {
        auto ds = std::make_unique<data::SClientDataSet>(nullptr, name);
        ds->setRemoteServer(&connection_);
        ds->setProviderName(provider);
        dataSets_.push_back(std::move(ds));
        // The reference stays valid when later calls grow the vector: the vector moves the
        // unique_ptrs, not the datasets they own.
        return *dataSets_.back();
    }

    // For the module's own datasets: a plain adapter without refresh of parameters, since their
    // only parameter, the company, does not change during a run.
    void offer(data::SClientDataSet& ds, const QString& name, const QString& userName, report::ReportPreparer& preparer)
    {
        adapters_.push_back(std::make_unique<suite::ClientDataSetReportAdapter>(ds, name, userName));
        report_.dataSets().offer(adapters_.back().get());
        preparer.addDataSet(adapters_.back().get());
    }

    // Belongs to the caller, and must outlive this object, as the interpreter below is built on it
    // too.
    report::Report& report_;
    Login login_;
    QStringList bound_;
    // Evaluates the parameter expressions before the report runs. Members are initialised in
    // declaration order, so it has to stay below report_.
    report::Interpreter values_{report_};
    // Connection, datasets, adapters: each refers to the one before it. Members are destroyed in
    // reverse order, so no adapter outlives its dataset and no dataset its connection; keep this
    // order.
    data::SDCOMConnection connection_;
    std::vector<std::unique_ptr<data::SClientDataSet>> dataSets_;
    std::vector<std::unique_ptr<suite::ClientDataSetReportAdapter>> adapters_;
};

// The fields the layout reads from the dataset `userName`: Name."FIELD" in any expression or
// text, and the DataField of objects bound to it.
QStringList fieldsUsed(const report::Report& r, const QString& userName)
{
    // For the user name Orders this finds TOTAL in [Orders."TOTAL"], also with spaces around the
    // dot. The lookbehind keeps MyOrders."TOTAL" and X.Orders."TOTAL" out, as the name there is
    // only the tail of a longer one. The name is escaped because it may hold characters with a
    // meaning in a pattern.
    const QRegularExpression ref(QStringLiteral("(?<![\\w.])%1\\s*\\.\\s*\"([^\"]+)\"")
                                     .arg(QRegularExpression::escape(userName)),
                                 QRegularExpression::CaseInsensitiveOption);
    QStringList fields;
    // Keeps the first spelling met; "Total" after "TOTAL" is not added again, and an object
    // without a DataField adds nothing.
    const auto note = [&fields](const QString& f) {
        if (!f.isEmpty() && !fields.contains(f, Qt::CaseInsensitive))
            fields << f;
    };
    for (auto it = ref.globalMatch(r.scriptText()); it.hasNext();)
        note(it.next().captured(1));
    for (report::ReportPage* page : r.pages())
        for (report::ReportComponent* c : page->allObjects()) {
            // All properties are searched, not a list of known ones, so references in texts,
            // conditions and filters are found alike.
            for (const report::Property& p : c->properties().items()) {
                // A reference always has a quoted field name, so a value without a quote can skip
                // the pattern search.
                if (!p.value.contains(QLatin1Char('"')))
                    continue;
                for (auto it = ref.globalMatch(p.value); it.hasNext();)
                    note(it.next().captured(1));
            }
            // An object bound through DataSetName and DataField names its column without the
            // quoted form, which the pattern would miss.
            if (c->property(u"DataSetName").compare(userName, Qt::CaseInsensitive) == 0)
                note(c->property(u"DataField"));
        }
    return fields;
}

// --data NAME=FILE.csv: the layout's dataset of that user name (a listed one or an embedded
// query) reads the file's rows instead.
class CsvBinding
{
public:
    // Takes each specification through the same steps: split, find the dataset in the layout, load
    // the file, compare the columns, link to a master. The first failure throws, and as
    // prepareReport builds this before DataBinding, a wrong file is reported before those
    // datasets' database connection is opened.
    CsvBinding(report::Report& r, const QStringList& specs)
    {
        for (const QString& spec : specs) {
            // Split at the first equals sign, so Orders=a=b.csv reads the file a=b.csv. An empty
            // name (=a.csv) and an empty file (Orders=) are both refused.
            const qsizetype eq = spec.indexOf(QLatin1Char('='));
            if (eq <= 0 || eq + 1 >= spec.size())
                throw CommandError("--data needs NAME=FILE.csv, not '" + spec.toStdString() + "'");
            const QString name = spec.left(eq).trimmed();
            const QString file = spec.mid(eq + 1);
            // Throws for a name the layout does not have, so the file is not even opened then.
            const QString component = componentOf(r, name);
            std::unique_ptr<report::CsvDataSet> ds;
            try {
                ds = report::CsvDataSet::fromFile(file, component, name);
            } catch (const std::exception& e) {
                throw CommandError(QStringLiteral("--data %1: %2").arg(name, QString::fromUtf8(e.what())).toStdString());
            }
            // Stops the run on a missing column before a page is made. Extra columns in the file
            // are allowed, since only the fields the layout uses are asked for.
            for (const QString& field : fieldsUsed(r, name))
                if (!ds->hasField(field))
                    throw CommandError(QStringLiteral("--data %1: %2 has no column %3, a field the layout reads from %1")
                                           .arg(name, file, field)
                                           .toStdString());
            linkToMaster(r, name, *ds);
            // DataBinding receives these names and leaves the datasets alone.
            names_ << name;
            dataSets_.push_back(std::move(ds));
        }
    }
    const QStringList& names() const { return names_; }
    // Hands out plain pointers, so this object has to live until the preparer has finished.
    void offer(report::Report& r, report::ReportPreparer& preparer)
    {
        for (const auto& ds : dataSets_) {
            r.dataSets().offer(ds.get());
            preparer.addDataSet(ds.get());
        }
    }

private:
    // An embedded detail query whose parameter is a master's field (<Master."ID">) shows, for
    // each master row, the CSV rows whose column of the parameter's name (or of that field's)
    // holds the master's value.
    static void linkToMaster(const report::Report& r, const QString& userName, report::CsvDataSet& ds)
    {
        // Accepts only an expression that is a single field reference, with or without angle
        // brackets: <Master."ID"> gives Master and ID. The anchors refuse <Master."ID"> + 1, whose
        // value is not the field's own.
        static const QRegularExpression masterField(QStringLiteral("^\\s*<?\\s*([A-Za-z_]\\w*)\\s*\\.\\s*\"([^\"]+)\"\\s*>?\\s*$"));
        std::vector<report::ReportComponent*> roots;
        if (r.dataPage())
            roots.push_back(r.dataPage());
        for (report::ReportPage* p : r.pages())
            roots.push_back(p);
        for (report::ReportComponent* root : roots)
            for (report::ReportComponent* c : root->allObjects()) {
                auto* q = dynamic_cast<report::DataSetComponent*>(c);
                if (!q || q->userName().compare(userName, Qt::CaseInsensitive) != 0)
                    continue;
                for (const report::QueryParameter& p : q->parameters()) {
                    const QRegularExpressionMatch m = masterField.match(p.expression);
                    // A parameter that is a constant or a calculation gives no link, nor does one
                    // that refers to the dataset itself, which cannot be its own master.
                    if (!m.hasMatch() || m.captured(1).compare(userName, Qt::CaseInsensitive) == 0)
                        continue;
                    // With a parameter P_ID whose expression is <Cust."ID">, a column P_ID is
                    // linked if the file has one, otherwise a column ID. With neither, no link is
                    // made.
                    if (ds.hasField(p.name))
                        ds.linkTo(p.name, p.expression);
                    else if (ds.hasField(m.captured(2)))
                        ds.linkTo(m.captured(2), p.expression);
                    // The first parameter that is a master's field settles the matter: one file
                    // gets at most one link.
                    return;
                }
            }
    }

    // The component name the layout's dataset of this user name has; an unknown name is an error
    // listing the ones the layout has.
    static QString componentOf(const report::Report& r, const QString& userName)
    {
        // Gathers the user names passed on the way, for the message at the end.
        QStringList known;
        for (const report::ReportDataSetEntry& e : r.dataSets().entries()) {
            if (e.userName().compare(userName, Qt::CaseInsensitive) == 0)
                return e.dataSet().isEmpty() ? userName : e.dataSet();
            known << e.userName();
        }
        // Embedded queries come second: a name that is also in the dataset list has already been
        // answered above.
        std::vector<report::ReportComponent*> roots;
        if (r.dataPage())
            roots.push_back(r.dataPage());
        for (report::ReportPage* p : r.pages())
            roots.push_back(p);
        for (report::ReportComponent* root : roots)
            for (report::ReportComponent* c : root->allObjects())
                if (auto* q = dynamic_cast<report::DataSetComponent*>(c)) {
                    if (q->userName().compare(userName, Qt::CaseInsensitive) == 0)
                        return q->name();
                    known << q->userName();
                }
        // A query can be listed and embedded at once, and would otherwise be named twice in the
        // message.
        known.removeDuplicates();
        throw CommandError(QStringLiteral("--data %1: the layout has no dataset of that name (it has: %2)")
                               .arg(userName, known.isEmpty() ? QStringLiteral("none") : known.join(QStringLiteral(", ")))
                               .toStdString());
    }

    QStringList names_;
    std::vector<std::unique_ptr<report::CsvDataSet>> dataSets_;
};

// Also passed to takeReportArgs, which throws it when the arguments left over are not exactly one
// layout.
const char* renderUsage = "usage: vgnpplad report render LAYOUT.fr3 (--out FILE | --printer QUEUE) [--format F] [--db DATABASE] "
                          "[--company N] [--user CODE] [--data NAME=FILE.csv]... [--codepage NAME] [--locale ll_CC] [--var NAME=VALUE]... [--now YYYY-MM-DDTHH:MM:SS] (F: pdf, png, jpeg, bmp, csv, html, xlsx, docx, xml, prn; "
                          "by default the one of FILE's extension)";

// "--printer QUEUE": the dot-matrix text sent raw to a CUPS queue instead of a file.
int printToQueue(QStringList args, const QString& queue, const QString& format, CommandContext& c)
{
    // The exporter is created only to learn which format the given text leads to; its own format()
    // is compared, not the text typed. No --format means prn.
    const std::unique_ptr<report::Exporter> chosen = report::Exporter::create(format.isEmpty() ? QStringLiteral("prn") : format);
    if (!chosen || chosen->format() != QLatin1String("prn"))
        throw CommandError("--printer sends the dot-matrix text (--format prn) to a printer queue, not " + format.toStdString());
    // Comes after the format check, so a wrong format costs no queries and no page layout.
    const report::PreparedReport prepared = prepareReportFromArgs(args, renderUsage);
    report::DotMatrixExporter exporter;
    exporter.onProgress = terminalProgress(c.err);
    const int job = exporter.printToQueue(prepared, queue);
    c.err << "report sent to printer " << queue << " (job " << job << ", " << prepared.pageCount()
          << (prepared.pageCount() == 1 ? " page" : " pages") << ")\n";
    return 0;
}

// Each takeOption removes what it reads from this copy of the arguments, so the layout is what
// remains for takeReportArgs. Formats other than PDF are prepared completely and then exported;
// PDF is written while the pages are made.
int renderCommand(QStringList args, CommandContext& c)
{
    const QString out = takeOption(args, QStringLiteral("--out"));
    QString format = takeOption(args, QStringLiteral("--format"));
    const QString printer = takeOption(args, QStringLiteral("--printer"));
    if (!printer.isEmpty() && out.isEmpty())
        return printToQueue(args, printer, format, c);
    if (out.isEmpty())
        throw CommandError("report render needs --out FILE (or --printer QUEUE for dot-matrix text)");
    // --out is known to be given by now, so a queue here means that both were.
    if (!printer.isEmpty())
        throw CommandError("report render takes --out FILE or --printer QUEUE, not both");
    // Must stay before the OutputPath: this call registers the layout and the CSV files as inputs,
    // and the target is checked against them.
    const ReportArgs reportArgs = takeReportArgs(args, renderUsage);
    // Refused now, before any work, when it cannot be written or is one of the run's inputs.
    const OutputPath target(out);
    if (format.isEmpty()) {
        // "report" without an extension, and "-" too, become PDF; "report.xlsx" takes its format
        // from the extension; an extension no exporter claims comes back empty and is an error.
        format = QFileInfo(out).suffix().isEmpty() ? QStringLiteral("pdf") : report::Exporter::formatForPath(out);
        if (format.isEmpty())
            throw CommandError("the format of '" + out.toStdString() + "' does not follow from its extension; give --format (" +
                               report::Exporter::formats().join(QStringLiteral(", ")).toStdString() + ")");
    }
    std::unique_ptr<report::Exporter> exporter = report::Exporter::create(format);
    if (!exporter)
        throw CommandError("unknown format '" + format.toStdString() + "' (known: " +
                           report::Exporter::formats().join(QStringLiteral(", ")).toStdString() + ")");
    // Filled by prepareReport once the layout is read, which is before the PDF step below uses it.
    LayoutInfo info;
    report::PreparedReport prepared;
    int pageCount = 0;
    if (auto* pdf = dynamic_cast<report::PdfExporter*>(exporter.get())) {
        // PDF pages are drawn as preparation hands them on, so a long report never holds all
        // its pages; the count is known only at the end, so a terminal sees pages done.
        const bool terminal = bool(terminalProgress(c.err));
        // The page count is noted even without a terminal, because tellReportWritten needs it at
        // the end.
        pdf->onProgress = [&pageCount, &c, terminal](int done, int) {
            pageCount = done;
            if (terminal) {
                c.err << '\r' << done << (done == 1 ? " page" : " pages");
                c.err.flush();
            }
        };
        // The step runs inside prepareReport, while the report, its datasets and the connection
        // still exist; they are locals there, so the preparer must not be kept past this lambda.
        prepared = prepareReport(reportArgs, &info, [&](report::ReportPreparer& preparer) {
            // The PDF owner password and the permissions withdrawn are settings of the person
            // running the tool; without a password every file gets a random one nobody keeps.
            pdf->settings() = info.pdf;
            // Applied after the layout's settings are copied in; the other way round the copy
            // would wipe out what the environment set.
            pdf->settings().applyEnvironment();
            report::PreparedReport result;
            // Standard output takes the finished bytes in one piece, while for a file the exporter
            // is given the path and writes it itself.
            if (target.isStandardOutput())
                target.write(pdf->exportPrepared(preparer, &result));
            else
                pdf->exportPreparedToFile(preparer, target.given(), &result);
            return result;
        });
        // The progress text only returns to the start of its line, so the line is ended here,
        // unless no page was ever shown.
        if (terminal && pageCount > 0)
            c.err << '\n';
    } else {
        prepared = prepareReport(reportArgs, &info);
        pageCount = prepared.pageCount();
        exporter->onProgress = terminalProgress(c.err);
        exportTo(*exporter, prepared, target);
    }
    tellReportWritten(c, *exporter, target, pageCount);
    // Warnings go to the error stream and leave the result at 0, so an export on standard output
    // stays free of them.
    for (const QString& warning : prepared.warnings)
        c.err << "vgnpplad: warning: " << warning << "\n";
    return 0;
}

int reportCommand(CommandContext& c)
{
    // A copy, so that removing the verb and the options leaves the context's own list as it was.
    QStringList args = c.args;
    if (args.isEmpty())
        throw CommandError("usage: vgnpplad report render LAYOUT.fr3 --out FILE [--format F] [--db DATABASE] "
                           "[--company N] [--user CODE]");
    const QString verb = args.takeFirst();
    if (verb == QLatin1String("render"))
        return renderCommand(args, c);
    if (verb == QLatin1String("mail"))
        return reportMailCommand(args, c);
    if (verb == QLatin1String("list"))
        return reportListCommand(args, c);
    throw CommandError("unknown report command '" + verb.toStdString() + "'");
}

CommandRegistration registration("report",
                                 "report render LAYOUT.fr3 --out FILE [--format pdf|png|jpeg|bmp|csv|html|xlsx|docx|xml|prn] "
                                 "[--db DATABASE] [--company N] [--user CODE] [--now YYYY-MM-DDTHH:MM:SS]\n"
                                 "  vgnpplad report mail LAYOUT.fr3 --to ADDRESS --subject TEXT [--text TEXT] [--format F] "
                                 "[--db DATABASE] (server: VGN_SMTP_URL)\n"
                                 "  vgnpplad report list --out FILE [--format F] [--db DATABASE] [--company N] "
                                 "[--user CODE] [--now YYYY-MM-DDTHH:MM:SS]",
                                 reportCommand);

} // namespace

// Reads a layout file, with its parents if it has any. The code page is set on the reader before
// InheritedLayout is given it, so that the reader is complete when the reading starts.
static void readLayoutFile(const QString& path, const QString& codePage, report::Report& r)
{
    report::LayoutReader reader;
    if (!codePage.isEmpty()) {
        // Tested first because an unknown name would otherwise show up only while reading, if at
        // all.
        if (!QStringDecoder(codePage.toLatin1().constData()).isValid())
            throw CommandError("--codepage: '" + codePage.toStdString() + "' is not a code page this system knows "
                               "(ICU names such as windows-1251, ISO-8859-5, cp866)");
        reader.setLegacyEncoding(codePage.toLatin1());
    }
    // A layout that inherits another is read with its parent: from its own folder, or from
    // the folders of VGN_LAYOUT_PATH.
    report::InheritedLayout layouts(reader);
    // Folders separated by colons. Empty parts are dropped, so an unset variable gives no search
    // path rather than one empty entry.
    layouts.setSearchPaths(qEnvironmentVariable("VGN_LAYOUT_PATH").split(QLatin1Char(':'), Qt::SkipEmptyParts));
    InputFile::check(path); // a device or FIFO would never end, a huge file never fit
    layouts.readFile(path, r);
}

// Removes the known options from args and requires that exactly one argument, the layout, is left.
// It also registers the files the run reads, so callers should create their OutputPath after it.
ReportArgs takeReportArgs(QStringList& args, const char* usage)
{
    ReportArgs a;
    a.database = takeOption(args, QStringLiteral("--db"), defaultDemoDatabase());
    const QString company = takeOption(args, QStringLiteral("--company"), QStringLiteral("1"));
    bool ok = false;
    // toInt clears ok for text that is not a whole number, and the upper bound is the largest
    // 16-bit signed value, as the company is bound as a small integer.
    a.company = company.toInt(&ok);
    if (!ok || a.company < 0 || a.company > 32767)
        throw CommandError("--company needs a company code from 0 to 32767, not '" + company.toStdString() + "'");
    a.user = takeOption(args, QStringLiteral("--user"), a.user);
    // The option may be repeated: each pass removes one --data, and an empty answer ends the loop.
    for (QString spec; !(spec = takeOption(args, QStringLiteral("--data"))).isEmpty();)
        a.csvFiles << spec;
    a.codePage = takeOption(args, QStringLiteral("--codepage"));
    a.locale = takeOption(args, QStringLiteral("--locale"));
    // --now DATE-TIME: the run's date and time as the layout sees it (Date, Time, page
    // footers), so the same data prints the same pages whenever it runs.
    const QString now = takeOption(args, QStringLiteral("--now"));
    if (!now.isEmpty()) {
        a.startTime = QDateTime::fromString(now, Qt::ISODate);
        if (!a.startTime.isValid())
            throw CommandError("--now needs a date and time such as 2024-01-31T12:00:00, not '" + now.toStdString() + "'");
    }
    // --var NAME=VALUE: a value the application would give the layout (as text).
    for (QString spec; !(spec = takeOption(args, QStringLiteral("--var"))).isEmpty();) {
        const qsizetype eq = spec.indexOf(QLatin1Char('='));
        // Unlike --data, an empty value is allowed: CITY= gives the layout an empty text, while
        // =Cali has no name and is refused.
        if (eq <= 0)
            throw CommandError("--var needs NAME=VALUE, not '" + spec.toStdString() + "'");
        // The key is stored in upper case because prepareReport looks names up that way. When a
        // name is given twice, the later value replaces the earlier one.
        a.variables.insert(spec.left(eq).trimmed().toUpper(), spec.mid(eq + 1));
    }
    // A mistyped option is still in the list at this point, so it ends in the usage message
    // instead of being ignored.
    if (args.size() != 1)
        throw CommandError(usage);
    a.layout = args.takeFirst();
    // A built-in layout's name is not a file, so there is no input to protect from being
    // overwritten.
    if (!module::BuiltinLayouts::names().contains(a.layout))
        RunInputs::add(a.layout);
    for (const QString& spec : std::as_const(a.csvFiles)) {
        // A specification without a name or equals sign is passed over here; CsvBinding reports it
        // later with its own message.
        const qsizetype eq = spec.indexOf(QLatin1Char('='));
        if (eq > 0)
            RunInputs::add(spec.mid(eq + 1));
    }
    noteDatabaseInput(a.database);
    return a;
}

// For commands that have nothing to check between reading the arguments and preparing.
// renderCommand calls the two halves itself, because its output check belongs between them.
report::PreparedReport prepareReportFromArgs(QStringList& args, const char* usage, LayoutInfo* info,
                                             const PrepareStep& step)
{
    return prepareReport(takeReportArgs(args, usage), info, step);
}

// Builds the whole run in a fixed order: login values, layout, variable handlers, preparer, CSV
// files, database, and at last the preparation itself. All of it lives in this function's locals,
// so a caller that needs the running preparer has to pass a step.
report::PreparedReport prepareReport(const ReportArgs& a, LayoutInfo* info, const PrepareStep& step)
{
    const QString& database = a.database;
    Login login;
    login.company = a.company;
    login.user = a.user;
    const QStringList& csvFiles = a.csvFiles;
    const QString& codePage = a.codePage;
    const QString& locale = a.locale;
    const QDateTime& startTime = a.startTime;
    const QHash<QString, QString>& variables = a.variables;
    // Text is measured and drawn through Qt's font database, which only a GUI application
    // object (offscreen platform is enough) provides.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw CommandError("reports need the tool to run under a Qt GUI application (QGuiApplication) to "
                           "draw text; this build's main() creates a core application only");

    // Variables and functions are answered by the template data module's own handlers, which
    // read the login values from the application object and the login globals.
    suite::ApplicationObject::instance().setTag(login.company);
    // Process-wide values, set before the layout is loaded and before the handlers that read them
    // are attached. A second run in the same process overwrites them.
    suite::gStCodiUsua = login.user;
    suite::gStNombProg = login.program;
    suite::TBwFrxDBComponents::registerClasses();

    report::Report r;
    const QString& layout = a.layout;
    // Built-in names are tried first, so a file of the same name has to be given with a path, such
    // as ./NAME.
    if (module::BuiltinLayouts::names().contains(layout))
        module::BuiltinLayouts::build(layout, r);
    else
        readLayoutFile(layout, codePage, r);
    // Filled before the step is called, which may already rely on it.
    if (info) {
        const bool builtin = module::BuiltinLayouts::names().contains(layout);
        info->pdf = builtin ? report::PdfSettings() : report::PdfSettings::forLayout(r);
        // The layout's own name comes first, then the built-in name or the file's name:
        // dir/invoice.v2.fr3 gives invoice.v2, as only the last extension is cut off.
        info->name = r.properties().value(u"ReportOptions.Name").trimmed();
        // A layout from standard input has no file name to lend: the export's own default stands.
        if (info->name.isEmpty() && !InputFile::isStandardInput(layout))
            info->name = builtin ? layout : QFileInfo(layout).completeBaseName();
        if (info->pdf.title.isEmpty())
            info->pdf.title = info->name;
    }
    CompanyWordsConnection words(database, login.company);
    module::TDtmGnPplad handlers;
    // The template list's own layout: the handlers are told of it, and the report functions are
    // registered only for other layouts.
    const bool listReport = layout == QLatin1String("frxRptGnPplad");
    handlers.attachReportHandlers(r, listReport);
    words.serve(handlers, r);
    if (!listReport)
        handlers.registerReportFunctions(r);

    if (!variables.isEmpty()) {
        // The handler set so far is copied into the capture before the new one replaces it, so
        // this has to come after the handlers are attached. A --var value wins over the handler's
        // answer and arrives as text; other names go on to the earlier handler.
        r.onGetValue = [inner = r.onGetValue, variables](const QString& name, QVariant& value) {
            const auto it = variables.constFind(name.toUpper());
            if (it != variables.constEnd())
                value = *it;
            else if (inner)
                inner(name, value);
        };
    }
    report::ReportPreparer preparer(r);
    if (startTime.isValid())
        preparer.setStartTime(startTime);
    if (!locale.isEmpty()) {
        const QLocale l(locale);
        // QLocale turns a name it does not know into the C locale, so C is accepted only when it
        // was asked for by that name.
        if (l.language() == QLocale::C && locale != QLatin1String("C"))
            throw CommandError("--locale needs a language and country such as es_CO, not '" + locale.toStdString() + "'");
        preparer.formatSettings() = report::formatSettingsFor(l);
        // gStDateFormat reads the process's settings: the chosen locale's.
        QLocale::setDefault(l);
    } else {
        // Without --locale only the short date format is replaced; the other settings stay as the
        // preparer has them.
        preparer.formatSettings().shortDateFormat = module::TDtmGnPplad::shortDateFormat();
    }
    // Built before DataBinding, which needs the names bound to files to know what it must not
    // open.
    CsvBinding csv(r, csvFiles);
    csv.offer(r, preparer);
    DataBinding binding(r, database, login, csv.names());
    // Null when nothing reads the database. The handlers get the connection before bind(), because
    // evaluating the query parameters there may already call them.
    if (data::SDCOMConnection* connection = binding.connection())
        handlers.bindConnection(connection);
    binding.bind(preparer);
    // A step takes over the preparation and its result is returned as it is; without one the
    // report is prepared completely in memory.
    return step ? step(preparer) : preparer.prepare();
}
} // namespace vgn::tools
