// The template data module's report objects: the starting layout, the working report and the
// templates list, the report datasets over the module's datasets, the report functions and the
// handlers that answer the engine, and running these reports with the module's data.
#include "module/core/DGnPplad.h"

#include "base/Error.h"
#include "data/SClientDataSet.h"
#include "module/core/BuiltinLayouts.h"
#include "module/core/MailSettings.h"
#include "module/core/ScreenControls.h"
#include "module/core/UMontoEscrito.h"
#include "report/layout/ReportPreparer.h"
#include "report/model/DataSetComponent.h"
#include "report/model/Report.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/ClientDataSetReportAdapter.h"
#include "suite/core/TBwFrxDBComponents.h"

#include <QDir>
#include <QHash>
#include <QLocale>
#include <QScopeGuard>

namespace vgn::module {

using data::SClientDataSet;
using suite::ClientDataSetReportAdapter;

namespace {

// What decides an embedded query's fields: the statements and parameters of the report's
// queries, in layout order.
void addQuerySignature(const report::ReportComponent& c, QString& out)
{
    // The walk visits a component before its children, so the text depends on the queries' order
    // as well as their contents. Control characters close each part so that neighbours cannot run
    // together: user name "A" with statement "BC" gives a different text from "AB" with "C".
    if (const auto* q = dynamic_cast<const report::DataSetComponent*>(&c)) {
        out += q->userName() + QChar(1) + q->sql() + QChar(1);
        try {
            for (const report::QueryParameter& p : q->parameters())
                out += p.name + QChar(2) + p.dataType + QChar(2) + p.expression + QChar(1);
        } catch (const std::exception&) {
            out += QChar(3); // a damaged parameter list: the open reports it
        }
    }
    for (const auto& child : c.children())
        addQuerySignature(*child, out);
}

// Two equal results mean that field names learned earlier still hold. A report without queries
// gives an empty text.
QString querySignature(const report::Report& report)
{
    QString out;
    addQuerySignature(report, out);
    return out;
}

// One signature covers the whole report, so a change in one query discards the names of all of
// them. A new cache has an empty signature, which equals that of a report without queries: in that
// case nothing is opened and every name stays unknown.
struct QueryFieldCache
{
    QString signature;
    QHash<QString, QStringList> fields; // by upper-case user name
};

// Owner of what the module's public report pointers refer to, so those pointers are valid only
// while this object lives. The adapters are declared after the reports and are therefore destroyed
// before them.
struct ReportObjects
{
    report::Report inicial;
    report::Report design;
    report::Report list;
    std::unique_ptr<ClientDataSetReportAdapter> dqbe;
    std::unique_ptr<ClientDataSetReportAdapter> gnPplad;
    std::unique_ptr<ClientDataSetReportAdapter> gnEmpre;
};

const QString kCategory = QStringLiteral("Funciones Velmor");

// A function's script declaration, with separate descriptions for the starting and the working
// report. The text is stored as UTF-8 and must be read with fromUtf8, or the accented letters
// would be spoiled.
struct FunctionSpec
{
    const char* declaration;
    const char* inicialDescription;
    const char* designDescription;
};

// In registration order.
const FunctionSpec kFunctions[] = {
    {"Function ValorEscrito(pExValor:Extended):string;", "Convierte un valor numérico a Letras",
     "Convierte un valor numérico a Letras"},
    {"Function ValorEscritoAlterno(pExValor:Extended;pBoIncluye:Boolean):string;",
     "Convierte un valor numérico a Letras", "Convierte un valor numérico a Letras"},
    {"Function DeletrearNumero(pStValor,pStSeparador: string):string;",
     "Devuelve un string del número enviado por parámetro", "Devuelve un string del número enviado por parámetro"},
    {"Function NumeroEscrito(pDoValor: Double):string;", "Devuelve el número en letras",
     "Devuelve un número en letras"},
};

// Counts arguments from 0, while the error message counts from 1: index 0 missing is reported as
// argument 1. The number passes through a double, so the wider return type adds no precision.
long double realArgument(const QString& function, const QVariantList& params, int index)
{
    if (index >= params.size())
        throw Error(QStringLiteral("%1: falta el argumento %2").arg(function).arg(index + 1));
    const QVariant& v = params.at(index);
    bool ok = false;
    const double d = v.toDouble(&ok);
    // Text that reads as a number is accepted; a null value is refused instead of being written
    // out as zero.
    if (!ok || v.isNull())
        throw Error(QStringLiteral("%1: el argumento %2 ('%3') no es un número").arg(function).arg(index + 1).arg(v.toString()));
    return d;
}

// Only an absent argument is an error. A null one becomes empty text.
QString textArgument(const QString& function, const QVariantList& params, int index)
{
    if (index >= params.size())
        throw Error(QStringLiteral("%1: falta el argumento %2").arg(function).arg(index + 1));
    return params.at(index).toString();
}

// Tries a real boolean first, then a whole number, then the words True and False in any letter
// case. The text "0" gives false at the number step, " true " gives true after trimming, and "yes"
// throws.
bool booleanArgument(const QString& function, const QVariantList& params, int index)
{
    if (index >= params.size())
        throw Error(QStringLiteral("%1: falta el argumento %2").arg(function).arg(index + 1));
    const QVariant& v = params.at(index);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    bool ok = false;
    const qlonglong n = v.toLongLong(&ok);
    if (ok)
        return n != 0;
    const QString t = v.toString().trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    throw Error(QStringLiteral("%1: el argumento %2 ('%3') no es lógico").arg(function).arg(index + 1).arg(t));
}

// A dataset the run moves, put back on its row afterwards.
struct PositionKeeper
{
    // Takes a null adapter or a closed dataset as nothing to keep, and clears the pointer so that
    // the destructor never restores a position that was not saved.
    explicit PositionKeeper(ClientDataSetReportAdapter* a) : adapter(a)
    {
        if (adapter && adapter->dataSet().isActive())
            adapter->savePosition();
        else
            adapter = nullptr;
    }
    // Runs when the preparation throws as well. The dataset is tested again because the run may
    // have closed it, leaving no row to return to.
    ~PositionKeeper()
    {
        if (adapter && adapter->dataSet().isActive())
            adapter->restorePosition();
    }
    ClientDataSetReportAdapter* adapter;
};

} // namespace

// The three datasets the adapters wrap must exist before this call, since they are dereferenced
// here. The script functions are not added here but in DataModuleCreate, which needs the reports
// built by this method.
void TDtmGnPplad::createReportObjects()
{
    auto objects = std::make_shared<ReportObjects>();
    // The shared pointer to void keeps the deleter of the real type, so the header can own the
    // objects without knowing ReportObjects.
    reportObjects_ = objects;
    frxRptInicial = &objects->inicial;
    frxRptDesign = &objects->design;
    frxRptGnPplad = &objects->list;
    BuiltinLayouts::buildInicial(*frxRptInicial);
    BuiltinLayouts::buildDesign(*frxRptDesign);
    BuiltinLayouts::buildGnPplad(*frxRptGnPplad);
    attachReportHandlers(*frxRptInicial, false);
    attachReportHandlers(*frxRptDesign, false);
    attachReportHandlers(*frxRptGnPplad, true);

    // This adapter is offered to no report here; attachDesignQuery adds it to the working report
    // or takes it out for each template edited.
    objects->dqbe = std::make_unique<ClientDataSetReportAdapter>(*QryDQBE, QStringLiteral("frxDBDtsDQBE"),
                                                                 QStringLiteral("QryDQBE"));
    objects->gnPplad = std::make_unique<ClientDataSetReportAdapter>(*QryGnPplad, QStringLiteral("frxDBDtsGnPplad"),
                                                                    QStringLiteral("QryGnPplad"));
    objects->gnEmpre = std::make_unique<ClientDataSetReportAdapter>(*QryGnEmpre, QStringLiteral("frxDBDtsGnEmpre"),
                                                                    QStringLiteral("QryGnEmpre"));
    frxDBDtsDQBE = objects->dqbe.get();
    frxDBDtsGnPplad = objects->gnPplad.get();
    frxDBDtsGnEmpre = objects->gnEmpre.get();
    frxRptGnPplad->dataSets().offer(frxDBDtsGnPplad);
    frxRptGnPplad->dataSets().offer(frxDBDtsGnEmpre);

    BwFrxDBComponents1 = new suite::TBwFrxDBComponents(this);

    // The designer's preview runs the working report's queries as a print would; the last
    // preview's queries stay open until the next one (the preview window reads them no more,
    // but its preparation may outlive this call).
    frxDesigner.applicationVariables = {QStringLiteral("gSmCodEmpr"), QStringLiteral("gStCodUsua"),
                                        QStringLiteral("gStDateFormat"), QStringLiteral("gStNomProg")};
    // The holder outlives each preview call and is shared by copies of the handler. A new run is
    // opened before the assignment releases the previous one, so if opening throws, the previous
    // run stays in place.
    auto previewQueries = std::make_shared<std::unique_ptr<suite::TBwFrxDBComponents::Run>>();
    frxDesigner.bindPreview = [this, previewQueries](report::ReportPreparer& preparer) {
        preparer.formatSettings().shortDateFormat = shortDateFormat();
        *previewQueries = BwFrxDBComponents1->open(*frxRptDesign);
        for (report::ReportDataSet* ds : (*previewQueries)->dataSets())
            preparer.addDataSet(ds);
    };
    // The designer's preview mails through the module's server.
    frxDesigner.mailServer = [] { return MailSettings::smtp(); };
    // The data tree and the design check learn an embedded query's fields by running the
    // report's queries once; they run again only when a statement or a parameter changed.
    auto known = std::make_shared<QueryFieldCache>();
    frxDesigner.fieldNames = [this, known](const QString& userName) -> std::optional<QStringList> {
        const QString signature = querySignature(*frxRptDesign);
        // The new signature is stored before the queries are opened. A failing query is therefore
        // not run again at each request for names, only after a statement or parameter changes.
        if (signature != known->signature) {
            known->signature = signature;
            known->fields.clear();
            try {
                // The run lasts only for this block; the names are copied into the cache before it
                // is released.
                const std::unique_ptr<suite::TBwFrxDBComponents::Run> run = BwFrxDBComponents1->open(*frxRptDesign);
                for (report::ReportDataSet* ds : run->dataSets())
                    known->fields.insert(ds->userName().toUpper(), ds->fieldNames());
            } catch (const std::exception&) {
                // A query that does not open: its fields stay unknown and are not judged.
            }
        }
        // No value means the fields are unknown, which differs from a known dataset with an empty
        // field list.
        const auto it = known->fields.constFind(userName.toUpper());
        if (it == known->fields.constEnd())
            return std::nullopt;
        return *it;
    };
}

// Must follow createReportObjects, which sets both pointers. The templates list gets no script
// functions.
void TDtmGnPplad::DataModuleCreate()
{
    for (const FunctionSpec& f : kFunctions) {
        const QString declaration = QString::fromUtf8(f.declaration);
        frxRptInicial->addFunction(declaration, kCategory, QString::fromUtf8(f.inicialDescription));
        frxRptDesign->addFunction(declaration, kCategory, QString::fromUtf8(f.designDescription));
    }
}

void TDtmGnPplad::registerReportFunctions(report::Report& report)
{
    for (const FunctionSpec& f : kFunctions) {
        const QString declaration = QString::fromUtf8(f.declaration);
        // The probe serves only to get the function's name out of its declaration, so that the
        // search uses the name the report itself would register.
        const report::ReportFunction probe{declaration, kCategory, QString()};
        if (!report.findFunction(probe.name()))
            report.addFunction(declaration, kCategory, QString::fromUtf8(f.designDescription));
    }
}

// Must agree with the dispatch in frxRptDesignUserFunction: the three names here are those whose
// branch passes the company and QryTemporal. DeletrearNumero works from its arguments alone.
bool TDtmGnPplad::readsCompanyWords(const QString& functionName)
{
    const QString name = functionName.toUpper();
    return name == QLatin1String("VALORESCRITO") || name == QLatin1String("VALORESCRITOALTERNO") ||
           name == QLatin1String("NUMEROESCRITO");
}

// Replaces handlers the report already had. They capture this module, so the report must not be
// run after the module is destroyed.
void TDtmGnPplad::attachReportHandlers(report::Report& report, bool listReport)
{
    if (listReport)
        report.onGetValue = [this](const QString& n, QVariant& v) { frxRptGnPpladGetValue(n, v); };
    else
        report.onGetValue = [this](const QString& n, QVariant& v) { frxRptDesignGetValue(n, v); };
    report.onUserFunction = [this](const QString& m, const QVariantList& p, QVariant& r) {
        frxRptDesignUserFunction(m, p, r);
    };
}

// The tests are independent, so the last match wins: a name containing both gSmCodEmpr and
// gStCodUsua gets the login user. With no match, Value keeps what the engine put there.
void TDtmGnPplad::frxRptDesignGetValue(const QString& VarName, QVariant& Value)
{
    if (VarName.contains(QLatin1String("gSmCodEmpr")))
        Value = currentCompany();
    if (VarName.contains(QLatin1String("gStNomProg")))
        Value = programName();
    if (VarName.contains(QLatin1String("gStCodUsua")))
        Value = loginUser();
    if (VarName.contains(QLatin1String("gStDateFormat")))
        Value = shortDateFormat();
}

// The list answers only these two names; the company code and program name are left to the engine.
void TDtmGnPplad::frxRptGnPpladGetValue(const QString& VarName, QVariant& Value)
{
    if (VarName == QLatin1String("gStCodUsua"))
        Value = loginUser();
    if (VarName == QLatin1String("gStDateFormat"))
        Value = shortDateFormat();
}

// An unknown name leaves Result untouched. Argument order differs between script and conversion:
// ValorEscritoAlterno(100, True) has the amount first, while MontoEnLetras takes the flag before
// the amount.
void TDtmGnPplad::frxRptDesignUserFunction(const QString& MethodName, const QVariantList& Params, QVariant& Result)
{
    const QString name = MethodName.toUpper();
    if (name == QLatin1String("VALORESCRITO"))
        Result = ValorEscrito(realArgument(MethodName, Params, 0), currentCompany(), QryTemporal);
    else if (name == QLatin1String("DELETREARNUMERO"))
        Result = DeletrearDigitos(textArgument(MethodName, Params, 0), textArgument(MethodName, Params, 1));
    else if (name == QLatin1String("NUMEROESCRITO"))
        Result = NumeroConDecimales(currentCompany(), QryTemporal, realArgument(MethodName, Params, 0));
    else if (name == QLatin1String("VALORESCRITOALTERNO"))
        Result = MontoEnLetras(currentCompany(), QryTemporal, booleanArgument(MethodName, Params, 1),
                               realArgument(MethodName, Params, 0));
}

QString TDtmGnPplad::shortDateFormat()
{
    // Qt writes the month as M, the engine (as Delphi) as m; days and years read the same.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    // For example, dd/MM/yyyy becomes dd/mm/yyyy.
    format.replace(QLatin1Char('M'), QLatin1Char('m'));
    return format;
}

report::PreparedReport TDtmGnPplad::prepareReport(report::Report& report)
{
    report::ReportPreparer preparer(report);
    preparer.formatSettings().shortDateFormat = shortDateFormat();
    if (reportStartTime.isValid())
        preparer.setStartTime(reportStartTime);
    // The embedded queries must be open and added before prepare, and this local keeps them open
    // until it has finished.
    const std::unique_ptr<suite::TBwFrxDBComponents::Run> queries = BwFrxDBComponents1->open(report);
    for (report::ReportDataSet* ds : queries->dataSets())
        preparer.addDataSet(ds);
    // Declared after the queries, the keepers are destroyed first: rows are put back once the
    // pages are prepared, before the queries are released. Only datasets this report lists are
    // kept.
    PositionKeeper keepDqbe(report.dataSets().contains(frxDBDtsDQBE) ? frxDBDtsDQBE : nullptr);
    PositionKeeper keepTemplates(report.dataSets().contains(frxDBDtsGnPplad) ? frxDBDtsGnPplad : nullptr);
    return preparer.prepare();
}

report::PreparedReport TDtmGnPplad::prepareListReport()
{
    // The header follows the company in force, also when the list is printed before the
    // screen has opened it.
    const int company = currentCompany();
    data::Param& param = QryGnEmpre->paramByName(QStringLiteral("PSM_COD_EMPR"));
    // With the header open on company 3 and company 5 current, the query is closed, given 5 and
    // opened again; on the same company the open rows are reused.
    if (!QryGnEmpre->isActive() || param.value().toInt() != company) {
        QryGnEmpre->close();
        param.setAsSmallInt(company);
        QryGnEmpre->open();
    }
    // A template query already open is printed without being read again. Both datasets stay open
    // afterwards.
    if (!QryGnPplad->isActive())
        QryGnPplad->open();
    return prepareReport(*frxRptGnPplad);
}

} // namespace vgn::module
