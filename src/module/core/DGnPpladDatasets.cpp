// The template data module's datasets as the screen and the rules expect them: providers,
// statements, typed parameters and persistent fields in their given order, with types,
// sizes, display labels, required and key flags. Nothing here opens or connects.
#include "module/core/DGnPplad.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"

namespace vgn::module {

using data::ColumnType;
using data::FieldKind;
using data::ParamType;
using data::SClientDataSet;

namespace {

// Declares the module's datasets from tables of field rows. Each table row gives a field's name,
// type, size, required flag, label and kind; declare turns a table into fields in table order, and
// markKey then flags the key fields, so it has to follow. Three create methods, called by the
// module's constructor, pair these tables with provider names, statements and parameters. The
// template table serves two datasets, so a change to it reaches both. Scratch datasets get no
// fields, as their columns depend on the statement set later.
struct FieldSpec
{
    const char* name;
    ColumnType type;
    int size;
    bool required;
    const char* label; // nullptr: no display label of its own
    FieldKind kind = FieldKind::Data;
};

using T = ColumnType;

// QryGnPplad's fields in the order the screen and the reports know them. The three names
// NOM_EMPL, NOM_TIPO and NOM_DOCU are delivered read-only by the provider.
const FieldSpec kTemplateFields[] = {
    {"ACT_USUA", T::String, 8, true, "Usuario"},
    {"ACT_HORA", T::DateTime, 0, true, "Hora"},
    {"ACT_ESTA", T::FixedChar, 1, true, "Estado"},
    {"COD_EMPR", T::SmallInt, 0, true, "Cód. Empresa"},
    {"CAS_CONT", T::Integer, 0, false, "Secuencial WorkFlow"},
    {"COD_PPLA", T::Integer, 0, true, "Código"},
    {"NOM_PPLA", T::String, 128, true, "Nombre"},
    {"PLA_PPLA", T::Blob, 0, false, "Plantilla"},
    {"COD_DOCU", T::SmallInt, 0, false, "Código Documento"},
    {"COD_GENE", T::Float, 0, false, "Responsable Firma"},
    {"MAN_DGST", T::String, 1, false, "Maneja Firma Digital"},
    {"EMA_NOTI", T::String, 1, false, "Notificaciones x Correo"},
    {"TXT_NOTI", T::Memo, 0, false, "texto Notificación"},
    {"MAN_INGD", T::String, 1, false, "Maneja Interfaz Documental"},
    {"MAN_PAKC", T::String, 1, false, "Aplica Parametros Velmor"},
    {"MAN_ONLI", T::String, 1, false, "Tareas En Linea"},
    {"KEY_FLDS", T::String, 255, false, "Campos Llave Generaciòn"},
    {"MAN_FLWT", T::String, 1, true, "Flujo de Tareas"},
    {"COD_TIPO", T::SmallInt, 0, false, "Tipo Documento"},
    {"NOM_EMPL", T::String, 150, false, "Nombre Empleado"},
    {"NOM_TIPO", T::String, 150, false, "Nombre Tipo"},
    {"NOM_DOCU", T::String, 150, false, "Nombre Documento"},
    {"MAN_GRAF", T::String, 1, false, "Maneja Grafo"},
    {"MAN_MKWR", T::String, 1, false, "Maneja Marca de Agua"},
    {"USA_DQBE", T::String, 1, false, "Usar Diseño QBE"},
    {"QBE_SSQL", T::Memo, 0, false, "Sentencia SQL QBE"},
    {"DtfNmbEmpresa", T::String, 80, false, "Nombre Empresa", FieldKind::Lookup},
    {"DtfNmbTipo", T::String, 150, false, "Descripción Tipo", FieldKind::Calculated},
    {"DtfNmbEmpleado", T::String, 150, false, "Empleado", FieldKind::Calculated},
    {"DtfNmbDocumento", T::String, 150, false, "Descripción Documento", FieldKind::Calculated},
    {"ADJ_GUID", T::String, 36, false, "Identificador Anexo"},
    {"MAN_FLAD", T::String, 1, false, "Maneja Flujo Aprobacion"},
};

// No labels are given, so these fields get no display label from here. GRA_DGST is the image
// itself; the required COD_EMPR and COD_PPLA tie it to its template.
const FieldSpec kGraphFields[] = {
    {"ACT_USUA", T::String, 8, true, nullptr},  {"ACT_HORA", T::DateTime, 0, true, nullptr},
    {"ACT_ESTA", T::FixedChar, 1, true, nullptr}, {"COD_EMPR", T::SmallInt, 0, true, nullptr},
    {"CAS_CONT", T::Integer, 0, false, nullptr}, {"COD_PPLA", T::Integer, 0, true, nullptr},
    {"GRA_DGST", T::Blob, 0, false, nullptr},
};

// ACT_ESTA is a String here, while the template, graph and stage tables declare it FixedChar.
// DtfNmbOpci is calculated: it is not a column of the row and has to be filled by the dataset's
// calc-fields handler.
const FieldSpec kFieldRowFields[] = {
    {"ACT_USUA", T::String, 8, true, nullptr},
    {"ACT_HORA", T::DateTime, 0, true, nullptr},
    {"ACT_ESTA", T::String, 1, true, nullptr},
    {"ADJ_GUID", T::String, 36, false, nullptr},
    {"COD_EMPR", T::SmallInt, 0, true, nullptr},
    {"COD_PPLA", T::Integer, 0, true, nullptr},
    {"COD_OPCI", T::Integer, 0, true, nullptr},
    {"DtfNmbOpci", T::String, 128, false, "Nombre Opción", FieldKind::Calculated},
};

// SEC_ETFA numbers the stages within a template. COD_RTFA holds the responsible person's code, and
// the calculated DtfNmbEmpleado shows the name for it; here it has 100 characters, against 150 for
// the field of the same name in the template table.
const FieldSpec kStageFields[] = {
    {"ACT_USUA", T::String, 8, true, nullptr},
    {"ACT_HORA", T::DateTime, 0, true, nullptr},
    {"ACT_ESTA", T::FixedChar, 1, true, nullptr},
    {"COD_EMPR", T::SmallInt, 0, true, nullptr},
    {"COD_PPLA", T::Integer, 0, true, "Plantilla"},
    {"SEC_ETFA", T::SmallInt, 0, true, "Secuencial Etapa"},
    {"NOM_ETFA", T::String, 100, true, "Nombre Etapa"},
    {"COD_RTFA", T::Float, 0, true, "Responsable"},
    {"DtfNmbEmpleado", T::String, 100, false, "Nombres", FieldKind::Calculated},
};

// NOM_EMPR, NIT_EMPR and BMP_REPO are the names the list report's header prints, so renaming one
// here breaks that layout too.
const FieldSpec kCompanyFields[] = {
    {"COD_EMPR", T::SmallInt, 0, true, nullptr}, {"NOM_EMPR", T::String, 80, false, nullptr},
    {"NIT_EMPR", T::Float, 0, false, nullptr},   {"PAI_EMPR", T::SmallInt, 0, false, nullptr},
    {"BMP_REPO", T::Blob, 0, false, nullptr},
};

// The array is taken by reference so that N, and with it the loop's end, follows the table; adding
// a row needs no count to be updated. Fields are created in table order.
template <std::size_t N>
void declare(SClientDataSet& ds, const FieldSpec (&specs)[N], bool labels = true)
{
    for (const FieldSpec& s : specs) {
        data::Field& f = ds.addField(QString::fromLatin1(s.name), s.type, s.size, s.kind);
        f.setRequired(s.required);
        // Labels hold accented letters and are read as UTF-8, while field names are plain ASCII
        // and Latin-1 is enough. A null label leaves the field's own default.
        if (labels && s.label)
            f.setDisplayLabel(QString::fromUtf8(s.label));
    }
}

// Looks the fields up by name, so they must have been declared on this dataset already.
void markKey(SClientDataSet& ds, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        ds.fieldByName(QString::fromLatin1(n)).setKey(true);
}

// Ten lines: the first and the last flush left, the eight between indented by seven blanks.
QStringList templateStatement()
{
    return {QStringLiteral("SELECT ACT_USUA,ACT_HORA,ACT_ESTA,"), QStringLiteral("       COD_EMPR,CAS_CONT,COD_PPLA,"),
            QStringLiteral("       NOM_PPLA,PLA_PPLA,COD_DOCU,"), QStringLiteral("       COD_GENE,MAN_DGST,EMA_NOTI,"),
            QStringLiteral("       TXT_NOTI,MAN_INGD,MAN_PAKC,"), QStringLiteral("       MAN_ONLI,KEY_FLDS,MAN_FLWT,"),
            QStringLiteral("       COD_TIPO,MAN_GRAF,MAN_MKWR,"), QStringLiteral("       USA_DQBE,QBE_SSQL,ADJ_GUID,"),
            QStringLiteral("       MAN_FLAD"),                      QStringLiteral("FROM GN_PPLAD")};
}

} // namespace

// Builds the two views of GN_PPLAD. The statement selects 25 columns, while the table has 28 data
// fields: the other three are the provider's names NOM_EMPL, NOM_TIPO and NOM_DOCU.
void TDtmGnPplad::createTemplateDataSets()
{
    QryGnPplad = makeDataSet("QryGnPplad", "DtsPGnPplad", true);
    QryGnPplad->setSql(templateStatement());
    declare(*QryGnPplad, kTemplateFields);
    // A template is identified by company and code together; the same code may occur in two
    // companies.
    markKey(*QryGnPplad, {"COD_EMPR", "COD_PPLA"});
    // The lookup starts with no list: the key and result columns are fixed here, and setScreen
    // supplies the company dataset afterwards.
    QryGnPplad->fieldByName(QStringLiteral("DtfNmbEmpresa"))
        .setLookup(nullptr, QStringLiteral("COD_EMPR"), QStringLiteral("COD_EMPR"), QStringLiteral("NOM_EMPR"));

    // The second view: the same data fields, without labels, derived fields or rules.
    SClntGnPplad = makeDataSet("SClntGnPplad", "DtsPGnPplad", true);
    SClntGnPplad->setSql(templateStatement());
    for (const FieldSpec& s : kTemplateFields) {
        // Of the 32 rows in the table, the one lookup and three calculated fields are skipped,
        // which leaves 28.
        if (s.kind != FieldKind::Data)
            continue;
        SClntGnPplad->addField(QString::fromLatin1(s.name), s.type, s.size).setRequired(s.required);
    }
    markKey(*SClntGnPplad, {"COD_EMPR", "COD_PPLA"});
    // The three names are not columns in the statement, so they are kept out of the updates sent
    // for a changed row. Both views need this, since each has its own field objects.
    for (SClientDataSet* ds : {QryGnPplad, SClntGnPplad})
        for (const char* n : {"NOM_EMPL", "NOM_TIPO", "NOM_DOCU"})
            ds->fieldByName(QString::fromLatin1(n)).setInUpdate(false);
}

// The three detail datasets are each filtered by company and template, yet their parameter names
// differ: P_COD_EMPR, PSM_COD_EMPR and plain COD_EMPR. Code that opens one has to use that
// dataset's own names.
void TDtmGnPplad::createDetailDataSets()
{
    SClntDtStGnGrpla = makeDataSet("SClntDtStGnGrpla", "SPrvdrGnGrpla", false);
    SClntDtStGnGrpla->params().add(QStringLiteral("P_COD_EMPR"), ParamType::SmallInt);
    SClntDtStGnGrpla->params().add(QStringLiteral("P_COD_PPLA"), ParamType::Integer);
    declare(*SClntDtStGnGrpla, kGraphFields);

    QryGnDplad = makeDataSet("QryGnDplad", "DtsPGnDplad", false);
    QryGnDplad->params().add(QStringLiteral("PSM_COD_EMPR"), ParamType::SmallInt);
    QryGnDplad->params().add(QStringLiteral("PIN_COD_PPLA"), ParamType::Integer);
    declare(*QryGnDplad, kFieldRowFields);

    SClntGnDfadc = makeDataSet("SClntGnDfadc", "SPrvdrGnDfadc", false);
    // The placeholders must match the two parameters added below. With Select * the column list is
    // left to the table, and the declared fields say which columns are used.
    SClntGnDfadc->setSql({QStringLiteral("Select * from GN_DFADC"), QStringLiteral("where  COD_EMPR = :COD_EMPR"),
                          QStringLiteral("  and  COD_PPLA = :COD_PPLA")});
    SClntGnDfadc->params().add(QStringLiteral("COD_EMPR"), ParamType::SmallInt);
    SClntGnDfadc->params().add(QStringLiteral("COD_PPLA"), ParamType::Integer);
    declare(*SClntGnDfadc, kStageFields);
}

// The remaining datasets: permissions, the company header and the scratch ones. None has a
// statement set here.
void TDtmGnPplad::createOtherDataSets()
{
    QryGnPepla = makeDataSet("QryGnPepla", "DtsPGnPepla", true);
    QryGnPepla->params().add(QStringLiteral("PSM_COD_EMPR"), ParamType::SmallInt);
    QryGnPepla->params().add(QStringLiteral("PIN_COD_PPLA"), ParamType::Integer);
    // One declared column is enough to see whether a template has permission rows.
    QryGnPepla->addField(QStringLiteral("COD_PPLA"), T::Integer).setRequired(true);

    // Filtered by company only, so it yields the header of a single company.
    QryGnEmpre = makeDataSet("QryGnEmpre", "DtsPGnEmpre", true);
    QryGnEmpre->params().add(QStringLiteral("PSM_COD_EMPR"), ParamType::SmallInt);
    declare(*QryGnEmpre, kCompanyFields);

    // Scratch datasets: their fields follow whatever statement their user sets.
    SClntDtStTemporal = makeDataSet("SClntDtStTemporal", "DtsPTemporal", false);
    // Lent to the amounts-in-words functions, which select the company's currency words:
    // persistent company-header fields would make that statement fail, so only the
    // parameter is declared here.
    QryTemporal = makeDataSet("QryTemporal", "DtsPTemporal", true);
    QryTemporal->params().add(QStringLiteral("PSM_COD_EMPR"), ParamType::SmallInt);

    // Neither fields nor parameters, since both depend on the designed query. The last argument
    // names a provider; the data source also called DtsPDQBE is a separate object, which the
    // constructor puts over this dataset.
    QryDQBE = makeDataSet("QryDQBE", "DtsPDQBE", false);
}

} // namespace vgn::module
