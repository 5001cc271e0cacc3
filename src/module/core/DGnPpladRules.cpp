// The template rules on QryGnPplad: defaults of a new template, audit stamps, the
// normalisation of the workflow switches at post, the permission check at delete, the
// refresh of the detail datasets on each change of the current template, and the names.
// A flag is "S", "N" or null: tests for "S" and tests for "N" are deliberately distinct.
#include "module/core/DGnPplad.h"

#include "data/DataError.h"
#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/ScreenControls.h"
#include "server/ServerError.h"
#include "suite/core/TVMDBQbe.h"

namespace vgn::module {

using data::DataSetState;
using data::Field;
using data::SClientDataSet;

namespace {

Field& fld(SClientDataSet& ds, const char* name) { return ds.fieldByName(QString::fromLatin1(name)); }

// Exactly "S" or exactly "N"; a null flag (or any other text) is neither.
bool isS(SClientDataSet& ds, const char* name)
{
    const Field& f = fld(ds, name);
    return !f.isNull() && f.asString() == QLatin1String("S");
}

bool isN(SClientDataSet& ds, const char* name)
{
    const Field& f = fld(ds, name);
    return !f.isNull() && f.asString() == QLatin1String("N");
}

const QString kFaltaTipo = QStringLiteral("No existe Tipo Documental asociado para Interface!!. Verifique");
const QString kFaltaResponsable =
    QStringLiteral("No existe Funcionario Responsable asociado para Firma Digital!!. Verifique");
const QString kTienePermisos = QStringLiteral("La plantilla seleccionada tiene permisos asociados...");

// The template's code and company as the person knows them: the company by its code and,
// when the company list has it, its name.
QString codigoRepetido(SClientDataSet& ds)
{
    QString empresa = fld(ds, "COD_EMPR").asString();
    const QString nombre = fld(ds, "DtfNmbEmpresa").asString().trimmed();
    if (!nombre.isEmpty())
        empresa += QStringLiteral(" (%1)").arg(nombre);
    return QStringLiteral("Ya existe una plantilla con el código %1 en la empresa %2. Escriba otro código.")
        .arg(fld(ds, "COD_PPLA").asString(), empresa);
}

// The graph row goes with its own template only. While a template is inserted the graph
// list may still show the row of the template shown before, which is not this post's to
// delete.
void deleteOwnGraphRow(SClientDataSet& graph, SClientDataSet& templates)
{
    // A list left closed because it could not be read again after a failed post is read now,
    // so a retry still finds the row it has to delete.
    if (!graph.isActive() && graph.remoteServer())
        graph.open();
    if (graph.isEmpty())
        return;
    const Field& code = fld(templates, "COD_PPLA");
    if (code.isNull() || fld(graph, "COD_PPLA").asInteger() != code.asInteger()
        || fld(graph, "COD_EMPR").asInteger() != fld(templates, "COD_EMPR").asInteger())
        return;
    // The row leaves the list at once; when the template's post then fails, the list reads
    // the server again so it shows the row the rollback kept (and that a retry deletes).
    if (data::SDCOMConnection* connection = graph.remoteServer()) {
        connection->onActionRollback([&graph] {
            try {
                graph.refresh();
            } catch (...) {
                graph.close(); // an empty list rather than one that lies
                throw;
            }
        });
    }
    graph.deleteRecord();
}

} // namespace

void TDtmGnPplad::QryGnPpladNewRecord(SClientDataSet& ds)
{
    fld(ds, "MAN_FLWT").setAsString(QStringLiteral("N"));
    fld(ds, "COD_EMPR").setAsInteger(currentCompany());
    // A proposal the person may type over; the post checks whatever code it then holds.
    fld(ds, "COD_PPLA").setAsInteger(BuscarSiguienteCodigo());
    fld(ds, "ACT_USUA").setAsString(loginUser());
    fld(ds, "ACT_HORA").setAsDateTime(BuscarFechaServidor());
    fld(ds, "ACT_ESTA").setAsString(QStringLiteral("A"));
    fld(ds, "USA_DQBE").setAsString(QStringLiteral("N"));
}

void TDtmGnPplad::QryGnPpladAfterEdit(SClientDataSet& ds)
{
    fld(ds, "ACT_USUA").setAsString(loginUser());
    fld(ds, "ACT_HORA").setAsDateTime(BuscarFechaServidor());
    fld(ds, "ACT_ESTA").setAsString(QStringLiteral("M"));
}

void TDtmGnPplad::QryGnPpladBeforePost(SClientDataSet& ds)
{
    // ACT_HORA was taken when the insert or the edit began and is not taken again here.
    fld(ds, "ACT_USUA").setAsString(loginUser());
    if (ds.state() == DataSetState::Insert) {
        fld(ds, "ACT_ESTA").setAsString(QStringLiteral("A"));
        // The company current now, which replaces the one taken when the row was started.
        fld(ds, "COD_EMPR").setAsInteger(currentCompany());
    }
    if (ds.state() == DataSetState::Edit)
        fld(ds, "ACT_ESTA").setAsString(QStringLiteral("M"));
    // Before anything is sent: a taken code is refused with its own message, not with the
    // database's text after the stages were already deleted.
    if (ds.state() == DataSetState::Insert && !fld(ds, "COD_PPLA").isNull()
        && ExistePlantilla(fld(ds, "COD_PPLA").asInteger()))
        throw data::DataError(codigoRepetido(ds));

    if (isN(ds, "MAN_FLWT")) {
        for (const char* n : {"COD_DOCU", "COD_GENE", "COD_TIPO", "TXT_NOTI"})
            fld(ds, n).clear();
        fld(ds, "DtfNmbTipo").clear();
        for (const char* n : {"MAN_PAKC", "MAN_ONLI", "EMA_NOTI", "MAN_INGD", "MAN_DGST", "MAN_GRAF", "MAN_MKWR", "MAN_FLAD"})
            fld(ds, n).setAsString(QStringLiteral("N"));
        // Joins the post's transaction: a post refused later keeps the stages.
        BorrarEtapasFlujo();
    }
    // Without the task flow switched on (also when it is null) nothing else is enforced;
    // in particular the graph row stays.
    if (!isS(ds, "MAN_FLWT"))
        return;

    if (isS(ds, "MAN_INGD")) {
        if (fld(ds, "COD_TIPO").isNull())
            throw data::DataError(kFaltaTipo);
    } else {
        fld(ds, "COD_TIPO").clear();
        fld(ds, "DtfNmbTipo").clear();
    }

    // A null MAN_FLAD deletes nothing.
    if (isN(ds, "MAN_FLAD"))
        BorrarEtapasFlujo();

    if (isS(ds, "MAN_DGST")) {
        if (fld(ds, "COD_GENE").isNull() && isS(ds, "MAN_ONLI"))
            throw data::DataError(kFaltaResponsable);
        const bool grafOff = fld(ds, "MAN_GRAF").isNull() || isN(ds, "MAN_GRAF");
        if (grafOff)
            deleteOwnGraphRow(*SClntDtStGnGrpla, ds);
        return;
    }
    fld(ds, "MAN_GRAF").clear();
    fld(ds, "COD_GENE").clear();
    fld(ds, "MAN_MKWR").clear();
    fld(ds, "DtfNmbEmpleado").clear();
    deleteOwnGraphRow(*SClntDtStGnGrpla, ds);
}

bool TDtmGnPplad::BorrarEtapasFlujo()
{
    if (!connection_)
        throw data::DataError(QStringLiteral("TDtmGnPplad::BorrarEtapasFlujo: no connection bound"));
    QVariantList call{
        QStringLiteral("Delete from GN_DFADC             WHERE (COD_EMPR = :P_COD_EMPR)    AND (COD_PPLA = :P_COD_PPLA) "),
        QVariant(static_cast<qint32>(currentCompany())), QryGnPplad->fieldByName(QStringLiteral("COD_PPLA")).value()};
    QVariantList arguments{QVariant(call), QVariant(QVariantList()), QVariant(QString())};
    connection_->call(QStringLiteral("EjecutarSQL"), arguments);
    return true;
}

void TDtmGnPplad::QryGnPpladBeforeDelete(SClientDataSet& ds)
{
    QryGnPepla->close();
    QryGnPepla->paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(currentCompany());
    QryGnPepla->paramByName(QStringLiteral("PIN_COD_PPLA")).setAsInteger(fld(ds, "COD_PPLA").asInteger());
    QryGnPepla->open();
    if (!QryGnPepla->isEmpty())
        throw data::DataError(kTienePermisos);
}

void TDtmGnPplad::QryGnPpladAfterScroll(SClientDataSet& ds)
{
    const int company = currentCompany();
    if (ds.state() != DataSetState::Insert && !ds.isEmpty()) {
        const int codPpla = fld(ds, "COD_PPLA").asInteger();
        SClntDtStGnGrpla->close();
        SClntDtStGnGrpla->paramByName(QStringLiteral("P_COD_EMPR")).setAsSmallInt(company);
        SClntDtStGnGrpla->paramByName(QStringLiteral("P_COD_PPLA")).setAsInteger(codPpla);
        SClntDtStGnGrpla->open();

        // Without the approval flow the stage list is that of template code 0, so a stage
        // grid never shows stages the template does not use.
        SClntGnDfadc->close();
        SClntGnDfadc->paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(company);
        SClntGnDfadc->paramByName(QStringLiteral("COD_PPLA")).setAsInteger(isS(ds, "MAN_FLAD") ? codPpla : 0);
        SClntGnDfadc->open();
    }

    setQueryDesignTabVisible(isS(ds, "USA_DQBE"));
    if (screen_) {
        screen_->activateFieldsPage();
        // Armed again only by a completed query generation.
        screen_->VmDBQbeSQL().setEnabled(false);
    }

    const Field& cod = fld(ds, "COD_PPLA");
    QryGnDplad->close();
    QryGnDplad->paramByName(QStringLiteral("PSM_COD_EMPR")).setAsSmallInt(company);
    QryGnDplad->paramByName(QStringLiteral("PIN_COD_PPLA")).setAsInteger(cod.isNull() ? 0 : cod.asInteger());
    QryGnDplad->open();
}

void TDtmGnPplad::QryGnPpladCalcFields(SClientDataSet& ds)
{
    if (fld(ds, "COD_PPLA").isNull())
        return;
    // The name delivered with the row wins over a lookup, even after the code changed.
    if (!fld(ds, "COD_TIPO").isNull()) {
        const Field& nom = fld(ds, "NOM_TIPO");
        fld(ds, "DtfNmbTipo").setAsString(nom.isNull() ? BuscarNombreTipo() : nom.asString());
    }
    if (!fld(ds, "COD_GENE").isNull()) {
        const Field& nom = fld(ds, "NOM_EMPL");
        fld(ds, "DtfNmbEmpleado").setAsString(nom.isNull() ? BuscarNombreEmpleado() : nom.asString());
    }
    if (!fld(ds, "COD_DOCU").isNull()) {
        const Field& nom = fld(ds, "NOM_DOCU");
        fld(ds, "DtfNmbDocumento").setAsString(nom.isNull() ? BuscarNombreDocumento() : nom.asString());
    }
}

void TDtmGnPplad::QryGnPpladPostError(SClientDataSet& ds, const std::exception& refusal)
{
    // Another user took the code between the check above and the insert.
    const auto* taken = dynamic_cast<const server::KeyViolation*>(&refusal);
    if (taken && ds.state() == DataSetState::Insert
        && taken->table().compare(QLatin1String("GN_PPLAD"), Qt::CaseInsensitive) == 0)
        throw data::DataError(codigoRepetido(ds));
}

void TDtmGnPplad::QryGnPpladUSA_DQBEValidate(Field& sender)
{
    // The value is always accepted; only the tab follows it.
    setQueryDesignTabVisible(!sender.isNull() && sender.asString() == QLatin1String("S"));
}

} // namespace vgn::module
