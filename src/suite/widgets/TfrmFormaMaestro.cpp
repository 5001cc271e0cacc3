// The master form. The login runs in FormCreate, not in the constructor, so the module's
// references are assigned before any server is reached; the password goes from the login
// globals to the connection's driver and nowhere else.
#include "suite/widgets/TfrmFormaMaestro.h"

#include "data/DataError.h"
#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"
#include "server/ConnectionParams.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/UserAction.h"
#include "suite/widgets/NavigatorKeys.h"
#include "suite/widgets/TVMDBQbeButton.h"
#include "suite/widgets/TVNavegador.h"
#include "suite/widgets/TVNotas.h"
#include "suite/widgets/TVelmorDBgrid.h"
#include "suite/widgets/TVmCmbCodigo.h"
#include "suite/core/Ugnnorma.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

namespace vgn::suite {

using data::ColumnType;

// Sets up a master screen: a server connection, the company list, a data source and the frame of
// menu, tools, list and record tabs and status labels. The constructor only creates and wires
// these; FormCreate then connects, chooses the company, fills the combo and opens the dataset
// attached to dtsFrm. The company in force is the application's tag, which the connection reads
// through a callback and which cmbEmpresaChange replaces before reopening the dataset. Events of
// the data source lead to updatePanels, which redraws the status labels.
TfrmFormaMaestro::TfrmFormaMaestro(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmFormaMaestro"));
    DCOMCnction = new data::SDCOMConnection(this);
    DCOMCnction->setObjectName(QStringLiteral("DCOMCnction"));
    CdsGnEmpre = new data::SClientDataSet(this, QStringLiteral("CdsGnEmpre"));
    CdsGnEmpre->setProviderName(QStringLiteral("DtsPFrmGnEmpre"));
    CdsGnEmpre->setRemoteServer(DCOMCnction);
    CdsGnEmpre->addField(QStringLiteral("COD_EMPR"), ColumnType::SmallInt).setKey(true);
    CdsGnEmpre->addField(QStringLiteral("INI_EMPR"), ColumnType::String, 10);
    CdsGnEmpre->addField(QStringLiteral("NOM_EMPR"), ColumnType::String, 80);
    CdsGnEmpre->addField(QStringLiteral("BMP_REPO"), ColumnType::Blob);
    CdsGnEmpre->addField(QStringLiteral("NIT_EMPR"), ColumnType::Float);
    CdsGnEmpre->addField(QStringLiteral("PAI_EMPR"), ColumnType::SmallInt);
    dtsFrm = new data::SDataSource(this);
    dtsFrm->setObjectName(QStringLiteral("dtsFrm"));
    dtsFrm->onDataChange = [this](data::SDataSource& s, data::Field* f) { dtsFrmDataChange(s, f); };
    dtsFrm->onStateChange = [this](data::SDataSource& s) { dtsFrmStateChange(s); };
    buildFrame();
}

// Left to itself, Qt deletes children in the order they were added, and dtsFrm is added before
// buildFrame makes the tab widget that holds the grid.
TfrmFormaMaestro::~TfrmFormaMaestro()
{
    // The controls' links go before the data source they listen to.
    delete PgCtrlFrm;
    PgCtrlFrm = nullptr;
}

// Needs dtsFrm to exist already, since the navigator and the grid are bound to it here. Widgets
// made without a parent get one when they are handed over: the two pages by addTab, PnlRegistro by
// setWidget.
void TfrmFormaMaestro::buildFrame()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);

    MnuFrm = new QMenuBar(this);
    MnuFrm->setObjectName(QStringLiteral("MnuFrm"));
    QMenu* archivo = MnuFrm->addMenu(QStringLiteral("&Archivo"));
    Imprimir3 = archivo->addAction(QStringLiteral("Vista Previa"));
    Imprimir3->setObjectName(QStringLiteral("Imprimir3"));
    Imprimir1 = archivo->addAction(QStringLiteral("Imprimir"));
    Imprimir1->setObjectName(QStringLiteral("Imprimir1"));
    PrepararPgina1 = archivo->addAction(QStringLiteral("Preparar Página"));
    PrepararPgina1->setObjectName(QStringLiteral("PrepararPgina1"));
    layout->setMenuBar(MnuFrm);

    auto* tools = new QHBoxLayout;
    VNvgdrFrm = new TVNavegador(this, QStringLiteral("VNvgdrFrm"));
    VNvgdrFrm->setDataSource(dtsFrm);
    new NavigatorKeys(VNvgdrFrm, this);
    tools->addWidget(VNvgdrFrm);
    DBQbe1 = new TVMDBQbeButton(this, QStringLiteral("DBQbe1"));
    tools->addWidget(DBQbe1);
    NotasVelmor = new TVNotas(this, QStringLiteral("NotasVelmor"));
    tools->addWidget(NotasVelmor);
    spbPreview = new QToolButton(this);
    spbPreview->setObjectName(QStringLiteral("spbPreview"));
    spbPreview->setText(QStringLiteral("Vista Previa"));
    tools->addWidget(spbPreview);
    spbReporte = new QToolButton(this);
    spbReporte->setObjectName(QStringLiteral("spbReporte"));
    spbReporte->setText(QStringLiteral("Imprimir"));
    tools->addWidget(spbReporte);
    tools->addStretch();
    auto* empresa = new QLabel(QStringLiteral("Empresa:"), this);
    tools->addWidget(empresa);
    cmbEmpresa = new TVmCmbCodigo(this, QStringLiteral("cmbEmpresa"));
    cmbEmpresa->setMinimumWidth(260);
    tools->addWidget(cmbEmpresa);
    layout->addLayout(tools);
    connect(cmbEmpresa, &QComboBox::currentIndexChanged, this, [this] {
        // Filling the combo from code also moves its index; without this test fillCompanies would
        // be taken for a choice by the person and reopen the dataset.
        if (filling_)
            return;
        runUserAction([&] { cmbEmpresaChange(); });
    });

    PgCtrlFrm = new QTabWidget(this);
    PgCtrlFrm->setObjectName(QStringLiteral("PgCtrlFrm"));
    TbShtLista = new QWidget;
    TbShtLista->setObjectName(QStringLiteral("TbShtLista"));
    auto* listLayout = new QVBoxLayout(TbShtLista);
    listLayout->setContentsMargins(0, 0, 0, 0);
    DBGFrm = new TVelmorDBgrid(TbShtLista, QStringLiteral("DBGFrm"));
    DBGFrm->setDataSource(dtsFrm);
    DBGFrm->setRowColors(QColor(Qt::white), QColor(235, 242, 250));
    listLayout->addWidget(DBGFrm);
    PgCtrlFrm->addTab(TbShtLista, QStringLiteral("Lista"));

    TbShtRegistro = new QWidget;
    TbShtRegistro->setObjectName(QStringLiteral("TbShtRegistro"));
    auto* recLayout = new QVBoxLayout(TbShtRegistro);
    recLayout->setContentsMargins(0, 0, 0, 0);
    ScrBxFrm = new QScrollArea(TbShtRegistro);
    ScrBxFrm->setObjectName(QStringLiteral("ScrBxFrm"));
    // Lets PnlRegistro grow with the scroll area instead of staying at its own size hint.
    ScrBxFrm->setWidgetResizable(true);
    PnlRegistro = new QWidget;
    PnlRegistro->setObjectName(QStringLiteral("PnlRegistro"));
    recordLayout_ = new QVBoxLayout(PnlRegistro);
    ScrBxFrm->setWidget(PnlRegistro);
    recLayout->addWidget(ScrBxFrm);
    PgCtrlFrm->addTab(TbShtRegistro, QStringLiteral("Registro"));
    // The stretch of 1 gives the tabs the spare height when the window grows.
    layout->addWidget(PgCtrlFrm, 1);

    auto* status = new QHBoxLayout;
    PnlAuditoria = new QLabel(this);
    PnlAuditoria->setObjectName(QStringLiteral("PnlAuditoria"));
    PnlAuditoria->setFrameShape(QFrame::StyledPanel);
    PnlEstado = new QLabel(this);
    PnlEstado->setObjectName(QStringLiteral("PnlEstado"));
    PnlEstado->setFrameShape(QFrame::StyledPanel);
    status->addWidget(PnlAuditoria, 3);
    status->addWidget(PnlEstado, 1);
    layout->addLayout(status);
}

// The order of steps matters: the connection must be open before the company list is read, and the
// tag must be set before fillCompanies selects by it and before the screen's dataset opens. An
// error in a step propagates to the caller and the later steps do not run.
void TfrmFormaMaestro::FormCreate()
{
    // A connection that is already open is kept, so the login globals are used only when there is
    // none.
    if (!DCOMCnction->isConnected()) {
        const server::ConnectionParams params =
            server::ConnectionParams::fromLogin(gStProtocolo, gStAliasCnx, gStParSrv, gStParUsu, gStParPas);
        DCOMCnction->open(params);
    }
    gStCodiUsua = gStParUsu.trimmed();
    ApplicationObject& app = ApplicationObject::instance();
    // The tag is read at each call, not captured, so a later change of company reaches the
    // connection without setting this again.
    DCOMCnction->currentCompany = [] { return ApplicationObject::instance().tag(); };

    // Closing first makes the open below read the list again if the dataset was already active.
    CdsGnEmpre->close();
    CdsGnEmpre->open();
    bool ok = false;
    const int login = gStParEmp.trimmed().toInt(&ok);
    // A numeric login company must be in the list, unless the list came back empty, in which case
    // the number is taken unchecked: " 7 " becomes 7. An empty or non-numeric text falls back to
    // the first company listed, and with no companies either, the tag stays as it was.
    if (ok) {
        if (!CdsGnEmpre->isEmpty() && !CdsGnEmpre->locate(QStringLiteral("COD_EMPR"), login))
            throw data::DataError(QStringLiteral("La empresa %1 no está registrada").arg(login));
        app.setTag(login);
    } else if (!CdsGnEmpre->isEmpty()) {
        CdsGnEmpre->first();
        app.setTag(CdsGnEmpre->fieldByName(QStringLiteral("COD_EMPR")).asInteger());
    }
    fillCompanies();
    DBQbe1->core().setCodigoEmpresa(QString::number(app.tag()));

    data::SClientDataSet* ds = dtsFrm->dataSet();
    if (ds && !ds->isActive()) {
        // A dataset that already has its own server keeps it; the form's connection is only the
        // default.
        if (!ds->remoteServer())
            ds->setRemoteServer(DCOMCnction);
        ds->open();
    }
    updatePanels();
}

// Walks CdsGnEmpre from first to last, so its cursor no longer stands on the chosen company
// afterwards. Both lists grow together, which keeps each code at the index of its text: code 3
// with the name "Norte  " is shown as "3 - Norte".
void TfrmFormaMaestro::fillCompanies()
{
    filling_ = true;
    QStringList codes;
    QStringList items;
    for (CdsGnEmpre->first(); !CdsGnEmpre->eof(); CdsGnEmpre->next()) {
        const QString code = CdsGnEmpre->fieldByName(QStringLiteral("COD_EMPR")).asString();
        codes << code;
        items << code + QStringLiteral(" - ") + CdsGnEmpre->fieldByName(QStringLiteral("NOM_EMPR")).asString().trimmed();
    }
    cmbEmpresa->setLists(codes, items);
    // setLists leaves nothing selected, so the combo stays blank when the tag matches no listed
    // code.
    cmbEmpresa->selectCodigo(QString::number(ApplicationObject::instance().tag()));
    filling_ = false;
}

void TfrmFormaMaestro::cmbEmpresaChange()
{
    bool ok = false;
    const int code = cmbEmpresa->codigo().toInt(&ok);
    // With no entry selected the code is empty and does not convert; the current company then
    // stays in force.
    if (!ok)
        return;
    // Set before the dataset reopens, because the connection's currentCompany callback reads the
    // tag.
    ApplicationObject::instance().setTag(code);
    DBQbe1->core().setCodigoEmpresa(QString::number(code));
    data::SClientDataSet* ds = dtsFrm->dataSet();
    // Only an open dataset is reopened for the new company; a closed one stays closed. A record
    // being edited or inserted is cancelled first, so its unposted changes are dropped.
    if (ds && ds->isActive()) {
        if (ds->isEditing())
            ds->cancel();
        ds->close();
        ds->open();
    }
    updatePanels();
}

void TfrmFormaMaestro::dtsFrmDataChange(data::SDataSource&, data::Field* field)
{
    // A call that names a single field is ignored; only one without a field redraws the panels.
    if (!field)
        updatePanels();
}

void TfrmFormaMaestro::dtsFrmStateChange(data::SDataSource&) { updatePanels(); }

void TfrmFormaMaestro::updatePanels()
{
    // The data source's handlers are set before buildFrame runs, so a call can come before the
    // labels exist. PnlAuditoria is created first, so testing PnlEstado covers both; the test
    // relies on the pointer starting as null.
    if (!PnlEstado)
        return;
    data::SClientDataSet* ds = dtsFrm->dataSet();
    if (!ds || !ds->isActive()) {
        PnlEstado->setText(QStringLiteral("Inactivo"));
        PnlAuditoria->clear();
        return;
    }
    QString state;
    switch (ds->state()) {
    case data::DataSetState::Insert: state = QStringLiteral("Insertando"); break;
    case data::DataSetState::Edit: state = QStringLiteral("Modificando"); break;
    default: state = QStringLiteral("Consultando"); break;
    }
    // Record 3 of 12 under edit reads "Modificando  Registro 3 de 12".
    PnlEstado->setText(QStringLiteral("%1  Registro %2 de %3").arg(state).arg(ds->recNo()).arg(ds->recordCount()));
    const data::Field* usua = ds->findField(QStringLiteral("ACT_USUA"));
    const data::Field* hora = ds->findField(QStringLiteral("ACT_HORA"));
    const data::Field* esta = ds->findField(QStringLiteral("ACT_ESTA"));
    // The audit text needs all three columns and a current record; a dataset lacking one of them
    // just shows a blank panel. The three texts go in with one arg call, so a "%2" inside a user
    // name is not taken for a placeholder.
    if (usua && hora && esta && !ds->isEmpty())
        PnlAuditoria->setText(QStringLiteral("Usuario: %1   Fecha: %2   Estado: %3")
                                  .arg(usua->asString().trimmed(),
                                       hora->asDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                                       esta->asString().trimmed()));
    else
        PnlAuditoria->clear();
}

// Keeps the width and holds the height to at least 1: both 0 and -5 become 1.
void TfrmFormaMaestro::CambiarAltura(int alto) { resize(width(), std::max(alto, 1)); }

// Each side is held to at least 1 separately, so (0, 300) gives 1 by 300.
void TfrmFormaMaestro::CambiarTamano(int ancho, int alto) { resize(std::max(ancho, 1), std::max(alto, 1)); }

} // namespace vgn::suite
