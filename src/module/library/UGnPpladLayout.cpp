// The template screen's controls as its stored definition lays them out: the record view's
// group box, the workflow tab with its three pages, the query-design tab, the list grid's
// columns, the tab order and the navigator's shortcuts. Everything fits 966 x 758.
#include "module/library/UGnPplad.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "data/SDataSource.h"
#include "module/core/DGnPplad.h"
#include "module/core/ModuleReferences.h"
#include "suite/core/TVMDBQbe.h"
#include "suite/core/UserAction.h"
#include "suite/core/VirtualStringTree.h"
#include "suite/widgets/TDBCheckBox.h"
#include "suite/widgets/TDBEdit.h"
#include "suite/widgets/TDBImage.h"
#include "suite/widgets/TDBMemo.h"
#include "suite/widgets/TVMDBQbeButton.h"
#include "suite/widgets/TVNavegador.h"
#include "suite/widgets/TVNotas.h"
#include "suite/widgets/TVPField.h"
#include "suite/widgets/TVelmorDBgrid.h"
#include "suite/widgets/VirtualStringTreeView.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vgn::module {

using suite::TDBCheckBox;
using suite::TDBEdit;

namespace {

// The default width of -1 skips setFixedWidth, so the layout decides the size. COD_PPLA passes 90
// and stays 90 pixels wide, while NOM_PPLA passes nothing and grows with its row. The parent given
// here owns the edit.
TDBEdit* dataEdit(QWidget* parent, const char* name, data::SDataSource* source, const char* field, int width = -1)
{
    auto* e = new TDBEdit(parent, QString::fromLatin1(name));
    e->setDataSource(source);
    e->setDataField(QString::fromLatin1(field));
    if (width > 0)
        e->setFixedWidth(width);
    return e;
}

// Gives each switch its source, field and browsing rule in one place, so a new switch built
// through here behaves like its neighbours. The click rules are attached later, in
// connectHandlers.
TDBCheckBox* dataCheck(QWidget* parent, const char* name, const QString& caption, data::SDataSource* source,
                       const char* field)
{
    auto* b = new TDBCheckBox(caption, parent, QString::fromLatin1(name));
    b->setDataSource(source);
    b->setDataField(QString::fromLatin1(field));
    // A tick while browsing is refused: the switches change only in an edited record.
    b->setAutoEdit(false);
    return b;
}

// Fills in the lookup's public members but attaches no click handler; connectHandlers does that
// later. The callers pass a null target when there is no data module, so the pointer is stored
// here and not dereferenced.
suite::TVPField* lookupButton(QWidget* parent, const char* name, data::SClientDataSet* target,
                              const QStringList& variables, const QStringList& valores, const QStringList& destino,
                              const QStringList& titulos)
{
    auto* b = new suite::TVPField(parent, QString::fromLatin1(name));
    b->DataSet = target;
    b->Variables = variables;
    b->Valores = valores;
    b->Destino = destino;
    b->Titulos = titulos;
    b->Titulo = QStringLiteral(" Lista de Valores ");
    return b;
}

// The buddy makes an ampersand in the text work as a shortcut: Alt+C on "&Código" moves the focus
// to the code edit. The buddy must already exist, which is why the callers create the control
// before its label.
QLabel* label(const QString& text, QWidget* buddy, QWidget* parent)
{
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

// The picture beside the query-design controls: a small drawing of a table and a funnel.
QPixmap decorativePicture()
{
    QPixmap pixmap(96, 96);
    // A new pixmap holds undefined pixels, so it is cleared before drawing. The transparent fill
    // also lets the tab's own background show around the figures.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 80, 140), 2));
    p.setBrush(QColor(210, 225, 245));
    p.drawRect(8, 10, 60, 50);
    // Draws the row lines at y = 22, 34, 46 and 58, inside the rectangle that runs from y = 10 to
    // 60. The single vertical line that follows splits off the first column.
    for (int y = 22; y < 60; y += 12)
        p.drawLine(8, y, 68, y);
    p.drawLine(28, 10, 28, 60);
    p.setBrush(QColor(250, 200, 90));
    const QPointF funnel[] = {{48, 50}, {90, 50}, {74, 70}, {74, 88}, {64, 82}, {64, 70}};
    // The count must match the number of points in the array above. The polygon closes itself from
    // the last point back to the first.
    p.drawPolygon(funnel, 6);
    return pixmap;
}

} // namespace

// The list is built on the first call and then shared, so the returned reference stays valid for
// callers that keep it. Entries that begin with two dashes are group headings; the others start
// with a tag of seven letters between double angle brackets, followed by its description. Headings
// are ordinary entries of the list, so code that reads a chosen entry has to tell the two kinds
// apart.
const QStringList& TFrmGnPplad::tagItems()
{
    static const QStringList items = {
        QStringLiteral("--GENERALES--"),
        QStringLiteral("<<nomusua>> Nombre Usuario Velmor"),
        QStringLiteral("<<espacio>> Espacio"),
        QStringLiteral("--BIODATA--"),
        QStringLiteral("<<codempl>> Identificación"),
        QStringLiteral("<<nomnoti>> Nombre Notificado"),
        QStringLiteral("<<nomempl>> Nombres"),
        QStringLiteral("<<apeempl>> Apellidos"),
        QStringLiteral("<<tipdocu>> Tipo Documento"),
        QStringLiteral("<<telmovi>> Teléfono Móvil"),
        QStringLiteral("<<telresi>> Teléfono Residencia"),
        QStringLiteral("<<telofic>> Teléfono Oficina"),
        QStringLiteral("--CONTRATOS--"),
        QStringLiteral("<<nomcarg>> Nombre del Cargo Notificado"),
        QStringLiteral("--NÓMINA--"),
        QStringLiteral("<<fecinva>> Fecha Inicio Vacaciones"),
        QStringLiteral("<<fecfiva>> Fecha Final Vacaciones"),
        QStringLiteral("<<fecreva>> Fecha Regreso Vacaciones"),
        QStringLiteral("<<nroresv>> Resolución Vacaciones"),
        QStringLiteral("<<fecresv>> Fecha Resolución Vacaciones"),
    };
    return items;
}

// Creates the controls, binds them to the data, sets up the list's columns and finally chains the
// tab order. It must run before connectHandlers, which dereferences the pointers filled in here
// and in the two tab builders.
void TFrmGnPplad::buildControls()
{
    // The data module may be absent. The screen is still built then, but the bindings that need
    // the module are skipped or set to null.
    TDtmGnPplad* pplad = DtmGnPplad;
    data::SDataSource* src = dtsFrm;

    // The group box belongs to the record panel, and the controls made below belong to the box, so
    // they are destroyed along with the panel.
    GrpBxPlantilla = new QGroupBox(PnlRegistro);
    GrpBxPlantilla->setObjectName(QStringLiteral("GrpBxPlantilla"));
    auto* box = new QVBoxLayout(GrpBxPlantilla);
    box->setContentsMargins(6, 4, 6, 4);
    box->setSpacing(4);

    auto* head = new QHBoxLayout;
    DBEdtCodPpla = dataEdit(GrpBxPlantilla, "DBEdtCodPpla", src, "COD_PPLA", 90);
    DBENOM_PPLA = dataEdit(GrpBxPlantilla, "DBENOM_PPLA", src, "NOM_PPLA");
    VNotas = new suite::TVNotas(GrpBxPlantilla, QStringLiteral("VNotas"));
    VNotas->setField(QStringLiteral("COD_PPLA"));
    VNotas->setFormTitle(QStringLiteral("Parametrización Plantillas Dinámicas"));
    VNotas->setFormName(QStringLiteral("FrmGnPplad"));
    SpdBtnEdtRepo = new QToolButton(GrpBxPlantilla);
    SpdBtnEdtRepo->setObjectName(QStringLiteral("SpdBtnEdtRepo"));
    SpdBtnEdtRepo->setText(QStringLiteral("Editar Plantilla"));
    SpdBtnEdtRepo->setToolButtonStyle(Qt::ToolButtonTextOnly);
    head->addWidget(label(QStringLiteral("&Código"), DBEdtCodPpla, GrpBxPlantilla));
    head->addWidget(DBEdtCodPpla);
    head->addSpacing(8);
    head->addWidget(label(QStringLiteral("&Nombre"), DBENOM_PPLA, GrpBxPlantilla));
    // The stretch of 1 gives the name edit the spare width of the row; the code edit keeps its
    // fixed 90 pixels.
    head->addWidget(DBENOM_PPLA, 1);
    head->addWidget(VNotas);
    head->addWidget(SpdBtnEdtRepo);
    box->addLayout(head);

    auto* flags = new QHBoxLayout;
    DBChckBxMAN_FLWT = dataCheck(GrpBxPlantilla, "DBChckBxMAN_FLWT", QStringLiteral("Maneja Flujo de Tareas"), src,
                                 "MAN_FLWT");
    DBChkBUsaDqbe = dataCheck(GrpBxPlantilla, "DBChkBUsaDqbe", QStringLiteral("Usar Diseño QBE"), src, "USA_DQBE");
    flags->addWidget(DBChckBxMAN_FLWT);
    flags->addSpacing(24);
    flags->addWidget(DBChkBUsaDqbe);
    flags->addStretch();
    box->addLayout(flags);

    PageControl2 = new QTabWidget(GrpBxPlantilla);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    // The tab comes back without a parent, and addTab then hands it to PageControl2. The call also
    // fills the member pointers that the tab order below relies on, so it can't be moved after
    // those lines.
    TbsFlujoTareas = buildWorkflowTab();
    PageControl2->addTab(TbsFlujoTareas, QStringLiteral("Flujo de Tareas"));
    TbsSQLQbe = buildQueryTab();
    PageControl2->addTab(TbsSQLQbe, QStringLiteral("Diseño de Consulta"));
    PageControl2->setCurrentWidget(TbsFlujoTareas);
    box->addWidget(PageControl2, 1);

    recordLayout()->setContentsMargins(2, 2, 2, 2);
    recordLayout()->addWidget(GrpBxPlantilla, 1);

    // These bindings need the template data set. DBQbe1 and NotasVelmor are not created by the
    // build methods here, so both must exist before this point.
    if (pplad) {
        VNotas->setDataSet(pplad->QryGnPplad);
        DBQbe1->SetDataset(pplad->QryGnPplad);
        // The listed fields are left out of the query by example. The names must match the data
        // set's field names.
        DBQbe1->core().setExcludedFields({QStringLiteral("ACT_USUA"), QStringLiteral("ACT_HORA"),
                                          QStringLiteral("ACT_ESTA"), QStringLiteral("COD_EMPR"),
                                          QStringLiteral("PLA_PPLA")});
        NotasVelmor->setDataSet(pplad->QryGnPplad);
    }
    // The title and form name are set with or without a data module, and they repeat the texts
    // given to VNotas above. Change both places together.
    NotasVelmor->setFormTitle(QStringLiteral("Parametrización Plantillas Dinámicas"));
    NotasVelmor->setFormName(QStringLiteral("FrmGnPplad"));

    configureListGrid();

    // Each call ties one control to the next, and each pair starts with the control that ended the
    // pair before. A control added in the middle therefore needs its neighbour's pair split in
    // two. Qt wants both widgets in the same window, so the chain is set after the tabs have been
    // added to their page controls.
    setTabOrder(DBEdtCodPpla, DBENOM_PPLA);
    setTabOrder(DBENOM_PPLA, DBChckBxMAN_FLWT);
    setTabOrder(DBChckBxMAN_FLWT, DBChkBUsaDqbe);
    setTabOrder(DBChkBUsaDqbe, DBChckBxMAN_ONLI);
    setTabOrder(DBChckBxMAN_ONLI, DBChckBxMAN_PAKC);
    setTabOrder(DBChckBxMAN_PAKC, DBChckBxMAN_INGD);
    setTabOrder(DBChckBxMAN_INGD, DBChckBxEMA_NOTI);
    setTabOrder(DBChckBxEMA_NOTI, DBChckBxMAN_DGST);
    setTabOrder(DBChckBxMAN_DGST, DBChckBxMAN_FLAD);
    setTabOrder(DBChckBxMAN_FLAD, DBECOD_TIPO);
    // Focus goes from a code straight to its lookup button. The read-only name edit that sits
    // between them on the screen is left out of the chain.
    setTabOrder(DBECOD_TIPO, VPFieldRMT_TIPO);
    setTabOrder(VPFieldRMT_TIPO, DBECOD_DOCU);
    setTabOrder(DBECOD_DOCU, VPFieldCOD_DOCU);
    setTabOrder(VPFieldCOD_DOCU, DBECOD_GENE);
    setTabOrder(DBECOD_GENE, VPFieldCOD_GENE);
    setTabOrder(VPFieldCOD_GENE, DBEKEY_FLDS);
    setTabOrder(DBEKEY_FLDS, CbxTags);
    setTabOrder(CbxTags, DBMemoTXT_NOTI);
}

// Builds the page from top to bottom: the switches, the lookups, then the inner page control with
// its three pages. The returned widget has no parent, so the caller must place it, as
// buildControls does with addTab.
QWidget* TFrmGnPplad::buildWorkflowTab()
{
    TDtmGnPplad* pplad = DtmGnPplad;
    data::SDataSource* src = dtsFrm;
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TbsFlujoTareas"));
    auto* layout = new QVBoxLayout(tab);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);

    auto* checks = new QGridLayout;
    DBChckBxMAN_ONLI = dataCheck(tab, "DBChckBxMAN_ONLI", QStringLiteral("Tareas En Linea"), src, "MAN_ONLI");
    DBChckBxMAN_PAKC = dataCheck(tab, "DBChckBxMAN_PAKC", QStringLiteral("Aplica Parametros Orlanne"), src, "MAN_PAKC");
    DBChckBxMAN_INGD = dataCheck(tab, "DBChckBxMAN_INGD", QStringLiteral("Maneja Interfaz Documental"), src, "MAN_INGD");
    DBChckBxEMA_NOTI = dataCheck(tab, "DBChckBxEMA_NOTI", QStringLiteral("Notificaciones x Correo"), src, "EMA_NOTI");
    DBChckBxMAN_DGST = dataCheck(tab, "DBChckBxMAN_DGST", QStringLiteral("Firma Digital"), src, "MAN_DGST");
    DBChckBxMAN_FLAD =
        dataCheck(tab, "DBChckBxMAN_FLAD", QStringLiteral("Flujo Aprobación de Documentos"), src, "MAN_FLAD");
    // The grid holds two rows of three switches. Position here is independent of the tab order,
    // which buildControls sets by hand.
    checks->addWidget(DBChckBxMAN_ONLI, 0, 0);
    checks->addWidget(DBChckBxMAN_PAKC, 0, 1);
    checks->addWidget(DBChckBxMAN_INGD, 0, 2);
    checks->addWidget(DBChckBxEMA_NOTI, 1, 0);
    checks->addWidget(DBChckBxMAN_DGST, 1, 1);
    checks->addWidget(DBChckBxMAN_FLAD, 1, 2);
    layout->addLayout(checks);

    // Stays null without a data module. The three lookup buttons below then get no target, but
    // they are still created, because the tab order and connectHandlers use them.
    data::SClientDataSet* plantilla = pplad ? pplad->QryGnPplad : nullptr;
    // These titles serve both employee lookups: the signer's on this page and the stage's on the
    // document flow page.
    const QStringList empleados = {QStringLiteral("Identificación"), QStringLiteral("Apellidos"),
                                   QStringLiteral("Nombre"), QStringLiteral("Contrato")};
    auto* lookups = new QGridLayout;
    // Column 2 holds the looked-up names, so they take the spare width while codes and buttons
    // keep theirs.
    lookups->setColumnStretch(2, 1);
    DBECOD_TIPO = dataEdit(tab, "DBECOD_TIPO", src, "COD_TIPO", 90);
    DBEDtfNmbTipo = dataEdit(tab, "DBEDtfNmbTipo", src, "DtfNmbTipo");
    // The variables and the destinations have the same length and order: COD_TIPO stands beside
    // COD_TIPO and NOM_TIPO beside DtfNmbTipo. Keep the two lists in step when adding a field.
    VPFieldRMT_TIPO = lookupButton(tab, "VPFieldRMT_TIPO", plantilla, {QStringLiteral("COD_TIPO"), QStringLiteral("NOM_TIPO")},
                                   {}, {QStringLiteral("COD_TIPO"), QStringLiteral("DtfNmbTipo")},
                                   {QStringLiteral("Tipo"), QStringLiteral("Nombre")});
    DBECOD_DOCU = dataEdit(tab, "DBECOD_DOCU", src, "COD_DOCU", 90);
    DBEDtfNmbDocumento = dataEdit(tab, "DBEDtfNmbDocumento", src, "DtfNmbDocumento");
    // Has two titles but a single variable and destination, so this lookup names the code alone as
    // its target and not DtfNmbDocumento.
    VPFieldCOD_DOCU = lookupButton(tab, "VPFieldCOD_DOCU", plantilla, {QStringLiteral("COD_DOCU")}, {},
                                   {QStringLiteral("COD_DOCU")}, {QStringLiteral("Documento"), QStringLiteral("Nombre")});
    DBECOD_GENE = dataEdit(tab, "DBECOD_GENE", src, "COD_GENE", 90);
    DBEDtfNmbEmpleado = dataEdit(tab, "DBEDtfNmbEmpleado", src, "DtfNmbEmpleado");
    // The names differ on the two sides: the lookup's COD_EMPL goes with COD_GENE in the template.
    // Unlike the two buttons above, this one also fills Valores.
    VPFieldCOD_GENE = lookupButton(tab, "VPFieldCOD_GENE", plantilla, {QStringLiteral("COD_EMPL")},
                                   {QStringLiteral("COD_EMPL")}, {QStringLiteral("COD_GENE")}, empleados);
    DBEKEY_FLDS = dataEdit(tab, "DBEKEY_FLDS", src, "KEY_FLDS");
    // The names are looked up, not typed.
    for (TDBEdit* name : {DBEDtfNmbTipo, DBEDtfNmbDocumento, DBEDtfNmbEmpleado})
        name->setReadOnly(true);
    // Shared by reference with the lambda below, which raises it after each row. After the three
    // calls it is 3, the row where the key fields edit is then placed.
    int row = 0;
    // Lays out one lookup as label, code, name and button in columns 0 to 3. It captures local
    // variables by reference, so it must not be kept beyond this method.
    const auto addLookup = [&](const QString& caption, TDBEdit* code, TDBEdit* name, suite::TVPField* button) {
        lookups->addWidget(label(caption, code, tab), row, 0);
        lookups->addWidget(code, row, 1);
        lookups->addWidget(name, row, 2);
        lookups->addWidget(button, row, 3);
        ++row;
    };
    addLookup(QStringLiteral("Tipo Documental"), DBECOD_TIPO, DBEDtfNmbTipo, VPFieldRMT_TIPO);
    addLookup(QStringLiteral("Documento Asociado"), DBECOD_DOCU, DBEDtfNmbDocumento, VPFieldCOD_DOCU);
    addLookup(QStringLiteral("Responsable Firma"), DBECOD_GENE, DBEDtfNmbEmpleado, VPFieldCOD_GENE);
    lookups->addWidget(label(QStringLiteral("Campos Llave Generación"), DBEKEY_FLDS, tab), row, 0);
    // Spans columns 1 to 3, since this row has no looked-up name and no button.
    lookups->addWidget(DBEKEY_FLDS, row, 1, 1, 3);
    layout->addLayout(lookups);

    PageControl1 = new QTabWidget(tab);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    // Each page is created without a parent, and addTab gives it to PageControl1 once its contents
    // are ready.
    TbShtTextosCorreo = new QWidget;
    TbShtTextosCorreo->setObjectName(QStringLiteral("TbShtTextosCorreo"));
    auto* textos = new QVBoxLayout(TbShtTextosCorreo);
    auto* tagRow = new QHBoxLayout;
    CbxTags = new QComboBox(TbShtTextosCorreo);
    CbxTags->setObjectName(QStringLiteral("CbxTags"));
    CbxTags->addItems(tagItems());
    // The list has 20 entries, headings included, so it scrolls after the first 15 in styles that
    // honour this limit.
    CbxTags->setMaxVisibleItems(15);
    // Filling an empty combo box selects its first entry, which here is a heading. Index -1 leaves
    // the box blank until the user picks something, so this must come after addItems.
    CbxTags->setCurrentIndex(-1);
    CbxTags->setMinimumWidth(300);
    tagRow->addWidget(label(QStringLiteral("Tags:"), CbxTags, TbShtTextosCorreo));
    tagRow->addWidget(CbxTags);
    tagRow->addStretch();
    textos->addLayout(tagRow);
    DBMemoTXT_NOTI = new suite::TDBMemo(TbShtTextosCorreo, QStringLiteral("DBMemoTXT_NOTI"));
    // The memo edits a field of the template record itself, through the same source as the
    // switches above.
    DBMemoTXT_NOTI->setDataSource(src);
    DBMemoTXT_NOTI->setDataField(QStringLiteral("TXT_NOTI"));
    DBMemoTXT_NOTI->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textos->addWidget(DBMemoTXT_NOTI, 1);
    PageControl1->addTab(TbShtTextosCorreo, QStringLiteral("Textos/Correo"));

    TbShtGrafo = new QWidget;
    TbShtGrafo->setObjectName(QStringLiteral("TbShtGrafo"));
    auto* grafo = new QGridLayout(TbShtGrafo);
    DBChckBxMAN_GRAF = dataCheck(TbShtGrafo, "DBChckBxMAN_GRAF", QStringLiteral("Usar Grafo/Firma"), src, "MAN_GRAF");
    DBChckBxMAN_MKWR = dataCheck(TbShtGrafo, "DBChckBxMAN_MKWR", QStringLiteral("Usar Marca de Agua"), src, "MAN_MKWR");
    DBImageGRA_DGST = new suite::TDBImage(TbShtGrafo, QStringLiteral("DBImageGRA_DGST"));
    // The picture comes from a source of its own in the data module and not from dtsFrm like the
    // two switches beside it. Without a data module it gets a null source.
    DBImageGRA_DGST->setDataSource(pplad ? pplad->SDtsGnGrpla : nullptr);
    DBImageGRA_DGST->setDataField(QStringLiteral("GRA_DGST"));
    DBImageGRA_DGST->setProportional(true);
    DBImageGRA_DGST->setFrameShape(QFrame::StyledPanel);
    DBImageGRA_DGST->setMinimumSize(220, 120);
    SpdBttnLoadGrafo = new QToolButton(TbShtGrafo);
    SpdBttnLoadGrafo->setObjectName(QStringLiteral("SpdBttnLoadGrafo"));
    SpdBttnLoadGrafo->setText(QStringLiteral("Cargar Imagen..."));
    SpdBttnLoadGrafo->setToolTip(QStringLiteral("Cargar la imagen del grafo desde un archivo"));
    grafo->addWidget(DBChckBxMAN_GRAF, 0, 0);
    grafo->addWidget(DBChckBxMAN_MKWR, 1, 0);
    grafo->addWidget(SpdBttnLoadGrafo, 2, 0, Qt::AlignTop);
    // The picture covers rows 0 to 3 of column 1. Row 3 has nothing in column 0 and takes the
    // spare height, which keeps the switches and the button together at the top.
    grafo->addWidget(DBImageGRA_DGST, 0, 1, 4, 1);
    grafo->setColumnStretch(1, 1);
    grafo->setRowStretch(3, 1);
    PageControl1->addTab(TbShtGrafo, QStringLiteral("Grafo/Marca"));

    TbShtFlujoAprobacion = new QWidget;
    TbShtFlujoAprobacion->setObjectName(QStringLiteral("TbShtFlujoAprobacion"));
    auto* etapas = new QVBoxLayout(TbShtFlujoAprobacion);
    auto* etapasBar = new QHBoxLayout;
    // This navigator moves through and edits the approval stages, not the templates. It gets its
    // source further down, together with the grid it shares it with.
    VNvgdEtapas = new suite::TVNavegador(TbShtFlujoAprobacion, QStringLiteral("VNvgdEtapas"));
    VNvgdEtapas->setVisibleButtons({suite::NavigateBtn::First, suite::NavigateBtn::Prior, suite::NavigateBtn::Next,
                                    suite::NavigateBtn::Last, suite::NavigateBtn::Insert, suite::NavigateBtn::Delete,
                                    suite::NavigateBtn::Edit, suite::NavigateBtn::Post, suite::NavigateBtn::Cancel});
    VMDBQbeEtapas = new suite::TVMDBQbeButton(TbShtFlujoAprobacion, QStringLiteral("VMDBQbeEtapas"));
    VMDBQbeEtapas->setToolTip(QStringLiteral("Query By Example"));
    VMDBQbeEtapas->core().setTag(1);
    VMDBQbeEtapas->core().setPermiteFiltro(false);
    VMDBQbeEtapas->core().setExcludedFields({QStringLiteral("IDE_EVEN")});
    // The target is the stages' data set, not the template's, so the chosen employee goes to
    // COD_RTFA of a stage. The titles are the ones used for the signer.
    VPFieldCOD_RTFA = lookupButton(TbShtFlujoAprobacion, "VPFieldCOD_RTFA", pplad ? pplad->SClntGnDfadc : nullptr,
                                   {QStringLiteral("COD_EMPL")}, {QStringLiteral("COD_EMPL")},
                                   {QStringLiteral("COD_RTFA")}, empleados);
    // The button stays hidden, and a layout leaves no room for a hidden widget. The user's way in
    // is the ellipsis button of the grid's COD_RTFA column, whose signal connectHandlers attaches.
    VPFieldCOD_RTFA->setVisible(false);
    etapasBar->addWidget(VNvgdEtapas);
    etapasBar->addWidget(VMDBQbeEtapas);
    etapasBar->addWidget(VPFieldCOD_RTFA);
    etapasBar->addStretch();
    etapas->addLayout(etapasBar);
    DBGridEtapas = new suite::TVelmorDBgrid(TbShtFlujoAprobacion, QStringLiteral("DBGridEtapas"));
    // The navigator and the grid share one source, so moving in either moves both. The query
    // button works on the stages' data set directly. Without a data module the three remain
    // unbound.
    if (pplad) {
        VNvgdEtapas->setDataSource(pplad->DtsGnDfadc);
        VMDBQbeEtapas->SetDataset(pplad->SClntGnDfadc);
        DBGridEtapas->setDataSource(pplad->DtsGnDfadc);
    }
    DBGridEtapas->addColumn(QStringLiteral("SEC_ETFA")).Width = 88;
    DBGridEtapas->addColumn(QStringLiteral("NOM_ETFA")).Width = 189;
    // The reference is used before the next addColumn call, so the code does not depend on the
    // column list keeping its place in memory while it grows.
    suite::TColumn& responsable = DBGridEtapas->addColumn(QStringLiteral("COD_RTFA"));
    responsable.Width = 77;
    responsable.ButtonEllipsis = true;
    DBGridEtapas->addColumn(QStringLiteral("DtfNmbEmpleado")).Width = 259;
    // Comes after the last column has its width and button set, so the grid is given finished
    // definitions.
    DBGridEtapas->applyColumns();
    etapas->addWidget(DBGridEtapas, 1);
    PageControl1->addTab(TbShtFlujoAprobacion, QStringLiteral("Flujo Documentos"));

    PageControl1->setCurrentWidget(TbShtTextosCorreo);
    layout->addWidget(PageControl1, 1);
    return tab;
}

// Places the available fields on the left, the chosen fields and the SQL in two tabs in the
// middle, and the picture on the right. As with the workflow tab, the result has no parent until
// buildControls adds it.
QWidget* TFrmGnPplad::buildQueryTab()
{
    TDtmGnPplad* pplad = DtmGnPplad;
    auto* tab = new QWidget;
    tab->setObjectName(QStringLiteral("TbsSQLQbe"));
    auto* layout = new QHBoxLayout(tab);
    layout->setContentsMargins(6, 6, 6, 6);

    auto* left = new QVBoxLayout;
    // The tree and the widget that shows it are separate objects. The tree holds the columns and
    // the view displays it after setTree, so code that changes the contents and code that deals
    // with the widget use different members.
    VstGnRelacTree = new suite::VirtualStringTree(tab, QStringLiteral("VstGnRelacTree"));
    VstGnRelacTree->setColumnCount(1);
    VstGnRelacTree->setColumnWidth(0, 280);
    VstGnRelac = new suite::VirtualStringTreeView(tab);
    VstGnRelac->setObjectName(QStringLiteral("VstGnRelac"));
    VstGnRelac->setTree(VstGnRelacTree);
    // Leaves 20 pixels beyond the 280 of the tree's column.
    VstGnRelac->setMinimumWidth(300);
    left->addWidget(label(QStringLiteral("Campos Disponibles"), VstGnRelac, tab));
    // The stretch here shares out height, so the tree fills the column below its label. The width
    // goes to PgCDatos, which is added with a stretch of 1 in the outer row.
    left->addWidget(VstGnRelac, 1);
    layout->addLayout(left);

    PgCDatos = new QTabWidget(tab);
    PgCDatos->setObjectName(QStringLiteral("PgCDatos"));
    Campos = new QWidget;
    Campos->setObjectName(QStringLiteral("Campos"));
    auto* campos = new QVBoxLayout(Campos);
    BitBtnGenerarSQL = new QPushButton(QStringLiteral("Generar Consulta SQL"), Campos);
    BitBtnGenerarSQL->setObjectName(QStringLiteral("BitBtnGenerarSQL"));
    BitBtnGenerarSQL->setToolTip(QStringLiteral("Generar Consulta SQL"));
    DBGGnDplad = new suite::TVelmorDBgrid(Campos, QStringLiteral("DBGGnDplad"));
    if (pplad)
        DBGGnDplad->setDataSource(pplad->DtsGnDplad);
    DBGGnDplad->addColumn(QStringLiteral("DtfNmbOpci")).Width = 300;
    // The grid can't be edited in place. A double click on it is handled as an action instead,
    // attached in connectHandlers.
    DBGGnDplad->setGridReadOnly(true);
    DBGGnDplad->horizontalHeader()->setVisible(false);
    // The grid has one column, which is therefore also the last section. It takes the spare width,
    // so 300 is not the final width on a wide screen.
    DBGGnDplad->horizontalHeader()->setStretchLastSection(true);
    auto* generar = new QHBoxLayout;
    generar->addWidget(BitBtnGenerarSQL);
    generar->addStretch();
    campos->addLayout(generar);
    campos->addWidget(DBGGnDplad, 1);
    PgCDatos->addTab(Campos, QStringLiteral("Campos"));

    SQL = new QWidget;
    SQL->setObjectName(QStringLiteral("SQL"));
    auto* sql = new QVBoxLayout(SQL);
    memoSql = new QPlainTextEdit(SQL);
    memoSql->setObjectName(QStringLiteral("memoSql"));
    // Blocks typing but still lets the user select and copy the query.
    memoSql->setReadOnly(true);
    // Long lines of SQL stay on one line, which is why the horizontal scroll bar is needed below.
    memoSql->setLineWrapMode(QPlainTextEdit::NoWrap);
    memoSql->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoSql->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoSql->setFont(QFont(QStringLiteral("Monospace"), 9));
    // The name passed to the button lacks the "Button" ending of the member, so a search by name
    // must use VmDBQbeSQL.
    VmDBQbeSQLButton = new suite::TVMDBQbeButton(SQL, QStringLiteral("VmDBQbeSQL"));
    VmDBQbeSQLButton->setToolTip(QStringLiteral("Ejecutar Consulta"));
    // Starts disabled. Nothing in the build methods or connectHandlers turns it on, so that is
    // left to the code that handles the query.
    VmDBQbeSQLButton->core().setEnabled(false);
    VelmorDBgrid1 = new suite::TVelmorDBgrid(SQL, QStringLiteral("VelmorDBgrid1"));
    if (pplad)
        VelmorDBgrid1->setDataSource(pplad->DtsPDQBE);
    VelmorDBgrid1->setGridReadOnly(true);
    // Stretches of 2 and 3 divide the height left after the button row: of 500 pixels, about 200
    // go to the query text and 300 to its result.
    sql->addWidget(memoSql, 2);
    auto* run = new QHBoxLayout;
    run->addWidget(VmDBQbeSQLButton);
    run->addStretch();
    sql->addLayout(run);
    sql->addWidget(VelmorDBgrid1, 3);
    PgCDatos->addTab(SQL, QStringLiteral("SQL"));
    layout->addWidget(PgCDatos, 1);

    auto* picture = new QLabel(tab);
    picture->setObjectName(QStringLiteral("ImgDisenoConsulta"));
    picture->setPixmap(decorativePicture());
    // Keeps the drawing at the top of the tab however tall the label grows.
    picture->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->addWidget(picture);
    return tab;
}

void TFrmGnPplad::configureListGrid()
{
    suite::TVelmorDBgrid* grid = DBGFrm;
    // Clearing first lets the method run again without doubling the columns.
    grid->columns().clear();
    // No width is given here or for MAN_FLWT. sizeListColumns recognises such columns by a
    // negative width and fits them to their title and content.
    grid->addColumn(QStringLiteral("COD_PPLA"));
    grid->addColumn(QStringLiteral("NOM_PPLA")).Width = 350;
    grid->addColumn(QStringLiteral("MAN_FLWT")).PickList = {QStringLiteral("Si"), QStringLiteral("No")};
    suite::TColumn& dqbe = grid->addColumn(QStringLiteral("USA_DQBE"));
    dqbe.PickList = {QStringLiteral("Si"), QStringLiteral("No")};
    dqbe.Width = 64;
    grid->applyColumns();
}

// Must run after configureListGrid and once the model can supply the titles, because the widths
// are measured from the title text in the header's font. Running it again is harmless to the
// stored widths: it reads the column definitions and changes the grid's sections alone.
void TFrmGnPplad::sizeListColumns()
{
    // Given widths are kept unless the title needs more; the others follow their title
    // and content, so no title is cut.
    suite::TVelmorDBgrid* grid = DBGFrm;
    QHeaderView* header = grid->horizontalHeader();
    for (int i = 0; i < grid->columns().size(); ++i) {
        // The same index addresses the column definitions and the model's sections, so the two
        // must be in the same order.
        const int given = grid->columns().at(i).Width;
        const QString caption = grid->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        // Adds 24 pixels to the bare text width as room around the title.
        const int title = header->fontMetrics().horizontalAdvance(caption) + 24;
        // Zero counts as a given width. With 64 given and a caption of 70 pixels, the title needs
        // 94 and wins; with 350 given, the same title leaves 350.
        if (given >= 0) {
            grid->setColumnWidth(i, std::max(given, title));
        } else {
            // The resize comes first because the next line reads back the width it produced and
            // widens it if the title needs more.
            grid->resizeColumnToContents(i);
            grid->setColumnWidth(i, std::max(grid->columnWidth(i), title));
        }
    }
}

// Attaches the controls to the form's handlers. It needs the controls from buildControls and must
// run once: a second run would connect the signals again, and one click would then run its handler
// twice.
void TFrmGnPplad::connectHandlers()
{
    // Ties a switch to a method of the form, run through runUserAction. The signal used is the one
    // named for the moment after storing, not the plain click. MAN_ONLI and MAN_MKWR have no rule
    // and are not attached.
    const auto onClick = [this](TDBCheckBox* box, void (TFrmGnPplad::*rule)()) {
        connect(box, &TDBCheckBox::clickedAfterStore, this, [this, rule] { suite::runUserAction([&] { (this->*rule)(); }); });
    };
    onClick(DBChckBxMAN_FLWT, &TFrmGnPplad::DBChckBxMAN_FLWTClick);
    onClick(DBChckBxMAN_DGST, &TFrmGnPplad::DBChckBxMAN_DGSTClick);
    onClick(DBChckBxMAN_INGD, &TFrmGnPplad::DBChckBxMAN_INGDClick);
    onClick(DBChckBxMAN_PAKC, &TFrmGnPplad::DBChckBxMAN_PAKCClick);
    onClick(DBChckBxEMA_NOTI, &TFrmGnPplad::DBChckBxEMA_NOTIClick);
    onClick(DBChckBxMAN_GRAF, &TFrmGnPplad::DBChckBxMAN_GRAFClick);
    onClick(DBChckBxMAN_FLAD, &TFrmGnPplad::DBChckBxMAN_FLADClick);
    onClick(DBChkBUsaDqbe, &TFrmGnPplad::DBChkBUsaDqbeClick);

    // These callbacks are plain members, not signals: each holds one handler, and a later
    // assignment replaces it.
    VPFieldRMT_TIPO->onClick = [this](suite::TVPField& b) { VPFieldRMT_TIPOClick(b); };
    VPFieldCOD_DOCU->onClick = [this](suite::TVPField& b) { VPFieldCOD_DOCUClick(b); };
    VPFieldCOD_GENE->onClick = [this](suite::TVPField& b) { VPFieldCOD_GENEClick(b); };
    VPFieldCOD_RTFA->onClick = [this](suite::TVPField& b) { VPFieldCOD_RTFAClick(b); };
    // The column number is dropped, as COD_RTFA is the one column given an ellipsis button.
    connect(DBGridEtapas, &suite::TVelmorDBgrid::editButtonClick, this, [this](int) { DBGridEtapasEditButtonClick(); });
    VMDBQbeEtapas->core().onClick = [this](suite::TVMDBQbe&, bool& abort) { VMDBQbeEtapasClick(abort); };
    VMDBQbeEtapas->core().onSetupParametros = [this](suite::TVMDBQbe&) { VMDBQbeEtapasSetupParametros(); };

    // The activated signal comes from a choice by the user, even of the entry already shown, and
    // not from setCurrentIndex in code. The same tag can thus be picked twice in a row.
    connect(CbxTags, &QComboBox::activated, this, [this] { suite::runUserAction([this] { CbxTagsClick(); }); });
    connect(SpdBttnLoadGrafo, &QToolButton::clicked, this,
            [this] { suite::runUserAction([this] { SpdBttnLoadGrafoClick(); }); });

    connect(SpdBtnEdtRepo, &QToolButton::clicked, this, [this] { suite::runUserAction([this] { SpdBtnEdtRepoClick(); }); });
    // Returns a separate slot for each control. The control is captured by value, because the
    // parameter is gone by the time the slot runs. BtnReporteClick then tells the buttons and menu
    // entries apart by this value.
    const auto report = [this](ReportControl control) {
        return [this, control] { suite::runUserAction([this, control] { BtnReporteClick(control); }); };
    };
    connect(spbPreview, &QToolButton::clicked, this, report(ReportControl::spbPreview));
    connect(spbReporte, &QToolButton::clicked, this, report(ReportControl::spbReporte));
    connect(Imprimir3, &QAction::triggered, this, report(ReportControl::Imprimir3));
    connect(Imprimir1, &QAction::triggered, this, report(ReportControl::Imprimir1));
    connect(PrepararPgina1, &QAction::triggered, this, report(ReportControl::PrepararPgina1));

    connect(DBGGnDplad, &QAbstractItemView::doubleClicked, this, [this] { DBGGnDpladDblClick(); });
    connect(BitBtnGenerarSQL, &QPushButton::clicked, this, [this] { BitBtnGenerarSQLClick(); });
}

} // namespace vgn::module
