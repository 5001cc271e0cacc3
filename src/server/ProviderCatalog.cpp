/*
 * Registers every provider the application server can run and finds one by name without regard to
 * case. The constructor fills the catalogue through add(), which keys each definition by its
 * upper-cased name; after that the set of providers does not change. Lookups go through
 * provider(), which remembers the spellings that succeeded, and both hashes share ownership of the
 * same Provider objects. Template statements alone are rebuilt before they run, by wrapTemplates.
 */
#include "server/ProviderCatalog.h"

#include "server/ServerError.h"

namespace vgn::server {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

// The templates come with the names of their document type, document and signature
// responsible, read-only; rows are those of the requesting company.
QString wrapTemplates(const QString& statement, bool companyFilter)
{
    // Scalar subqueries keep a template whose type, document or employee is not found: its name is
    // null, where an inner join would drop the row. The inner statement, even one from a client,
    // must deliver COD_EMPR, COD_TIPO, COD_DOCU and COD_GENE, since the subqueries read them from
    // Q.
    QString sql = QStringLiteral(
        "SELECT Q.*, "
        "(SELECT T.NOM_TIPO FROM GN_DETID T WHERE T.COD_EMPR = Q.COD_EMPR AND T.COD_TIPO = Q.COD_TIPO) AS NOM_TIPO, "
        "(SELECT D.NOM_DOCU FROM BI_DOCUM D WHERE D.COD_EMPR = Q.COD_EMPR AND D.COD_DOCU = Q.COD_DOCU) AS NOM_DOCU, "
        "(SELECT TRIM(E.APE_EMPL) || ' ' || TRIM(E.NOM_EMPL) FROM BI_EMPLE E "
        "WHERE E.COD_EMPR = Q.COD_EMPR AND E.COD_EMPL = Q.COD_GENE) AS NOM_EMPL "
        "FROM (%1) Q")
                      .arg(statement);
    // The placeholder exists only with the filter, so its value is to be bound only then.
    if (companyFilter)
        sql += QStringLiteral(" WHERE Q.COD_EMPR = :VGN_EMPRESA_ACTUAL");
    if (!statement.contains(QLatin1String("ORDER BY"), Qt::CaseInsensitive))
        sql += QStringLiteral(" ORDER BY Q.COD_EMPR, Q.COD_PPLA");
    return sql;
}

} // namespace

ProviderCatalog::ProviderCatalog()
{
    // These must match the aliases wrapTemplates gives its subqueries; they are no columns of
    // GN_PPLAD to write back.
    const QStringList names{s("NOM_TIPO"), s("NOM_DOCU"), s("NOM_EMPL")};
    // The fields are filled by position, so a new ProviderDef member placed before the last one
    // used here would shift the rest.
    ProviderDef templates{s("DtsPGnPplad"), s("GN_PPLAD"),
         s("SELECT ACT_USUA,ACT_HORA,ACT_ESTA,COD_EMPR,CAS_CONT,COD_PPLA,NOM_PPLA,PLA_PPLA,COD_DOCU,COD_GENE,"
           "MAN_DGST,EMA_NOTI,TXT_NOTI,MAN_INGD,MAN_PAKC,MAN_ONLI,KEY_FLDS,MAN_FLWT,COD_TIPO,MAN_GRAF,MAN_MKWR,"
           "USA_DQBE,QBE_SSQL,ADJ_GUID,MAN_FLAD FROM GN_PPLAD"),
         true, {}, names, s("COD_EMPR"), wrapTemplates};
    // A template's field rows, graph image and approval stages have no meaning without it.
    // Its permissions are no part of it: a template that has any is not deleted.
    templates.ownedTables = {s("GN_DPLAD"), s("GN_GRPLA"), s("GN_DFADC")};
    add(std::move(templates));
    add({s("DtsPGnPepla"), s("GN_PEPLA"),
         s("SELECT COD_PPLA FROM GN_PEPLA WHERE COD_EMPR = :PSM_COD_EMPR AND COD_PPLA = :PIN_COD_PPLA"), false, {},
         {}, {}, {}});
    add({s("DtsPGnEmpre"), {},
         s("SELECT COD_EMPR, NOM_EMPR, NIT_EMPR, PAI_EMPR, BMP_REPO FROM GN_EMPRE WHERE COD_EMPR = :PSM_COD_EMPR"),
         false, {}, {}, {}, {}});
    // The master form's company list.
    add({s("DtsPFrmGnEmpre"), {},
         s("SELECT COD_EMPR, INI_EMPR, NOM_EMPR, BMP_REPO, NIT_EMPR, PAI_EMPR FROM GN_EMPRE ORDER BY COD_EMPR"),
         false, {}, {}, {}, {}});
    // Generic read-only providers: the client's one query, nothing else.
    add({s("DtsPTemporal"), {}, {}, true, {}, {}, {}, {}});
    add({s("DtsPDQBE"), {}, {}, true, {}, {}, {}, {}});
    // This table and the next two are also owned by DtsPGnPplad: their rows can be edited here on
    // their own, and go with their template when it is deleted.
    add({s("SPrvdrGnGrpla"), s("GN_GRPLA"),
         s("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, CAS_CONT, COD_PPLA, GRA_DGST FROM GN_GRPLA "
           "WHERE COD_EMPR = :P_COD_EMPR AND COD_PPLA = :P_COD_PPLA"),
         false, {}, {}, {}, {}});
    add({s("DtsPGnDplad"), s("GN_DPLAD"),
         s("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, ADJ_GUID, COD_EMPR, COD_PPLA, COD_OPCI FROM GN_DPLAD "
           "WHERE COD_EMPR = :PSM_COD_EMPR AND COD_PPLA = :PIN_COD_PPLA ORDER BY ACT_HORA, COD_OPCI"),
         false, {}, {}, {}, {}});
    add({s("SPrvdrGnDfadc"), s("GN_DFADC"),
         s("SELECT * FROM GN_DFADC WHERE COD_EMPR = :COD_EMPR AND COD_PPLA = :COD_PPLA ORDER BY SEC_ETFA"), true,
         {}, {}, {}, {}});
    // The IS NULL tests are needed because a comparison with null is never true: rows with no
    // COD_ANTE or TIP_RELA would otherwise be missing.
    add({s("DtsPGnRelac"), {},
         s("SELECT COD_OPCI,TIP_OPCI,NOM_OPCI,NOM_TABL,NOM_CAMP,NOM_RELA,COD_ANTE,TIP_RELA,NOM_REL1 FROM GN_RELAC "
           "WHERE (TIP_RELA = 'G' OR TIP_RELA IS NULL) AND (COD_ANTE = 0 OR COD_ANTE IS NULL) "
           "ORDER BY COD_ANTE, COD_OPCI"),
         true, {}, {}, {}, {}});
    add({s("DtsPGnRelacDetalles"), {},
         s("SELECT COD_OPCI,TIP_OPCI,NOM_OPCI,NOM_TABL,NOM_CAMP,NOM_RELA,COD_ANTE,TIP_RELA,NOM_REL1 FROM GN_RELAC "
           "WHERE COD_ANTE = :PIN_COD_ANTE ORDER BY COD_OPCI"),
         false, {}, {}, {}, {}});
    // Same condition as DtsPGnRelacDetalles, so the count is the number of rows that one delivers
    // for the same PIN_COD_ANTE.
    add({s("DtsPCountGnRelac"), {}, s("SELECT COUNT(*) AS CONTEO FROM GN_RELAC WHERE COD_ANTE = :PIN_COD_ANTE"),
         false, {}, {}, {}, {}});
    add({s("DtsPConsGnRelac"), {},
         s("SELECT COD_OPCI,TIP_OPCI,NOM_OPCI,NOM_TABL,NOM_CAMP,NOM_RELA,COD_ANTE,TIP_RELA,NOM_REL1 FROM GN_RELAC "
           "WHERE COD_OPCI = :PIN_COD_OPCI ORDER BY COD_ANTE"),
         false, {}, {}, {}, {}});
    add({s("DtsPGnNotas"), s("GN_NOTAS"),
         s("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, NOM_FORM, LLA_REGI, SEC_NOTA, TXT_NOTA FROM GN_NOTAS "
           "WHERE COD_EMPR = :PSM_COD_EMPR AND NOM_FORM = :P_NOM_FORM AND LLA_REGI = :P_LLA_REGI "
           "ORDER BY SEC_NOTA"),
         false, {}, {}, {}, {}});
}

void ProviderCatalog::add(ProviderDef def)
{
    // Taken before def is moved from on the next line. A second definition whose name differs only
    // in case would replace the first.
    const QString key = def.name.toUpper();
    providers_.insert(key, std::make_shared<Provider>(std::move(def)));
}

// The reference stays valid as long as the catalogue does. Although const, a call may write
// byGivenName_, so threads sharing one catalogue must take turns.
const Provider& ProviderCatalog::provider(const QString& name) const
{
    // Callers repeat the same spelling: found as given first, upper-cased only otherwise.
    auto exact = byGivenName_.constFind(name);
    if (exact != byGivenName_.constEnd())
        return **exact;
    auto it = providers_.constFind(name.toUpper());
    if (it == providers_.constEnd())
        throw ServerError(QStringLiteral("El servidor de aplicaciones no tiene el proveedor %1").arg(name));
    // Reached only for a known name, so unknown ones never fill the hash. "dtspgnempre" is found
    // once as "DTSPGNEMPRE", then directly under its own spelling.
    byGivenName_.insert(name, *it);
    return **it;
}

QStringList ProviderCatalog::names() const
{
    QStringList out;
    for (const auto& p : providers_)
        out << p->name();
    // QHash has no fixed order; sorting makes the list the same on every call.
    out.sort();
    return out;
}

} // namespace vgn::server
