// The relations data module: the catalogue GN_RELAC read through four remote datasets
// and shown level by level in a string tree, one record per node, each node's image
// chosen by whether its entry has children and how deep it stands.
#pragma once

#include <QImage>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <set>
#include <utility>

namespace vgn::data {
class SClientDataSet;
class SDCOMConnection;
} // namespace vgn::data

namespace vgn::suite {
class VirtualStringTree;
class VirtualNode;
enum class VstTextType;
enum class VstImageKind;
} // namespace vgn::suite

class QFont;

namespace vgn::module {

// The record each tree node owns, filled from the catalogue row that created it.
struct TDatosNodoRelacion
{
    qint32 COD_OPCI = 0;
    QString TIP_OPCI;
    QString NOM_OPCI;
    QString NOM_TABL;
    QString NOM_CAMP;
    QString NOM_RELA;
    qint32 COD_ANTE = 0;
    QString TIP_RELA;
    QString NOM_REL1;
    qint16 IndiceImagenNormal = 0;
    qint16 IndiceImagenSeleccionada = 0;
};

// The in-memory list of the children already added to the tree: (COD_ANTE, COD_OPCI)
// pairs, looked up by exact match. A null COD_ANTE is its own value, not 0.
class TCdsNodosAgregados
{
public:
    bool isActive() const { return active_; }
    // Creates the list empty from its two fields (COD_ANTE, COD_OPCI).
    void createDataSet() { active_ = true; pairs_.clear(); }
    void emptyDataSet() { pairs_.clear(); }
    void close() { active_ = false; pairs_.clear(); }
    // Throws DataError when the list is not open.
    bool locate(const QVariant& codAnte, const QVariant& codOpci) const;
    void appendAndPost(const QVariant& codAnte, const QVariant& codOpci);
    int recordCount() const { return static_cast<int>(pairs_.size()); }

private:
    static qint64 key(const QVariant& v);
    void checkActive(const char* method) const;
    bool active_ = false;
    std::set<std::pair<qint64, qint64>> pairs_;
};

class TDtmGnRelac : public QObject
{
    Q_OBJECT
public:
    using DblClickCallback = std::function<void(QObject* sender)>;

    // Builds the datasets and the image list; talks to no server until CargarArbol.
    explicit TDtmGnRelac(QObject* owner = nullptr);
    ~TDtmGnRelac() override;

    // --- Datasets ---------------------------------------------------------------------
    data::SClientDataSet* QryGnRelac = nullptr;         // the root entries
    data::SClientDataSet* QryGnRelacDetalles = nullptr; // children of PIN_COD_ANTE
    data::SClientDataSet* QryCountGnRelac = nullptr;    // CONTEO: children of PIN_COD_ANTE
    data::SClientDataSet* QryConsGnRelac = nullptr;     // the entry PIN_COD_OPCI
    TCdsNodosAgregados* CdsNodosAgregados = nullptr;

    // Index 0 leaf, 1 selected leaf, 2 to 7 entries with children at depth 0 to 5.
    QList<QImage> ImgArbolReportes;

    // The tree being served and the screen's double-click callback (may be unset).
    suite::VirtualStringTree* gVsArbol = nullptr;
    DblClickCallback gDobleClick;

    // --- Operations -------------------------------------------------------------------
    // Binds the datasets to `pServidor` and the module to `pArbol`, installs the tree's
    // handlers and loads the roots inside one batch of tree updates (ended also when
    // loading fails; the server's error propagates).
    void CargarArbol(data::SDCOMConnection* pServidor, suite::VirtualStringTree* pArbol,
                     DblClickCallback pNeDblClick);
    // Adds under `pNodoPadre` the children of `pCodAnte` that are not in the tree yet.
    void CargarNodosHijos(suite::VirtualNode* pNodoPadre, qint32 pCodAnte);

    // --- Tree handlers -----------------------------------------------------------------
    void VirtualStringTreeDblClick(QObject* Sender);
    void VirtualStringTreeGetText(suite::VirtualStringTree& Sender, suite::VirtualNode* Node, int Column,
                                  suite::VstTextType TextType, QString& CellText);
    void VirtualStringTreeGetImageIndex(suite::VirtualStringTree& Sender, suite::VirtualNode* Node,
                                        suite::VstImageKind Kind, int Column, bool& Ghosted, int& ImageIndex);
    void VirtualStringTreePaintText(suite::VirtualStringTree& Sender, QFont& TargetCanvas,
                                    suite::VirtualNode* Node, int Column, suite::VstTextType TextType);

    // The record of a node of the served tree (null for a null node).
    static TDatosNodoRelacion* datosNodo(suite::VirtualNode* node);

private:
    data::SClientDataSet* makeCatalogueDataSet(const char* name, const char* provider, const char* param);
    void asignarImagenes(suite::VirtualNode* node);
};

} // namespace vgn::module
