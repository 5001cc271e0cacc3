// The template data module: every dataset of the template screen (templates, their
// field rows, graph image and approval stages, permissions, company header, scratch
// datasets), the data sources over them, and the record rules attached to their events.
#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>

namespace vgn::data {
class Field;
class SClientDataSet;
class SDataSource;
class SDCOMConnection;
} // namespace vgn::data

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

    // Deletes every approval stage of the current template on the server (EjecutarSQL),
    // inside the user action in progress. Returns true; errors propagate.
    bool BorrarEtapasFlujo();
    // The application server's date and time.
    QDateTime BuscarFechaServidor();

    // The login values as the rules read them at the moment of use.
    int currentCompany() const;
    QString loginUser() const;

private:
    void createTemplateDataSets();
    void createDetailDataSets();
    void createOtherDataSets();
    void attachRules();
    data::SClientDataSet* makeDataSet(const char* name, const char* provider, bool auditFields);
    data::SDataSource* makeDataSource(const char* name, data::SClientDataSet* dataSet);
    // The shared lookup procedure: `lines` with :COD_EMPR and the second parameter.
    data::SClientDataSet& runLookup(const QStringList& lines, const QString& param, const QVariant& value,
                                    bool asDouble);
    QString employeeName(const QVariant& code);
    void setQueryDesignTabVisible(bool visible);

    ScreenControls* screen_ = nullptr;
    data::SDCOMConnection* connection_ = nullptr;
    data::SClientDataSet* qryConsGnRelac_ = nullptr;
};

} // namespace vgn::module
