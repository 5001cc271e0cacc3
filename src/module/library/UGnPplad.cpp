// The template screen's creation, its state and data-change rules, the enabling of the
// workflow sections, the check boxes' click rules, the company change and the narrow
// interface the data modules reach it through. The controls are built in
// UGnPpladLayout.cpp; lookups, tags and the graph image live in UGnPpladLookups.cpp.
#include "module/library/UGnPplad.h"

#include "data/Field.h"
#include "data/Param.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"
#include "module/core/DGnPplad.h"
#include "module/core/DGnRelac.h"
#include "module/core/ModuleCore.h"
#include "module/core/ModuleReferences.h"
#include "module/core/QueryGeneration.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/TVMDBQbe.h"
#include "suite/core/Ugnnorma.h"
#include "suite/core/UserAction.h"
#include "suite/core/VirtualStringTree.h"
#include "suite/widgets/TDBCheckBox.h"
#include "suite/widgets/TDBEdit.h"
#include "suite/widgets/TDBImage.h"
#include "suite/widgets/TDBMemo.h"
#include "suite/widgets/TDtmGnLibre.h"
#include "suite/widgets/TVMDBQbeButton.h"
#include "suite/widgets/TVNotas.h"
#include "suite/widgets/TVPField.h"
#include "suite/widgets/TVelmorDBgrid.h"

#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

namespace vgn::module {

using data::SClientDataSet;

// Runs the template screen around the list's data source. FormCreate binds the data modules, lets
// the master form open the list, then loads the relations tree and applies the state rule once.
// From then on, state changes lock or free the code and move the graph and stage datasets to the
// right key, whole-record changes set the workflow sections, and the check boxes' click rules
// adjust single sections. Query-design clicks are passed to QueryGeneration, which is given this
// screen. The data modules are global references that can be null, so the code that uses them
// tests them first.
QColor TFrmGnPplad::windowColor() { return QColor(Qt::white); }
QColor TFrmGnPplad::buttonFaceColor() { return QColor(240, 240, 240); }
QColor TFrmGnPplad::infoColor() { return QColor(255, 255, 225); }
QColor TFrmGnPplad::readOnlyColor() { return QColor(233, 233, 233); }

TFrmGnPplad::TFrmGnPplad(QWidget* parent) : suite::TfrmFormaMaestro(parent)
{
    setObjectName(QStringLiteral("FrmGnPplad"));
    setWindowTitle(QStringLiteral("GESTIÓN GENERAL - Parametrización Plantillas Dinámicas"));
    resize(966, 758);
    suite::TfrmFormaMaestro::DCOMCnction->setServerGUID(QStringLiteral("{5FCB67EE-73DB-46F1-B5BA-C31A4C025840}"));
    suite::TfrmFormaMaestro::DCOMCnction->setServerName(QStringLiteral("VGnPplad.VGnPpladDmr"));
    // The controls come first, because connectHandlers dereferences the pointers that
    // buildControls fills.
    buildControls();
    connectHandlers();
}

TFrmGnPplad::~TFrmGnPplad()
{
    // Withdraws this screen's own registration; one made later by another screen stays.
    if (DtmGnPplad && DtmGnPplad->screen() == this)
        DtmGnPplad->setScreen(nullptr);
    // The tree goes with the screen; the relations module must not serve it any more.
    if (DtmGnRelac && DtmGnRelac->gVsArbol == VstGnRelacTree) {
        // The stored double-click callback captures this screen, so it has to go together with the
        // tree.
        DtmGnRelac->gVsArbol = nullptr;
        DtmGnRelac->gDobleClick = nullptr;
    }
}

void TFrmGnPplad::FormCreate()
{
    suite::gStNombProg = QString::fromLatin1(kProgramName);
    TDtmGnPplad* pplad = DtmGnPplad;
    // What the stored definition binds before the master form opens the list: the list's
    // data source and the data module's reach into this screen.
    if (pplad) {
        dtsFrm->setDataSet(pplad->QryGnPplad);
        pplad->setScreen(this);
        if (DtmGnRelac) {
            DtmGnRelac->QryConsGnRelac->setRemoteServer(suite::TfrmFormaMaestro::DCOMCnction);
            pplad->setCatalogueQuery(DtmGnRelac->QryConsGnRelac);
        }
    }

    // Opens the list, so the dataset and the remote server have to be in place above; the rules
    // below then work on an open list.
    suite::TfrmFormaMaestro::FormCreate();

    if (pplad) {
        pplad->attachTemplateRules();
        BwAsignarRptPreview({pplad});
    }
    // The query-design tab starts hidden; the validation rule of USA_DQBE shows it when a template
    // uses it.
    setQueryDesignTabVisible(false);
    if (DtmGnRelac && pplad) {
        // Made before the tree is loaded, so that a double click on a node finds it. Without both
        // data modules it stays null and the query-design clicks do nothing.
        queryGeneration_ = std::make_unique<QueryGeneration>(*pplad, *DtmGnRelac, *this);
        DtmGnRelac->CargarArbol(suite::TfrmFormaMaestro::DCOMCnction, VstGnRelacTree,
                                [this](QObject* sender) { VstGnRelacDblClick(sender); });
    }
    if (pplad)
        VDatasetLog.setDataSet(pplad->SClntGnPplad);
    sizeListColumns();
    // Applied once by hand so that the code edit and the code column show the right colour and
    // lock before the first change of state.
    dtsFrmStateChange(*dtsFrm);
}

QString TFrmGnPplad::CodUsua() const { return suite::gStCodiUsua; }

QString TFrmGnPplad::NomProg() const { return suite::gStNombProg; }

// --- State and data change -------------------------------------------------------------------

void TFrmGnPplad::dtsFrmStateChange(data::SDataSource& sender)
{
    suite::TfrmFormaMaestro::dtsFrmStateChange(sender);
    const SClientDataSet* ds = sender.dataSet();
    const bool inserting = ds && ds->state() == data::DataSetState::Insert;
    // The edit is null until buildControls has made it. The code is part of the template's key, so
    // it can be typed only while a new template is inserted.
    if (DBEdtCodPpla) {
        DBEdtCodPpla->setReadOnly(!inserting);
        DBEdtCodPpla->setColor(inserting ? windowColor() : readOnlyColor());
    }
    // Runs inside the dataset's change of state: a failure is shown, never thrown into it.
    suite::runUserAction([&] { followTemplateKey(inserting); });
    // A negative number means that the list has no COD_PPLA column.
    const int column = suite::TDtmGnLibre::NumeroColumna(DBGFrm, QStringLiteral("COD_PPLA"));
    if (column >= 0) {
        suite::TColumn& c = DBGFrm->column(column);
        c.Color = inserting ? infoColor() : readOnlyColor();
        c.ReadOnly = !inserting;
        // Colour and lock are plain members of the column, so the grid is asked to repaint.
        DBGFrm->viewport()->update();
    }
}

void TFrmGnPplad::followTemplateKey(bool inserting)
{
    // The graph row and the stages are opened on the shown template's key, and the
    // after-scroll rule leaves them alone while a template is inserted: emptied here, so
    // that neither a person nor the post rules reach another template's rows (the post
    // deletes a graph row switched off), and reopened on the current key afterwards.
    TDtmGnPplad* pplad = DtmGnPplad;
    if (!pplad || !pplad->QryGnPplad->isActive())
        return;
    const int empresa = suite::ApplicationObject::instance().tag();
    const data::Field& code = pplad->QryGnPplad->fieldByName(QStringLiteral("COD_PPLA"));
    // While inserting, or with an empty list, the key is a null variant, so the detail rows are
    // asked for without any template code.
    const QVariant key = inserting || pplad->QryGnPplad->isEmpty() ? QVariant() : code.value();
    // Moves one detail dataset to a company and a key. It leaves the dataset alone when it is
    // already open on both, and also when it is closed and nothing is being inserted. Going from
    // template 5 to 7 closes it, sets 7 and opens it again; going from 5 to an insert does the
    // same with null.
    const auto reopen = [&](SClientDataSet* ds, const char* company, const char* template_, const QVariant& value) {
        data::Param& p = ds->paramByName(QString::fromLatin1(template_));
        const bool same = ds->isActive() && p.value() == value &&
                          ds->paramByName(QString::fromLatin1(company)).value().toInt() == empresa;
        if (same || (!inserting && !ds->isActive()))
            return;
        // An unfinished edit is discarded, not posted, before the rows change template.
        if (ds->isEditing())
            ds->cancel();
        ds->close();
        ds->paramByName(QString::fromLatin1(company)).setAsSmallInt(empresa);
        p.setValue(value);
        ds->open();
    };
    reopen(pplad->SClntDtStGnGrpla, "P_COD_EMPR", "P_COD_PPLA", key);
    // Without the approval flow the stage list is that of template code 0.
    const bool flad = !inserting && pplad->QryGnPplad->fieldByName(QStringLiteral("MAN_FLAD")).asString() == QLatin1String("S");
    // Template 12 with MAN_FLAD "S" asks for the stages of 12, and with "N" for those of 0. An
    // insert passes null instead of 0, so the code 0 stages are not requested then either.
    reopen(pplad->SClntGnDfadc, "COD_EMPR", "COD_PPLA", inserting ? QVariant() : QVariant(flad ? key.toInt() : 0));
}

void TFrmGnPplad::dtsFrmDataChange(data::SDataSource& sender, data::Field* field)
{
    suite::TfrmFormaMaestro::dtsFrmDataChange(sender, field);
    // A change that names one field is skipped here; the check boxes have their click rules for
    // that. Without a field the whole record may differ, so the sections are set again.
    if (!field)
        AplicarFlujoRegistro();
}

void TFrmGnPplad::AplicarFlujoRegistro()
{
    const SClientDataSet* ds = DtmGnPplad ? DtmGnPplad->QryGnPplad : nullptr;
    // With no record to read, the sections keep the state they had.
    if (!ds || !ds->isActive() || ds->isEmpty())
        return;
    // Just the stored "S" counts as on; "N" and an empty value both switch the workflow off.
    HabilitarFlujoTareas(ds->fieldByName(QStringLiteral("MAN_FLWT")).asString() == QLatin1String("S"));
}

// --- Enabling ------------------------------------------------------------------------------------

void TFrmGnPplad::HabilitarControles(const QList<QWidget*>& controls, bool f)
{
    for (QWidget* control : controls) {
        control->setEnabled(f);
        // Memos, buttons and check boxes in the list are enabled too, but keep their own colours.
        if (auto* edit = qobject_cast<suite::TDBEdit*>(control))
            edit->setColor(f ? windowColor() : buttonFaceColor());
    }
    // Pending events run in here, so another handler of this screen can run before the caller's
    // next line.
    suite::ApplicationObject::instance().processMessages();
}

// The document and mail sections take f directly, while the signature and document-interface
// sections follow their own boxes whatever f is. Each of the four section calls ends in
// HabilitarControles, so one call lets pending events run four times.
void TFrmGnPplad::HabilitarFlujoTareas(bool f)
{
    DBChckBxMAN_ONLI->setEnabled(f);
    DBChckBxMAN_PAKC->setEnabled(f);
    HabilitarDocumentoAsociado(f);
    DBChckBxEMA_NOTI->setEnabled(f);
    DBChckBxMAN_FLAD->setEnabled(f);
    HabilitarTextosCorreo(f);
    DBChckBxMAN_DGST->setEnabled(f);
    HabilitarFirmaDigital(DBChckBxMAN_DGST->isChecked());
    DBChckBxMAN_INGD->setEnabled(f);
    HabilitarInterfazDocumental(DBChckBxMAN_INGD->isChecked());
}

void TFrmGnPplad::HabilitarTextosCorreo(bool f) { HabilitarControles({CbxTags, DBMemoTXT_NOTI}, f); }

void TFrmGnPplad::HabilitarFirmaDigital(bool f)
{
    HabilitarControles({DBECOD_GENE, DBEDtfNmbEmpleado, VPFieldCOD_GENE, DBChckBxMAN_GRAF, DBChckBxMAN_MKWR}, f);
}

void TFrmGnPplad::HabilitarGrafo(bool f) { HabilitarControles({DBImageGRA_DGST, SpdBttnLoadGrafo}, f); }

void TFrmGnPplad::HabilitarInterfazDocumental(bool f)
{
    HabilitarControles({DBECOD_TIPO, DBEDtfNmbTipo, VPFieldRMT_TIPO}, f);
}

void TFrmGnPplad::HabilitarDocumentoAsociado(bool f)
{
    HabilitarControles({DBECOD_DOCU, DBEDtfNmbDocumento, VPFieldCOD_DOCU}, f);
}

void TFrmGnPplad::MostrarFlujoAprobacion(bool f)
{
    // A hidden tab stays in the QTabWidget, so its index is still found when it is shown again.
    PageControl1->setTabVisible(PageControl1->indexOf(TbShtFlujoAprobacion), f);
}

// --- Click rules ---------------------------------------------------------------------------------

void TFrmGnPplad::DBChckBxMAN_FLWTClick() { HabilitarFlujoTareas(DBChckBxMAN_FLWT->isChecked()); }
void TFrmGnPplad::DBChckBxMAN_DGSTClick() { HabilitarFirmaDigital(DBChckBxMAN_DGST->isChecked()); }
void TFrmGnPplad::DBChckBxMAN_INGDClick() { HabilitarInterfazDocumental(DBChckBxMAN_INGD->isChecked()); }
void TFrmGnPplad::DBChckBxMAN_PAKCClick() { HabilitarDocumentoAsociado(DBChckBxMAN_PAKC->isChecked()); }
void TFrmGnPplad::DBChckBxEMA_NOTIClick() { HabilitarTextosCorreo(DBChckBxEMA_NOTI->isChecked()); }
void TFrmGnPplad::DBChckBxMAN_GRAFClick() { HabilitarGrafo(DBChckBxMAN_GRAF->isChecked()); }
void TFrmGnPplad::DBChckBxMAN_FLADClick() { MostrarFlujoAprobacion(DBChckBxMAN_FLAD->isChecked()); }

void TFrmGnPplad::DBChkBUsaDqbeClick()
{
    SClientDataSet* ds = DtmGnPplad ? DtmGnPplad->QryGnPplad : nullptr;
    // Outside an edit or insert there is no record to write to, so the click has no effect.
    if (!ds || !ds->isEditing())
        return;
    // The field's validation rule shows or hides the query-design tab.
    ds->fieldByName(QStringLiteral("USA_DQBE"))
        .setAsString(DBChkBUsaDqbe->isChecked() ? QStringLiteral("S") : QStringLiteral("N"));
}

// --- Company change ------------------------------------------------------------------------------

void TFrmGnPplad::cmbEmpresaChange()
{
    suite::TfrmFormaMaestro::cmbEmpresaChange();
    if (DtmGnPplad) {
        SClientDataSet* header = DtmGnPplad->QryGnEmpre;
        header->close();
        // The cast keeps 16 bits, so the company code must lie within -32768 and 32767. The
        // parameter is set between close and open, since the new value takes effect when the query
        // is opened.
        header->paramByName(QStringLiteral("PSM_COD_EMPR"))
            .setAsSmallInt(static_cast<qint16>(suite::ApplicationObject::instance().tag()));
        header->open();
    }
    // The tab may still show from a template of the former company.
    setQueryDesignTabVisible(false);
}

// --- Query design --------------------------------------------------------------------------------

void TFrmGnPplad::VstGnRelacDblClick(QObject* Sender)
{
    if (queryGeneration_)
        queryGeneration_->VstGnRelacDblClick(Sender);
}

void TFrmGnPplad::DBGGnDpladDblClick()
{
    if (queryGeneration_)
        queryGeneration_->DBGGnDpladDblClick();
}

void TFrmGnPplad::BitBtnGenerarSQLClick()
{
    if (queryGeneration_)
        queryGeneration_->BitBtnGenerarSQLClick();
}

// --- ScreenControls ----------------------------------------------------------------------------------

void TFrmGnPplad::setQueryDesignTabVisible(bool visible)
{
    PageControl2->setTabVisible(PageControl2->indexOf(TbsSQLQbe), visible);
}

bool TFrmGnPplad::isQueryDesignTabVisible() const { return PageControl2->isTabVisible(PageControl2->indexOf(TbsSQLQbe)); }

void TFrmGnPplad::activateQueryDesignTab() { PageControl2->setCurrentWidget(TbsSQLQbe); }

void TFrmGnPplad::activateFieldsPage() { PgCDatos->setCurrentWidget(Campos); }

void TFrmGnPplad::activateSqlPage() { PgCDatos->setCurrentWidget(SQL); }

// Tells whether the tab is shown in the bar, not whether it is the current page, so it still
// answers true after activateSqlPage.
bool TFrmGnPplad::isFieldsPageVisible() const { return PgCDatos->isTabVisible(PgCDatos->indexOf(Campos)); }

bool TFrmGnPplad::isSqlPageVisible() const { return PgCDatos->isTabVisible(PgCDatos->indexOf(SQL)); }

suite::TVMDBQbe& TFrmGnPplad::VmDBQbeSQL() { return VmDBQbeSQLButton->core(); }

void TFrmGnPplad::setQueryButtonEnabled(bool enabled) { VmDBQbeSQLButton->core().setEnabled(enabled); }

QString TFrmGnPplad::memoSqlText() const { return memoText_; }

void TFrmGnPplad::setMemoSqlText(const QString& text)
{
    // The text is kept apart because QPlainTextEdit gives line breaks back as a single LF: "a", CR
    // LF, "b" would return one character shorter.
    memoText_ = text;
    memoSql->setPlainText(text);
}

void TFrmGnPplad::setBusyCursor(bool busy)
{
    // Override cursors are stacked by Qt, so every true must be paired with a false, also when the
    // work in between fails.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

} // namespace vgn::module
