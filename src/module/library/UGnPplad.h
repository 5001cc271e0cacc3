// The template screen TFrmGnPplad: the master form with the template's own controls in
// its record view, the workflow and query-design tabs, the enabling rules of the workflow
// sections, the lookup buttons, the merge tags and the graph image. It serves the data
// modules' narrow screen interface. Controls are members under their given names.
#pragma once

#include "module/core/ScreenControls.h"
#include "suite/widgets/TfrmFormaMaestro.h"

#include <QColor>
#include <QList>
#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace vgn::suite {
class TDBCheckBox;
class TDBEdit;
class TDBImage;
class TDBMemo;
class TVMDBQbeButton;
class TVNavegador;
class TVNotas;
class TVPField;
class TVelmorDBgrid;
class VirtualStringTree;
class VirtualStringTreeView;
} // namespace vgn::suite

namespace vgn::module {

class QueryGeneration;

// Which master-frame control a report click came from.
enum class ReportControl { spbPreview, Imprimir3, spbReporte, Imprimir1, PrepararPgina1 };

class TFrmGnPplad : public suite::TfrmFormaMaestro, public ScreenControls
{
    Q_OBJECT
public:
    explicit TFrmGnPplad(QWidget* parent = nullptr);
    ~TFrmGnPplad() override;

    // Colours of the state and enabling rules.
    static QColor windowColor();     // clWindow
    static QColor buttonFaceColor(); // clBtnFace: disabled data edits
    static QColor infoColor();       // clInfoBk: the list's code column while inserting
    static QColor readOnlyColor();   // RGB(233, 233, 233): the code while not inserting

    // The merge tags of CbxTags, in order.
    static const QStringList& tagItems();

    // --- Record view ---------------------------------------------------------------------
    QGroupBox* GrpBxPlantilla = nullptr;
    suite::TDBEdit* DBEdtCodPpla = nullptr;
    suite::TDBEdit* DBENOM_PPLA = nullptr;
    suite::TVNotas* VNotas = nullptr;
    QToolButton* SpdBtnEdtRepo = nullptr;
    suite::TDBCheckBox* DBChckBxMAN_FLWT = nullptr;
    suite::TDBCheckBox* DBChkBUsaDqbe = nullptr;
    QTabWidget* PageControl2 = nullptr;
    QWidget* TbsFlujoTareas = nullptr;
    QWidget* TbsSQLQbe = nullptr;

    // --- Workflow tab ----------------------------------------------------------------------
    suite::TDBCheckBox* DBChckBxMAN_ONLI = nullptr;
    suite::TDBCheckBox* DBChckBxMAN_PAKC = nullptr;
    suite::TDBCheckBox* DBChckBxMAN_INGD = nullptr;
    suite::TDBCheckBox* DBChckBxEMA_NOTI = nullptr;
    suite::TDBCheckBox* DBChckBxMAN_DGST = nullptr;
    suite::TDBCheckBox* DBChckBxMAN_FLAD = nullptr;
    suite::TDBEdit* DBECOD_TIPO = nullptr;
    suite::TDBEdit* DBEDtfNmbTipo = nullptr;
    suite::TVPField* VPFieldRMT_TIPO = nullptr;
    suite::TDBEdit* DBECOD_DOCU = nullptr;
    suite::TDBEdit* DBEDtfNmbDocumento = nullptr;
    suite::TVPField* VPFieldCOD_DOCU = nullptr;
    suite::TDBEdit* DBECOD_GENE = nullptr;
    suite::TDBEdit* DBEDtfNmbEmpleado = nullptr;
    suite::TVPField* VPFieldCOD_GENE = nullptr;
    suite::TDBEdit* DBEKEY_FLDS = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TbShtTextosCorreo = nullptr;
    QComboBox* CbxTags = nullptr;
    suite::TDBMemo* DBMemoTXT_NOTI = nullptr;
    QWidget* TbShtGrafo = nullptr;
    suite::TDBCheckBox* DBChckBxMAN_GRAF = nullptr;
    suite::TDBCheckBox* DBChckBxMAN_MKWR = nullptr;
    suite::TDBImage* DBImageGRA_DGST = nullptr;
    QToolButton* SpdBttnLoadGrafo = nullptr;
    QWidget* TbShtFlujoAprobacion = nullptr;
    suite::TVelmorDBgrid* DBGridEtapas = nullptr;
    suite::TVPField* VPFieldCOD_RTFA = nullptr;
    suite::TVMDBQbeButton* VMDBQbeEtapas = nullptr;
    suite::TVNavegador* VNvgdEtapas = nullptr;

    // --- Query-design tab -------------------------------------------------------------------
    suite::VirtualStringTree* VstGnRelacTree = nullptr; // the catalogue's nodes
    suite::VirtualStringTreeView* VstGnRelac = nullptr;
    QTabWidget* PgCDatos = nullptr;
    QWidget* Campos = nullptr;
    QWidget* SQL = nullptr;
    QPushButton* BitBtnGenerarSQL = nullptr;
    suite::TVelmorDBgrid* DBGGnDplad = nullptr;
    QPlainTextEdit* memoSql = nullptr;
    // objectName "VmDBQbeSQL"; the interface's VmDBQbeSQL() returns its core.
    suite::TVMDBQbeButton* VmDBQbeSQLButton = nullptr;
    suite::TVelmorDBgrid* VelmorDBgrid1 = nullptr;

    // --- Master form ---------------------------------------------------------------------------
    void FormCreate() override;
    void dtsFrmStateChange(data::SDataSource& sender) override;
    void dtsFrmDataChange(data::SDataSource& sender, data::Field* field) override;
    void cmbEmpresaChange() override;

    // --- Enabling rules --------------------------------------------------------------------------
    void AplicarFlujoRegistro();
    void HabilitarFlujoTareas(bool f);
    void HabilitarTextosCorreo(bool f);
    void HabilitarFirmaDigital(bool f);
    void HabilitarGrafo(bool f);
    void HabilitarInterfazDocumental(bool f);
    void HabilitarDocumentoAsociado(bool f);
    void MostrarFlujoAprobacion(bool f);

    // --- Click rules (run after the box has stored its value) --------------------------------------
    void DBChckBxMAN_FLWTClick();
    void DBChckBxMAN_DGSTClick();
    void DBChckBxMAN_INGDClick();
    void DBChckBxMAN_PAKCClick();
    void DBChckBxEMA_NOTIClick();
    void DBChckBxMAN_GRAFClick();
    void DBChckBxMAN_FLADClick();
    void DBChkBUsaDqbeClick();

    // --- Lookups (UGnPpladLookups.cpp); each throws what the picker or the server throws --------
    void VPFieldRMT_TIPOClick(suite::TVPField& sender);
    void VPFieldCOD_DOCUClick(suite::TVPField& sender);
    void VPFieldCOD_GENEClick(suite::TVPField& sender);
    void VPFieldCOD_RTFAClick(suite::TVPField& sender);
    void DBGridEtapasEditButtonClick();
    void VMDBQbeEtapasClick(bool& abort);
    void VMDBQbeEtapasSetupParametros();

    // --- Tags and graph image (UGnPpladLookups.cpp) -----------------------------------------------
    void CbxTagsClick();
    // Throws DataError when the template is being inserted, the file is no picture, or
    // the server refuses the row; the graph row is untouched in the first two cases.
    void SpdBttnLoadGrafoClick();

    // --- Report buttons (UGnPpladReports.cpp) ------------------------------------------------------
    void SpdBtnEdtRepoClick();
    void BtnReporteClick(ReportControl sender);

    // --- Query design ----------------------------------------------------------------------------------
    void VstGnRelacDblClick(QObject* Sender);
    void DBGGnDpladDblClick();
    void BitBtnGenerarSQLClick();
    QueryGeneration* queryGeneration() const { return queryGeneration_.get(); }

    // --- ScreenControls --------------------------------------------------------------------------------
    QString CodUsua() const override;
    QString NomProg() const override;
    data::SDCOMConnection* DCOMCnction() const override { return suite::TfrmFormaMaestro::DCOMCnction; }
    data::SClientDataSet* CdsGnEmpre() const override { return suite::TfrmFormaMaestro::CdsGnEmpre; }
    void setQueryDesignTabVisible(bool visible) override;
    bool isQueryDesignTabVisible() const override;
    void activateQueryDesignTab() override;
    void activateFieldsPage() override;
    void activateSqlPage() override;
    bool isFieldsPageVisible() const override;
    bool isSqlPageVisible() const override;
    suite::TVMDBQbe& VmDBQbeSQL() override;
    void setQueryButtonEnabled(bool enabled) override;
    QString memoSqlText() const override;
    void setMemoSqlText(const QString& text) override;
    void setBusyCursor(bool busy) override;

private:
    // UGnPpladLayout.cpp
    void buildControls();
    QWidget* buildWorkflowTab();
    QWidget* buildQueryTab();
    void configureListGrid();
    void sizeListColumns();
    void connectHandlers();

    // Sets each control's enabled state in order (data edits also get their colour), then
    // lets pending events run once.
    void HabilitarControles(const QList<QWidget*>& controls, bool f);
    // Empties the graph and stage datasets while a template is inserted and reopens them on
    // the current template's key afterwards.
    void followTemplateKey(bool inserting);
    void pedirCaptura(suite::TVPField& button, const QStringList& lines, bool editing);

    std::unique_ptr<QueryGeneration> queryGeneration_;
    QString memoText_; // memoSql's text exactly as generated (CR LF kept)
};

} // namespace vgn::module
