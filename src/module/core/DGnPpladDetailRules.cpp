// The rules of a template's detail rows: the guard and audit stamps of the chosen
// catalogue fields (QryGnDplad), the keys and stamps of a new graph row or stage, and
// the calculated names. Field rows take the current company; graph rows and stages take
// the template row's.
#include "module/core/DGnPplad.h"

#include "data/DataError.h"
#include "data/Field.h"
#include "data/SClientDataSet.h"

namespace vgn::module {

using data::DataSetState;
using data::Field;
using data::SClientDataSet;

namespace {

Field& fld(SClientDataSet& ds, const char* name) { return ds.fieldByName(QString::fromLatin1(name)); }

const QString kPlantillaSinAplicar =
    QStringLiteral("Debe aplicar los cambios y/o seleccionar plantilla antes de registrar una consulta QBE.");

} // namespace

void TDtmGnPplad::QryGnDpladBeforeInsert(SClientDataSet&)
{
    SClientDataSet& t = *QryGnPplad;
    const bool saved = t.isActive() && !fld(t, "COD_PPLA").isNull() && !t.isEditing();
    if (!saved)
        throw data::DataError(kPlantillaSinAplicar);
}

void TDtmGnPplad::QryGnDpladBeforePost(SClientDataSet& ds)
{
    const DataSetState state = ds.state();
    if (state == DataSetState::Edit || state == DataSetState::Insert) {
        fld(ds, "ACT_USUA").setAsString(loginUser());
        fld(ds, "ACT_HORA").setAsDateTime(BuscarFechaServidor());
    }
    if (state == DataSetState::Insert) {
        fld(ds, "ACT_ESTA").setAsString(QStringLiteral("A"));
        fld(ds, "COD_EMPR").setAsInteger(currentCompany());
        fld(ds, "COD_PPLA").setAsInteger(fld(*QryGnPplad, "COD_PPLA").asInteger());
    }
    if (state == DataSetState::Edit)
        fld(ds, "ACT_ESTA").setAsString(QStringLiteral("M"));
}

void TDtmGnPplad::QryGnDpladCalcFields(SClientDataSet& ds)
{
    Field& name = fld(ds, "DtfNmbOpci");
    name.setAsString(QString());
    const Field& opci = fld(ds, "COD_OPCI");
    if (opci.isNull())
        return;
    if (!qryConsGnRelac_)
        throw data::DataError(QStringLiteral("TDtmGnPplad::QryGnDpladCalcFields: no catalogue query set"));
    SClientDataSet& q = *qryConsGnRelac_;
    q.close();
    q.paramByName(QStringLiteral("PIN_COD_OPCI")).setAsInteger(opci.asInteger());
    q.open();
    // An entry missing from the catalogue shows no name instead of stopping the list.
    if (!q.isEmpty())
        name.setAsString(q.fieldByName(QStringLiteral("NOM_OPCI")).asString().trimmed());
}

// Graph rows and stages belong to the template on screen, whichever company is current.
void TDtmGnPplad::SClntDtStGnGrplaNewRecord(SClientDataSet& ds)
{
    fld(ds, "COD_EMPR").setValue(fld(*QryGnPplad, "COD_EMPR").value());
    fld(ds, "COD_PPLA").setValue(fld(*QryGnPplad, "COD_PPLA").value());
    fld(ds, "ACT_ESTA").setAsString(QStringLiteral("A"));
    fld(ds, "ACT_USUA").setAsString(loginUser());
    fld(ds, "ACT_HORA").setAsDateTime(BuscarFechaServidor());
}

void TDtmGnPplad::SClntGnDfadcNewRecord(SClientDataSet& ds)
{
    fld(ds, "COD_EMPR").setValue(fld(*QryGnPplad, "COD_EMPR").value());
    fld(ds, "COD_PPLA").setValue(fld(*QryGnPplad, "COD_PPLA").value());
    fld(ds, "ACT_ESTA").setAsString(QStringLiteral("A"));
    fld(ds, "ACT_USUA").setAsString(loginUser());
    fld(ds, "ACT_HORA").setAsDateTime(BuscarFechaServidor());
}

void TDtmGnPplad::SClntGnDfadcCalcFields(SClientDataSet& ds)
{
    if (fld(ds, "COD_RTFA").isNull())
        return;
    Field& name = fld(ds, "DtfNmbEmpleado");
    // Surname and name may together exceed the field's 100 characters; the name shown is
    // cut to the field rather than refusing to show the stage.
    name.setAsString(BuscarNombreResponsableEtapa().left(name.size()));
}

} // namespace vgn::module
