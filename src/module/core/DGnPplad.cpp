// The template data module's creation, its bindings to the screen, the connection and
// the catalogue query, and the login values its rules read. The datasets are built in
// DGnPpladDatasets.cpp, the rules live in DGnPpladRules/DetailRules/Lookups.cpp.
#include "module/core/DGnPplad.h"

#include "data/DataError.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"
#include "module/core/ScreenControls.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/TBwFrxDBComponents.h"
#include "suite/core/Ugnnorma.h"

namespace vgn::module {

using data::SClientDataSet;
using data::SDataSource;

// The order matters: the data sources take dataset pointers, so the datasets are created first,
// and attachRules comes last because it dereferences QryGnPplad and its USA_DQBE field. The
// handlers that attachRules sets are therefore not yet in place while DataModuleCreate runs.
TDtmGnPplad::TDtmGnPplad(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("DtmGnPplad"));
    createTemplateDataSets();
    createDetailDataSets();
    createOtherDataSets();
    DtsGnDplad = makeDataSource("DtsGnDplad", QryGnDplad);
    SDtsGnGrpla = makeDataSource("SDtsGnGrpla", SClntDtStGnGrpla);
    DtsGnDfadc = makeDataSource("DtsGnDfadc", SClntGnDfadc);
    DtsPDQBE = makeDataSource("DtsPDQBE", QryDQBE);
    createReportObjects();
    DataModuleCreate();
    attachRules();
}

TDtmGnPplad::~TDtmGnPplad() = default;

// Passes this module as owner, which matters beyond lifetime: bindConnection finds the datasets to
// connect by searching the module's direct children.
SClientDataSet* TDtmGnPplad::makeDataSet(const char* name, const char* provider, bool auditFields)
{
    auto* ds = new SClientDataSet(this, QString::fromLatin1(name));
    ds->setProviderName(QString::fromLatin1(provider));
    ds->setCompany(0);
    ds->setAuditFields(auditFields);
    return ds;
}

// The source is a QObject child of the module and is deleted with it, so callers keep the returned
// pointer without owning it.
SDataSource* TDtmGnPplad::makeDataSource(const char* name, SClientDataSet* dataSet)
{
    auto* source = new SDataSource(this);
    source->setObjectName(QString::fromLatin1(name));
    source->setDataSet(dataSet);
    return source;
}

// Each handler captures the module's raw pointer, so it may run only while the module exists. The
// datasets pass themselves in, and the lambdas just forward to the member rules.
void TDtmGnPplad::attachRules()
{
    attachTemplateRules();
    SClientDataSet& t = *QryGnPplad;
    t.onNewRecord = [this](SClientDataSet& ds) { QryGnPpladNewRecord(ds); };
    t.afterEdit = [this](SClientDataSet& ds) { QryGnPpladAfterEdit(ds); };
    t.beforeDelete = [this](SClientDataSet& ds) { QryGnPpladBeforeDelete(ds); };
    t.onCalcFields = [this](SClientDataSet& ds) { QryGnPpladCalcFields(ds); };
    t.onPostError = [this](SClientDataSet& ds, const std::exception& e) { QryGnPpladPostError(ds, e); };
    t.fieldByName(QStringLiteral("USA_DQBE")).onValidate = [this](data::Field& f) { QryGnPpladUSA_DQBEValidate(f); };

    QryGnDplad->beforeInsert = [this](SClientDataSet& ds) { QryGnDpladBeforeInsert(ds); };
    QryGnDplad->beforePost = [this](SClientDataSet& ds) { QryGnDpladBeforePost(ds); };
    QryGnDplad->onCalcFields = [this](SClientDataSet& ds) { QryGnDpladCalcFields(ds); };
    SClntDtStGnGrpla->onNewRecord = [this](SClientDataSet& ds) { SClntDtStGnGrplaNewRecord(ds); };
    SClntGnDfadc->onNewRecord = [this](SClientDataSet& ds) { SClntGnDfadcNewRecord(ds); };
    SClntGnDfadc->onCalcFields = [this](SClientDataSet& ds) { SClntGnDfadcCalcFields(ds); };
}

// Sets just the scroll and before-post handlers of QryGnPplad, so these two can be attached
// without touching the others.
void TDtmGnPplad::attachTemplateRules()
{
    QryGnPplad->afterScroll = [this](SClientDataSet& ds) { QryGnPpladAfterScroll(ds); };
    QryGnPplad->beforePost = [this](SClientDataSet& ds) { QryGnPpladBeforePost(ds); };
}

// Null detaches the screen: the company lookup loses its dataset and the login values come from
// the suite globals again. The connection bound earlier stays, as it also does when the new screen
// has none.
void TDtmGnPplad::setScreen(ScreenControls* screen)
{
    screen_ = screen;
    QryGnPplad->fieldByName(QStringLiteral("DtfNmbEmpresa")).setLookupDataSet(screen ? screen->CdsGnEmpre() : nullptr);
    if (screen && screen->DCOMCnction())
        bindConnection(screen->DCOMCnction());
}

void TDtmGnPplad::bindConnection(data::SDCOMConnection* connection)
{
    connection_ = connection;
    BwFrxDBComponents1->setDefaultDatabase(connection);
    // Reaches only datasets that are direct children at this moment; one created later needs its
    // own setRemoteServer or another bind.
    for (SClientDataSet* ds : findChildren<SClientDataSet*>(QString(), Qt::FindDirectChildrenOnly))
        ds->setRemoteServer(connection);
}

// Read from the application object on each call, so a changed tag shows at once.
int TDtmGnPplad::currentCompany() const { return suite::ApplicationObject::instance().tag(); }

QString TDtmGnPplad::loginUser() const { return screen_ ? screen_->CodUsua() : suite::gStCodiUsua; }

QString TDtmGnPplad::programName() const { return screen_ ? screen_->NomProg() : suite::gStNombProg; }

QDateTime TDtmGnPplad::BuscarFechaServidor()
{
    if (!connection_)
        throw data::DataError(QStringLiteral("TDtmGnPplad::BuscarFechaServidor: no connection bound"));
    // A reply that cannot be converted to a date gives an invalid QDateTime, not an exception.
    const QVariant v = connection_->call(QStringLiteral("BuscarFechaServidor"));
    return v.toDateTime();
}

// Without a screen the request is dropped, not remembered for the next setScreen.
void TDtmGnPplad::setQueryDesignTabVisible(bool visible)
{
    if (screen_)
        screen_->setQueryDesignTabVisible(visible);
}

} // namespace vgn::module
