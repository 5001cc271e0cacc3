// The relations data module. The tree is read on demand: the roots once, the children of
// a grouping entry at each double click, and one count query per added node to choose
// whether it shows a folder or a leaf.
#include "module/core/DGnRelac.h"

#include "data/SDCOMConnection.h"

#include "data/DataError.h"
#include "data/SClientDataSet.h"
#include "module/core/RelacImages.h"
#include "suite/core/VirtualStringTree.h"

#include <QFont>
#include <limits>

namespace vgn::module {

using data::SClientDataSet;
using suite::VirtualNode;
using suite::VirtualStringTree;

// --- Children already added -------------------------------------------------------------

qint64 TCdsNodosAgregados::key(const QVariant& v)
{
    // Null stands apart from every code, so (null, 5) and (0, 5) are different entries.
    return v.isNull() ? std::numeric_limits<qint64>::min() : v.toLongLong();
}

// Both lookups on the set go through this guard. The caller's name ends up in the message, as in
// "CdsNodosAgregados.locate: dataset is not open".
void TCdsNodosAgregados::checkActive(const char* method) const
{
    if (!active_)
        throw data::DataError(QStringLiteral("CdsNodosAgregados.%1: dataset is not open").arg(QLatin1String(method)));
}

// An entry is identified by its parent and its own code together. With (3, 7) stored, a second
// read of level 3 skips entry 7, while entry 7 under parent 4 is still added.
bool TCdsNodosAgregados::locate(const QVariant& codAnte, const QVariant& codOpci) const
{
    checkActive("locate");
    return pairs_.count({key(codAnte), key(codOpci)}) > 0;
}

// Stores the pair with the same null mapping as locate, so the two must keep using key(). The
// caller asks locate first.
void TCdsNodosAgregados::appendAndPost(const QVariant& codAnte, const QVariant& codOpci)
{
    checkActive("append");
    pairs_.insert({key(codAnte), key(codOpci)});
}

// --- Data module ------------------------------------------------------------------------

namespace {

// Both OR groups need their parentheses, because AND binds tighter in SQL. A row with COD_ANTE 0
// and a TIP_RELA other than 'G' or null is not a root. The roots appear in the tree in the order
// given here.
const QStringList kRootStatement = {
    QStringLiteral("SELECT "),
    QStringLiteral("COD_OPCI,TIP_OPCI,NOM_OPCI, "),
    QStringLiteral("NOM_TABL,NOM_CAMP,NOM_RELA, "),
    QStringLiteral("COD_ANTE,TIP_RELA,NOM_REL1 "),
    QStringLiteral("FROM GN_RELAC "),
    QStringLiteral("WHERE (TIP_RELA = 'G' OR TIP_RELA IS NULL) AND "),
    QStringLiteral("(COD_ANTE = 0 OR COD_ANTE IS NULL) "),
    QStringLiteral("ORDER BY COD_ANTE, COD_OPCI"),
};

// The columns of a catalogue row, found by name once per read of a level instead of
// once per node.
struct CatalogueColumns
{
    // Holds references to the dataset's fields, not copies of their values, so one instance serves
    // a whole loop while the dataset moves from row to row. It must not outlive the dataset.
    explicit CatalogueColumns(const SClientDataSet& ds)
        : opci(ds.fieldByName(QStringLiteral("COD_OPCI"))), tip(ds.fieldByName(QStringLiteral("TIP_OPCI"))),
          nom(ds.fieldByName(QStringLiteral("NOM_OPCI"))), tabl(ds.fieldByName(QStringLiteral("NOM_TABL"))),
          camp(ds.fieldByName(QStringLiteral("NOM_CAMP"))), rela(ds.fieldByName(QStringLiteral("NOM_RELA"))),
          ante(ds.fieldByName(QStringLiteral("COD_ANTE"))), tipRela(ds.fieldByName(QStringLiteral("TIP_RELA"))),
          rel1(ds.fieldByName(QStringLiteral("NOM_REL1")))
    {
    }
    const data::Field &opci, &tip, &nom, &tabl, &camp, &rela, &ante, &tipRela, &rel1;
};

// Fills the node's record from the dataset's current row.
void llenarNodo(TDatosNodoRelacion* d, const CatalogueColumns& row)
{
    // Does not touch the two image indexes; asignarImagenes sets those afterwards from the code
    // and type stored here. Trimming removes the padding of fixed-width columns, which would
    // otherwise show in the node text and could upset the comparisons of TIP_OPCI with "C".
    d->COD_OPCI = row.opci.asInteger();
    d->TIP_OPCI = row.tip.asString().trimmed();
    d->NOM_OPCI = row.nom.asString().trimmed();
    d->NOM_TABL = row.tabl.asString().trimmed();
    d->NOM_CAMP = row.camp.asString().trimmed();
    d->NOM_RELA = row.rela.asString().trimmed();
    d->COD_ANTE = row.ante.asInteger();
    d->TIP_RELA = row.tipRela.asString().trimmed();
    d->NOM_REL1 = row.rel1.asString().trimmed();
}

} // namespace

TDtmGnRelac::TDtmGnRelac(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DtmGnRelac"));
    QryGnRelac = makeCatalogueDataSet("QryGnRelac", "DtsPGnRelac", nullptr);
    QryGnRelac->setSql(kRootStatement);
    QryGnRelacDetalles = makeCatalogueDataSet("QryGnRelacDetalles", "DtsPGnRelacDetalles", "PIN_COD_ANTE");
    QryConsGnRelac = makeCatalogueDataSet("QryConsGnRelac", "DtsPConsGnRelac", "PIN_COD_OPCI");

    QryCountGnRelac = new SClientDataSet(this, QStringLiteral("QryCountGnRelac"));
    QryCountGnRelac->setProviderName(QStringLiteral("DtsPCountGnRelac"));
    QryCountGnRelac->params().add(QStringLiteral("PIN_COD_ANTE"), data::ParamType::Integer);
    QryCountGnRelac->addField(QStringLiteral("CONTEO"), data::ColumnType::Integer);

    // Created without an owner, unlike the datasets, which receive this module as theirs; hence
    // the explicit delete in the destructor.
    CdsNodosAgregados = new TCdsNodosAgregados;
    ImgArbolReportes = RelacImages::create();
}

TDtmGnRelac::~TDtmGnRelac() { delete CdsNodosAgregados; }

// Gives each catalogue dataset the same nine columns, so CatalogueColumns and llenarNodo work on
// the roots and on the child levels alike. A null param means the query takes no parameter, as for
// the roots.
SClientDataSet* TDtmGnRelac::makeCatalogueDataSet(const char* name, const char* provider, const char* param)
{
    auto* ds = new SClientDataSet(this, QLatin1String(name));
    ds->setProviderName(QLatin1String(provider));
    if (param)
        ds->params().add(QLatin1String(param), data::ParamType::Integer);
    using data::ColumnType;
    ds->addField(QStringLiteral("COD_OPCI"), ColumnType::Integer).setRequired(true);
    ds->addField(QStringLiteral("TIP_OPCI"), ColumnType::FixedChar, 1).setRequired(true);
    ds->addField(QStringLiteral("NOM_OPCI"), ColumnType::FixedChar, 30).setRequired(true);
    ds->addField(QStringLiteral("NOM_TABL"), ColumnType::FixedChar, 40);
    ds->addField(QStringLiteral("NOM_CAMP"), ColumnType::FixedChar, 40);
    ds->addField(QStringLiteral("NOM_RELA"), ColumnType::FixedChar, 200);
    ds->addField(QStringLiteral("COD_ANTE"), ColumnType::Integer).setRequired(true);
    ds->addField(QStringLiteral("TIP_RELA"), ColumnType::FixedChar, 1);
    ds->addField(QStringLiteral("NOM_REL1"), ColumnType::FixedChar, 250);
    return ds;
}

// Relies on CargarArbol having declared TDatosNodoRelacion as the tree's node data type. Handlers
// test the result for null, since there may be no focused node; the loading code uses it directly
// on a node it has just added.
TDatosNodoRelacion* TDtmGnRelac::datosNodo(VirtualNode* node)
{
    return VirtualStringTree::getNodeData<TDatosNodoRelacion>(node);
}

// Call it after llenarNodo, because it reads COD_OPCI and TIP_OPCI from the record, and after the
// node is in the tree, because the image depends on its level. It runs one count query per call.
void TDtmGnRelac::asignarImagenes(VirtualNode* node)
{
    TDatosNodoRelacion* d = datosNodo(node);
    QryCountGnRelac->close();
    QryCountGnRelac->paramByName(QStringLiteral("PIN_COD_ANTE")).setAsInteger(d->COD_OPCI);
    QryCountGnRelac->open();
    const int conteo = QryCountGnRelac->fieldByName(QStringLiteral("CONTEO")).asInteger();
    // The count also tells the tree that the entry can be opened before its level is read.
    gVsArbol->setHasChildren(node, conteo > 0 && d->TIP_OPCI != QLatin1String("C"));
    // An entry without children gets image 0, and image 1 while selected.
    if (conteo <= 0) {
        d->IndiceImagenNormal = 0;
        d->IndiceImagenSeleccionada = 1;
        return;
    }
    // An entry with children has the same image selected or not, chosen by depth: a root (level 0)
    // gets 2, level 5 gets 7, and level 6 or deeper falls back to 0. An entry of type "C" with a
    // positive count also gets its image here, though it cannot be opened.
    const int depth = VirtualStringTree::getNodeLevel(node);
    const qint16 index = depth <= 5 ? static_cast<qint16>(depth + 2) : qint16(0);
    d->IndiceImagenNormal = index;
    d->IndiceImagenSeleccionada = index;
}

// Can be called again to reload: it empties the tree, rereads the roots and forgets which children
// were added. Deeper levels are read only when an entry is opened.
void TDtmGnRelac::CargarArbol(data::SDCOMConnection* pServidor, VirtualStringTree* pArbol,
                              DblClickCallback pNeDblClick)
{
    if (!pArbol)
        throw data::DataError(QStringLiteral("TDtmGnRelac.CargarArbol: no tree"));
    gVsArbol = pArbol;
    pArbol->beginUpdate();
    // The destructor ends the update on every way out, including an exception from a query;
    // otherwise the tree would stay in its update state.
    struct EndBatch
    {
        VirtualStringTree* tree;
        ~EndBatch() { tree->endUpdate(); }
    } endBatch{pArbol};

    // The type has to be set before the first addChild, since each node's record is filled right
    // after the node is added.
    pArbol->setNodeDataType<TDatosNodoRelacion>();
    pArbol->clear();
    for (SClientDataSet* ds : {QryGnRelac, QryGnRelacDetalles, QryCountGnRelac, QryConsGnRelac})
        ds->setRemoteServer(pServidor);
    QryGnRelac->close();
    QryGnRelac->open();

    // The caller's handler is kept apart because the tree's own onDblClick is taken by this
    // module, which calls it after loading the level.
    gDobleClick = pNeDblClick ? std::move(pNeDblClick) : DblClickCallback();
    // This handler and the ones below capture this module, so the tree must not fire them once the
    // module is destroyed.
    pArbol->onDblClick = [this](QObject* sender) { VirtualStringTreeDblClick(sender); };
    // Opening an entry by its arrow or the keyboard reads its level as a double click does.
    pArbol->onInitChildren = [this](VirtualStringTree&, VirtualNode* node) {
        if (TDatosNodoRelacion* d = datosNodo(node); d && d->TIP_OPCI != QLatin1String("C"))
            CargarNodosHijos(node, d->COD_OPCI);
    };
    pArbol->onGetText = [this](VirtualStringTree& s, VirtualNode* n, int c, suite::VstTextType t, QString& text) {
        VirtualStringTreeGetText(s, n, c, t, text);
    };
    pArbol->setImages(ImgArbolReportes);
    pArbol->onGetImageIndex = [this](VirtualStringTree& s, VirtualNode* n, suite::VstImageKind k, int c, bool& g,
                                     int& i) { VirtualStringTreeGetImageIndex(s, n, k, c, g, i); };
    pArbol->onPaintText = [this](VirtualStringTree& s, QFont& f, VirtualNode* n, int c, suite::VstTextType t) {
        VirtualStringTreePaintText(s, f, n, c, t);
    };

    if (!CdsNodosAgregados->isActive())
        CdsNodosAgregados->createDataSet();
    // Must go together with clearing the tree. Pairs left from an earlier load would make
    // CargarNodosHijos skip children whose nodes no longer exist, and their branches would stay
    // empty.
    CdsNodosAgregados->emptyDataSet();

    const CatalogueColumns roots(*QryGnRelac);
    for (QryGnRelac->first(); !QryGnRelac->eof(); QryGnRelac->next()) {
        VirtualNode* node = pArbol->addChild(nullptr);
        llenarNodo(datosNodo(node), roots);
        asignarImagenes(node);
    }
}

// Safe to repeat for the same entry: on a second call each row is found in CdsNodosAgregados and
// no node is added. That matters because a double click and onInitChildren can both ask for the
// same level.
void TDtmGnRelac::CargarNodosHijos(VirtualNode* pNodoPadre, qint32 pCodAnte)
{
    if (!gVsArbol)
        throw data::DataError(QStringLiteral("TDtmGnRelac.CargarNodosHijos: the tree is not loaded"));
    // The level and its count queries are read in one transaction: one consistent view of
    // the catalogue, and one read transaction on the database instead of one per node.
    data::SDCOMConnection::ActionScope reads(QryGnRelacDetalles->remoteServer());
    QryGnRelacDetalles->close();
    QryGnRelacDetalles->paramByName(QStringLiteral("PIN_COD_ANTE")).setAsInteger(pCodAnte);
    QryGnRelacDetalles->open();
    const CatalogueColumns children(*QryGnRelacDetalles);
    for (QryGnRelacDetalles->first(); !QryGnRelacDetalles->eof(); QryGnRelacDetalles->next()) {
        const QVariant ante = children.ante.value(), opci = children.opci.value();
        if (CdsNodosAgregados->locate(ante, opci))
            continue;
        CdsNodosAgregados->appendAndPost(ante, opci);
        VirtualNode* node = gVsArbol->addChild(pNodoPadre);
        llenarNodo(datosNodo(node), children);
        // The count runs on its own dataset, so the position in QryGnRelacDetalles is kept while
        // looping.
        asignarImagenes(node);
    }
    // Reached only when the whole level has been read; an exception from a query leaves the scope
    // without this commit.
    reads.commit();
}

// The level is loaded before the caller's handler runs, so that handler already finds the children
// in the tree. It is also called for entries of type "C" and when no node has the focus.
void TDtmGnRelac::VirtualStringTreeDblClick(QObject* Sender)
{
    if (gVsArbol) {
        VirtualNode* node = gVsArbol->focusedNode();
        if (TDatosNodoRelacion* d = datosNodo(node); d && d->TIP_OPCI != QLatin1String("C"))
            CargarNodosHijos(node, d->COD_OPCI);
    }
    if (gDobleClick)
        gDobleClick(Sender);
}

void TDtmGnRelac::VirtualStringTreeGetText(VirtualStringTree&, VirtualNode* Node, int Column, suite::VstTextType,
                                           QString& CellText)
{
    TDatosNodoRelacion* d = datosNodo(Node);
    if (Column != 0 || !d)
        return;
    // Roots show their name alone; deeper entries put the code in front, so code 12 named "Ventas"
    // reads "12 Ventas".
    if (VirtualStringTree::getNodeLevel(Node) == 0)
        CellText = d->NOM_OPCI;
    else
        CellText = QString::number(d->COD_OPCI) + QLatin1Char(' ') + d->NOM_OPCI;
}

void TDtmGnRelac::VirtualStringTreeGetImageIndex(VirtualStringTree&, VirtualNode* Node, suite::VstImageKind Kind,
                                                 int Column, bool&, int& ImageIndex)
{
    TDatosNodoRelacion* d = datosNodo(Node);
    if (Column != 0 || !d)
        return;
    // Any kind other than Selected gets the normal image. For other columns the index is left as
    // the tree passed it.
    ImageIndex = Kind == suite::VstImageKind::Selected ? d->IndiceImagenSeleccionada : d->IndiceImagenNormal;
}

void TDtmGnRelac::VirtualStringTreePaintText(VirtualStringTree&, QFont& TargetCanvas, VirtualNode*, int Column,
                                             suite::VstTextType)
{
    if (Column != 0)
        return;
    TargetCanvas.setFamily(QStringLiteral("Arial"));
    TargetCanvas.setPointSize(8);
}

} // namespace vgn::module
