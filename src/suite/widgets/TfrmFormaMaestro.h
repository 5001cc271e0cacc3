// The master form every screen of the suite derives from: the frame with the navigator,
// the query-by-example, notes and print buttons and menu, the company list, the list grid
// and the record view, the audit and status panels, and the connection. FormCreate logs
// in with the login globals; a derived screen overrides the virtual handlers and calls
// the master's first. The navigator's keys act on the record from every control of the
// form (NavigatorKeys).
#pragma once

#include "suite/core/TVDatasetLog.h"

#include <QList>
#include <QWidget>

class QAction;
class QLabel;
class QMenuBar;
class QScrollArea;
class QTabWidget;
class QToolButton;
class QVBoxLayout;

namespace vgn::data {
class Field;
class SClientDataSet;
class SDataSource;
class SDCOMConnection;
} // namespace vgn::data

namespace vgn::suite {

class TVelmorDBgrid;
class TVMDBQbeButton;
class TVNavegador;
class TVNotas;
class TVmCmbCodigo;

class TfrmFormaMaestro : public QWidget
{
    Q_OBJECT
public:
    explicit TfrmFormaMaestro(QWidget* parent = nullptr);
    ~TfrmFormaMaestro() override;

    // --- Components (named as the stored definition names them) -------------------
    data::SDCOMConnection* DCOMCnction = nullptr;
    data::SClientDataSet* CdsGnEmpre = nullptr; // COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR
    data::SDataSource* dtsFrm = nullptr;        // the screen sets its dataset
    TVmCmbCodigo* cmbEmpresa = nullptr;
    TVNavegador* VNvgdrFrm = nullptr;
    TVMDBQbeButton* DBQbe1 = nullptr;
    TVNotas* NotasVelmor = nullptr;
    QToolButton* spbReporte = nullptr;
    QToolButton* spbPreview = nullptr;
    QMenuBar* MnuFrm = nullptr;
    QAction* Imprimir1 = nullptr;      // Archivo > Imprimir
    QAction* PrepararPgina1 = nullptr; // Archivo > Preparar Página
    QAction* Imprimir3 = nullptr;      // Archivo > Vista Previa
    QTabWidget* PgCtrlFrm = nullptr;   // pages TbShtLista and TbShtRegistro
    QWidget* TbShtLista = nullptr;
    QWidget* TbShtRegistro = nullptr;
    TVelmorDBgrid* DBGFrm = nullptr;   // the list view
    QScrollArea* ScrBxFrm = nullptr;   // the record view's scroll box
    QWidget* PnlRegistro = nullptr;    // the scroll box's content; screens add their controls here
    QLabel* PnlAuditoria = nullptr;    // audit stamps of the current record
    QLabel* PnlEstado = nullptr;       // record position and state
    // Receives a screen's second dataset.
    TVDatasetLog VDatasetLog;

    // The layout of PnlRegistro, for the screens' own controls.
    QVBoxLayout* recordLayout() const { return recordLayout_; }

    // --- Operations ----------------------------------------------------------------
    // Logs in (unless a server is already attached), sets the login user code and the
    // company tag, lists the companies and opens dtsFrm's dataset for the current company.
    // Throws the connection's or the server's error (wrong password, unknown company).
    virtual void FormCreate();
    virtual void dtsFrmDataChange(data::SDataSource& sender, data::Field* field);
    virtual void dtsFrmStateChange(data::SDataSource& sender);
    // Puts the chosen company's code in the application object's tag and lists its rows.
    virtual void cmbEmpresaChange();

    // The components whose reports the frame's previews take into account.
    void BwAsignarRptPreview(const QList<QObject*>& components) { reportComponents_ = components; }
    QList<QObject*> reportComponents() const { return reportComponents_; }

    // The host's sizes: CambiarAltura a height, CambiarTamano a width and a height (pixels).
    void CambiarAltura(int alto);
    void CambiarTamano(int ancho, int alto);

private:
    void buildFrame();
    void fillCompanies();
    void updatePanels();

    QVBoxLayout* recordLayout_ = nullptr;
    QList<QObject*> reportComponents_;
    bool filling_ = false;
};

} // namespace vgn::suite
