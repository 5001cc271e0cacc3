// The template data module: every dataset of the template screen (templates, their
// field rows, graph image and approval stages, permissions, company header, scratch
// datasets), the data sources over them, and the record rules attached to their events.
#pragma once

#include "suite/core/DesignerOptions.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <memory>

namespace vgn::data {
class Field;
class SClientDataSet;
class SDataSource;
class SDCOMConnection;
} // namespace vgn::data

namespace vgn::report {
class PreparedReport;
class Report;
} // namespace vgn::report

namespace vgn::suite {
class ClientDataSetReportAdapter;
class TBwFrxDBComponents;
} // namespace vgn::suite

namespace vgn::module {

class ScreenControls;

class TDtmGnPplad : public QObject
{
    Q_OBJECT
public:
    // Builds every dataset, field and data source and attaches the rules; opens nothing
    // and talks to no server until a connection is bound.
    explicit TDtmGnPplad(QObject* owner = nullptr);
    ~TDtmGnPplad() override;

    // The screen's controls the rules reach (tab, pages, query button, login user code,
    // company list). Also binds the screen's DCOMCnction when it has one. May be null.
    void setScreen(ScreenControls* screen);
    ScreenControls* screen() const { return screen_; }
    // Every dataset's remote server, and the server the rules call methods on.
    void bindConnection(data::SDCOMConnection* connection);
    data::SDCOMConnection* connection() const { return connection_; }
    // The relations module's single-entry catalogue query QryConsGnRelac (parameter
    // PIN_COD_OPCI, column NOM_OPCI): source of the field rows' names.
    void setCatalogueQuery(data::SClientDataSet* qryConsGnRelac) { qryConsGnRelac_ = qryConsGnRelac; }
    data::SClientDataSet* catalogueQuery() const { return qryConsGnRelac_; }
    // Attaches the after-scroll and before-post rules to QryGnPplad again, replacing
    // whatever another party attached (the screen does this after its own creation).
    void attachTemplateRules();

    // --- Datasets and data sources (named as the components) -----------------------------
    data::SClientDataSet* QryGnPplad = nullptr;
    data::SClientDataSet* SClntGnPplad = nullptr;
    data::SClientDataSet* QryGnPepla = nullptr;
    data::SClientDataSet* QryGnEmpre = nullptr;
    data::SClientDataSet* SClntDtStTemporal = nullptr;
    data::SClientDataSet* QryTemporal = nullptr;
    data::SClientDataSet* SClntDtStGnGrpla = nullptr;
    data::SClientDataSet* QryDQBE = nullptr;
    data::SClientDataSet* QryGnDplad = nullptr;
    data::SClientDataSet* SClntGnDfadc = nullptr;

    data::SDataSource* DtsGnDplad = nullptr;
    data::SDataSource* SDtsGnGrpla = nullptr;
    data::SDataSource* DtsGnDfadc = nullptr;
    data::SDataSource* DtsPDQBE = nullptr;

    // --- Template rules (QryGnPplad) --------------------------------------------------------
    void QryGnPpladNewRecord(data::SClientDataSet& dataSet);
    void QryGnPpladAfterEdit(data::SClientDataSet& dataSet);
    // Throws DataError with the message to show when the workflow data is incomplete.
    void QryGnPpladBeforePost(data::SClientDataSet& dataSet);
    // Throws DataError when the template has permissions.
    void QryGnPpladBeforeDelete(data::SClientDataSet& dataSet);
    void QryGnPpladAfterScroll(data::SClientDataSet& dataSet);
    void QryGnPpladCalcFields(data::SClientDataSet& dataSet);
    void QryGnPpladUSA_DQBEValidate(data::Field& sender);
    // Throws DataError with the message to show when the server refused a new template
    // because its code was taken meanwhile; otherwise returns and the refusal goes on.
    void QryGnPpladPostError(data::SClientDataSet& dataSet, const std::exception& refusal);

    // --- Detail rules -------------------------------------------------------------------------
    // Throws DataError unless the template is saved and not being edited.
    void QryGnDpladBeforeInsert(data::SClientDataSet& dataSet);
    void QryGnDpladBeforePost(data::SClientDataSet& dataSet);
    void QryGnDpladCalcFields(data::SClientDataSet& dataSet);
    void SClntDtStGnGrplaNewRecord(data::SClientDataSet& dataSet);
    void SClntGnDfadcNewRecord(data::SClientDataSet& dataSet);
    void SClntGnDfadcCalcFields(data::SClientDataSet& dataSet);

    // --- Name lookups on SClntDtStTemporal (one server request each; empty when no row) ---
    QString BuscarNombreDocumento();
    QString BuscarNombreTipo();
    QString BuscarNombreEmpleado();
    QString BuscarNombreResponsableEtapa();
    // The code a new template of the current company is offered: one above every code the
    // company's templates, or rows left by a template deleted long ago, use (1 when none).
    int BuscarSiguienteCodigo();
    // Whether the current company has a template of this code.
    bool ExistePlantilla(int codPpla);

    // Deletes every approval stage of the current template on the server (EjecutarSQL),
    // inside the user action in progress. Returns true; errors propagate.
    bool BorrarEtapasFlujo();
    // The application server's date and time.
    QDateTime BuscarFechaServidor();

    // The login values as the rules read them at the moment of use.
    int currentCompany() const;
    QString loginUser() const;
    QString programName() const;

    // --- Report objects (DGnPpladReports.cpp), created with the module -----------------------
    report::Report* frxRptInicial = nullptr;  // the starting layout of a template without one
    report::Report* frxRptDesign = nullptr;   // the working report every edit loads
    report::Report* frxRptGnPplad = nullptr;  // the templates list
    suite::DesignerOptions frxDesigner;
    suite::ClientDataSetReportAdapter* frxDBDtsDQBE = nullptr;    // QryDQBE, left open after a run
    suite::ClientDataSetReportAdapter* frxDBDtsGnPplad = nullptr; // QryGnPplad
    suite::ClientDataSetReportAdapter* frxDBDtsGnEmpre = nullptr; // QryGnEmpre
    suite::TBwFrxDBComponents* BwFrxDBComponents1 = nullptr;

    // Edits the current template's layout in the designer and puts the result into PLA_PPLA,
    // leaving QryGnPplad in edit state (the row is stored by the ordinary post). Throws with
    // the message to show when the designed query is not prepared, the backup cannot be written
    // (or the template's name cannot name a file), or the designer fails on a new layout.
    void EditarPlantilla();

    // The report engine's handlers: variable values (substring tests on the starting and working
    // reports, exact tests on the list) and the registered functions (amounts in words).
    void frxRptDesignGetValue(const QString& VarName, QVariant& Value);
    void frxRptGnPpladGetValue(const QString& VarName, QVariant& Value);
    // Throws what the conversions throw, or vgn::Error for missing or unreadable arguments.
    void frxRptDesignUserFunction(const QString& MethodName, const QVariantList& Params, QVariant& Result);
    // Attaches the handlers of the starting/working reports (or of the list) to another report.
    void attachReportHandlers(report::Report& report, bool listReport);
    // Registers the four functions on another report as on the working report (those it has
    // already are left alone).
    void registerReportFunctions(report::Report& report);
    // Whether the report function of that name (any letter case) writes with the company's
    // currency words, read through QryTemporal: a run that calls it needs a bound connection.
    static bool readsCompanyWords(const QString& functionName);

    // Prepares a report with the module's data: its TBwFrxDataSet queries over the connection,
    // the module's report datasets it lists, and the run's date format. Datasets of the module
    // are brought back to the row they stood on.
    report::PreparedReport prepareReport(report::Report& report);
    // The templates list over QryGnPplad as the screen holds it, with the company header of
    // the current company.
    report::PreparedReport prepareListReport();
    // When valid, the date and time the module's reports print as the run's (a fixed one makes
    // the same data print the same pages); otherwise the moment of preparation.
    QDateTime reportStartTime;

    // The short date format of the process's format settings, in the report engine's notation
    // (dd/mm/yyyy).
    static QString shortDateFormat();
    // The folder migrated layouts are backed up in: <profile>/Desktop/<user>/Plantillas
    // Reporteador/ with this platform's separators; the profile is USERPROFILE when set, else
    // the home folder. Throws vgn::Error when the user code cannot name a folder.
    QString backupFolder() const;
    // The backup file of a template named `nomPpla` inside `folder`. Throws vgn::Error when the
    // name is empty, holds a path separator, a parent reference or a character not allowed in
    // file names.
    static QString backupFileName(const QString& folder, const QString& nomPpla);
    // The migration of a layout's text to the suite's report query: "TfrxADOQuery" becomes
    // "TBwFrxDataSet" (exact letter case), CommandTimeout="<digits>" and LockType="<word>"
    // assignments are deleted in any letter case.
    static QString migrateLayoutText(const QString& layout);

private:
    void createReportObjects();
    void DataModuleCreate();
    void attachDesignQuery(bool attach);
    void createTemplateDataSets();
    void createDetailDataSets();
    void createOtherDataSets();
    void attachRules();
    data::SClientDataSet* makeDataSet(const char* name, const char* provider, bool auditFields);
    data::SDataSource* makeDataSource(const char* name, data::SClientDataSet* dataSet);
    // The shared lookup procedure: `lines` with :COD_EMPR and the second parameter (none
    // when `param` is empty).
    data::SClientDataSet& runLookup(const QStringList& lines, const QString& param, const QVariant& value,
                                    bool asDouble);
    QString employeeName(const QVariant& code);
    void setQueryDesignTabVisible(bool visible);

    ScreenControls* screen_ = nullptr;
    data::SDCOMConnection* connection_ = nullptr;
    data::SClientDataSet* qryConsGnRelac_ = nullptr;
    std::shared_ptr<void> reportObjects_; // owns the report objects above
};

} // namespace vgn::module
