// The name lookups of the template and stage rows: one statement on the scratch dataset
// SClntDtStTemporal per name, one server request each, no cache. The scratch dataset is
// shared by every lookup and stays open on the last result until its next use.
#include "module/core/DGnPplad.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"

namespace vgn::module {

using data::SClientDataSet;

namespace {

const QString kWhereEmpresa = QStringLiteral(" where COD_EMPR = :COD_EMPR  ");

} // namespace

SClientDataSet& TDtmGnPplad::runLookup(const QStringList& lines, const QString& param, const QVariant& value,
                                       bool asDouble)
{
    SClientDataSet& tmp = *SClntDtStTemporal;
    tmp.close();
    // Every parameter is set below, so a statement already in place (the same lookup as
    // the last) is kept instead of being built and read again.
    if (tmp.sql() != lines)
        tmp.setSql(lines);
    tmp.paramByName(QStringLiteral("COD_EMPR")).setAsSmallInt(currentCompany());
    if (!param.isEmpty() && asDouble)
        tmp.paramByName(param).setAsFloat(value.toDouble());
    else if (!param.isEmpty())
        tmp.paramByName(param).setAsInteger(value.toLongLong());
    tmp.open();
    return tmp;
}

// A lookup that finds no row gives the empty name rather than an error: a code left
// behind by a deleted document or employee must not stop the template list.
QString TDtmGnPplad::BuscarNombreDocumento()
{
    SClientDataSet& tmp = runLookup({QStringLiteral("Select NOM_DOCU from BI_DOCUM"), kWhereEmpresa,
                                     QStringLiteral("   and COD_DOCU = :COD_DOCU  ")},
                                    QStringLiteral("COD_DOCU"),
                                    QryGnPplad->fieldByName(QStringLiteral("COD_DOCU")).value(), false);
    return tmp.isEmpty() ? QString() : tmp.fieldByName(QStringLiteral("NOM_DOCU")).asString();
}

QString TDtmGnPplad::BuscarNombreTipo()
{
    SClientDataSet& tmp = runLookup({QStringLiteral("Select NOM_TIPO from GN_DETID"), kWhereEmpresa,
                                     QStringLiteral("   and COD_TIPO = :COD_TIPO  ")},
                                    QStringLiteral("COD_TIPO"),
                                    QryGnPplad->fieldByName(QStringLiteral("COD_TIPO")).value(), false);
    return tmp.isEmpty() ? QString() : tmp.fieldByName(QStringLiteral("NOM_TIPO")).asString();
}

QString TDtmGnPplad::employeeName(const QVariant& code)
{
    SClientDataSet& tmp = runLookup({QStringLiteral("Select APE_EMPL, NOM_EMPL from BI_EMPLE"), kWhereEmpresa,
                                     QStringLiteral("   and COD_EMPL = :COD_EMPL  ")},
                                    QStringLiteral("COD_EMPL"), code, true);
    if (tmp.isEmpty())
        return QString();
    return tmp.fieldByName(QStringLiteral("APE_EMPL")).asString().trimmed() + QLatin1Char(' ') +
           tmp.fieldByName(QStringLiteral("NOM_EMPL")).asString().trimmed();
}

QString TDtmGnPplad::BuscarNombreEmpleado()
{
    return employeeName(QryGnPplad->fieldByName(QStringLiteral("COD_GENE")).value());
}

QString TDtmGnPplad::BuscarNombreResponsableEtapa()
{
    return employeeName(SClntGnDfadc->fieldByName(QStringLiteral("COD_RTFA")).value());
}

int TDtmGnPplad::BuscarSiguienteCodigo()
{
    // The detail tables count as well: a code whose field rows, graph or stages outlived
    // their template is not offered, or the new template would show them as its own.
    SClientDataSet& tmp = runLookup({QStringLiteral("Select MAX(COD_PPLA) AS COD_PPLA from ("),
                                     QStringLiteral("  Select COD_EMPR, COD_PPLA from GN_PPLAD"),
                                     QStringLiteral("  union all Select COD_EMPR, COD_PPLA from GN_DPLAD"),
                                     QStringLiteral("  union all Select COD_EMPR, COD_PPLA from GN_GRPLA"),
                                     QStringLiteral("  union all Select COD_EMPR, COD_PPLA from GN_DFADC"),
                                     QStringLiteral("  union all Select COD_EMPR, COD_PPLA from GN_PEPLA"),
                                     QStringLiteral(") T where T.COD_EMPR = :COD_EMPR")},
                                    QString(), QVariant(), false);
    const data::Field& highest = tmp.fieldByName(QStringLiteral("COD_PPLA"));
    return tmp.isEmpty() || highest.isNull() ? 1 : highest.asInteger() + 1;
}

bool TDtmGnPplad::ExistePlantilla(int codPpla)
{
    SClientDataSet& tmp = runLookup({QStringLiteral("Select COD_PPLA from GN_PPLAD"), kWhereEmpresa,
                                     QStringLiteral("   and COD_PPLA = :COD_PPLA  ")},
                                    QStringLiteral("COD_PPLA"), codPpla, false);
    return !tmp.isEmpty();
}

} // namespace vgn::module
