/*
 * Fills a database with a small fixed set of demo rows: two companies, their document types,
 * employees with contracts, a tree of query fields, and templates with their approval stages.
 * createDemoData() drives it: it opens a transaction, creates the schema, hands one Seeder to the
 * seed functions in turn and commits last. Values come from literals and loop indexes, not from a
 * clock or random source, so two runs produce the same rows. The functions read nothing back from
 * the database; they agree on company numbers, employee codes and catalogue numbers by repeating
 * the same formulas, so a change to one must be carried into seedTemplates().
 */
#include "server/DemoData.h"

#include "base/TransactionGuard.h"

#include "server/ApplicationServer.h"
#include "server/Schema.h"
#include "server/ServerError.h"

#include <QDateTime>
#include <QThread>
#include <QtEndian>

#include <cstdio>

namespace vgn::server {

namespace {

// A constant instead of the current time, so the audit columns do not differ between runs.
const QDateTime kStamp(QDate(2026, 1, 15), QTime(8, 0, 0));
// Serves both as the audit user and as the user named in the GN_PEPLA permission row.
const QString kUser = QStringLiteral("ADMIN");

// Turns a map of column values into one INSERT. It holds only a reference to the connection, so it
// must not outlive it, and it opens no transaction of its own: the caller's transaction covers the
// rows.
class Seeder
{
public:
    explicit Seeder(Database& db) : db_(db) {}

    // INSERT ... ON CONFLICT DO NOTHING keeps rows already present (both engines).
    void row(const QString& table, const QVariantMap& values)
    {
        // The three lists grow in the same pass, which keeps column, marker and value at the same
        // position; executePositional() binds by that position, not by the marker's name. The map
        // iterates in key order, so rows with the same columns give the same SQL text whatever
        // order they were written in, and the connection can reuse the prepared statement.
        QStringList cols, marks;
        QVariantList bound;
        for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
            cols << it.key();
            marks << QStringLiteral(":%1").arg(it.key());
            bound << it.value();
        }
        // Table and column names go into the SQL text itself, since only values can be bound; they
        // must be plain identifiers from this code, not input. A column absent from the map is
        // left to the table's default.
        db_.executePositional(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT DO NOTHING")
                                  .arg(table, cols.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                              bound);
    }

    // Works on its own copy of the map and returns it with the three audit columns added; a value
    // the caller had already put under one of those names is replaced.
    static QVariantMap audited(QVariantMap v)
    {
        v.insert(QStringLiteral("ACT_USUA"), kUser);
        v.insert(QStringLiteral("ACT_HORA"), kStamp);
        v.insert(QStringLiteral("ACT_ESTA"), QStringLiteral("A"));
        return v;
    }

private:
    Database& db_;
};

// An invalid QVariant, which is bound as SQL NULL; it gives the conditional expressions in
// seedTemplates() a second branch of the same type.
QVariant n() { return QVariant(); }

// Builds a one-page report whose only text is the title. The title lands inside a double-quoted
// XML attribute, so it is escaped first: a quote, ampersand or angle bracket in it would otherwise
// break the document.
QByteArray demoLayout(const QString& title)
{
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
        "<TfrxReport Version=\"6.9.15\" DotMatrixReport=\"False\" IniFile=\"\\Software\\Fast Reports\" "
        "PreviewOptions.Buttons=\"4095\" PreviewOptions.Zoom=\"1\" PrintOptions.Printer=\"Por defecto\" "
        "PrintOptions.PrintOnSheet=\"0\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\"begin&#13;&#10;&#13;&#10;end.\">\r\n"
        "  <Datasets/>\r\n"
        "  <Variables/>\r\n"
        "  <Style/>\r\n"
        "  <TfrxReportPage Name=\"Page1\" PaperWidth=\"215.9\" PaperHeight=\"279.4\" PaperSize=\"1\" "
        "LeftMargin=\"10\" RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">\r\n"
        "    <TfrxReportTitle Name=\"ReportTitle1\" FillType=\"ftBrush\" Height=\"37.79528\" Top=\"18.89765\" "
        "Width=\"740.409927\">\r\n"
        "      <TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"740.409927\" Height=\"26.45671\" "
        "Font.Charset=\"1\" Font.Color=\"0\" Font.Height=\"-16\" Font.Name=\"Arial\" Font.Style=\"1\" "
        "HAlign=\"haCenter\" ParentFont=\"False\" Text=\"%1\"/>\r\n"
        "    </TfrxReportTitle>\r\n"
        "  </TfrxReportPage>\r\n"
        "</TfrxReport>\r\n")
                      .arg(title.toHtmlEscaped());
    // The bytes must be UTF-8 to match the encoding declared in the XML header.
    return xml.toUtf8();
}

// The first company leaves out the last five columns that the second one fills, so the data holds
// a row with these values and one without. Bitmap seeds 1 and 2 pick different colours, which
// makes the two logos easy to tell apart.
void seedCompanies(Seeder& s)
{
    s.row(QStringLiteral("GN_EMPRE"),
          {{QStringLiteral("COD_EMPR"), 1}, {QStringLiteral("INI_EMPR"), QStringLiteral("VDS")},
           {QStringLiteral("NOM_EMPR"), QStringLiteral("VELMOR DEMO S.A.S.")},
           {QStringLiteral("NIT_EMPR"), 900123456.0}, {QStringLiteral("PAI_EMPR"), 169},
           {QStringLiteral("BMP_REPO"), demoBitmap(160, 100, 1)}});
    s.row(QStringLiteral("GN_EMPRE"),
          {{QStringLiteral("COD_EMPR"), 2}, {QStringLiteral("INI_EMPR"), QStringLiteral("OIL")},
           {QStringLiteral("NOM_EMPR"), QStringLiteral("ORLANNE INDUSTRIAL LTDA")},
           {QStringLiteral("NIT_EMPR"), 800987654.0}, {QStringLiteral("PAI_EMPR"), 169},
           {QStringLiteral("BMP_REPO"), demoBitmap(160, 100, 2)},
           {QStringLiteral("UNI_DADE"), QStringLiteral("DOLAR")}, {QStringLiteral("UNI_DADS"), QStringLiteral("DOLARES")},
           {QStringLiteral("CEN_TAVO"), QStringLiteral("CENTAVOS")}, {QStringLiteral("TER_MINA"), QStringLiteral("USD")},
           {QStringLiteral("FOR_CTVO"), QStringLiteral("U/100")}});
}

// Codes are list positions plus one: types 1 to 4 and documents 1 to 5, the same for both
// companies. seedTemplates() computes its COD_TIPO and COD_DOCU with modulo 4 and 5 to stay in
// these ranges, so shortening either list would leave templates pointing at missing codes.
void seedDocuments(Seeder& s)
{
    const QStringList tipos{QStringLiteral("CERTIFICADOS"), QStringLiteral("CONTRATOS"),
                            QStringLiteral("NOVEDADES DE NOMINA"), QStringLiteral("COMUNICACIONES INTERNAS")};
    const QStringList docs{QStringLiteral("CERTIFICADO LABORAL"), QStringLiteral("CONTRATO DE TRABAJO"),
                           QStringLiteral("SOLICITUD DE VACACIONES"), QStringLiteral("CARTA DE AUMENTO"),
                           QStringLiteral("PAZ Y SALVO")};
    for (int empr : {1, 2}) {
        for (int i = 0; i < tipos.size(); ++i)
            s.row(QStringLiteral("GN_DETID"), {{QStringLiteral("COD_EMPR"), empr},
                                               {QStringLiteral("COD_TIPO"), i + 1},
                                               {QStringLiteral("NOM_TIPO"), tipos[i]}});
        for (int i = 0; i < docs.size(); ++i)
            s.row(QStringLiteral("BI_DOCUM"), {{QStringLiteral("COD_EMPR"), empr},
                                               {QStringLiteral("COD_DOCU"), i + 1},
                                               {QStringLiteral("NOM_DOCU"), docs[i]}});
    }
}

void seedEmployees(Seeder& s)
{
    const QStringList surnames{QStringLiteral("GARCIA LOPEZ"), QStringLiteral("RODRIGUEZ PEREZ"),
                               QStringLiteral("MARTINEZ GOMEZ"), QStringLiteral("HERNANDEZ DIAZ"),
                               QStringLiteral("TORRES RAMIREZ"), QStringLiteral("SANCHEZ MORALES"),
                               QStringLiteral("CASTRO VARGAS"), QStringLiteral("ROJAS JIMENEZ"),
                               QStringLiteral("MORENO RUIZ"), QStringLiteral("ORTIZ SUAREZ")};
    const QStringList names{QStringLiteral("ANA MARIA"), QStringLiteral("CARLOS ANDRES"), QStringLiteral("LUISA"),
                            QStringLiteral("JORGE"), QStringLiteral("PAULA ANDREA"), QStringLiteral("MIGUEL"),
                            QStringLiteral("DIANA"), QStringLiteral("FELIPE"), QStringLiteral("CAMILA"),
                            QStringLiteral("SEBASTIAN"), QStringLiteral("VALENTINA"), QStringLiteral("ANDRES")};
    const QStringList cargos{QStringLiteral("ANALISTA DE NOMINA"), QStringLiteral("AUXILIAR CONTABLE"),
                             QStringLiteral("JEFE DE PERSONAL"), QStringLiteral("OPERARIO"),
                             QStringLiteral("COORDINADOR DE CALIDAD")};
    for (int empr : {1, 2}) {
        // Different sizes on purpose of the index arithmetic below: company 1 gets indexes 0 to
        // 35, company 2 gets 0 to 13, and so a subset of the same names.
        const int count = empr == 1 ? 36 : 14;
        for (int i = 0; i < count; ++i) {
            // Company 1 runs from 10001000 to 10002295 and company 2 starts at 20001000, so the
            // codes do not overlap. seedTemplates() recomputes the first four codes of each
            // company from the same base and step of 37.
            const double cod = 10000000.0 * empr + 1000.0 + i * 37;
            s.row(QStringLiteral("BI_EMPLE"),
                  {{QStringLiteral("COD_EMPR"), empr}, {QStringLiteral("COD_EMPL"), cod},
                   {QStringLiteral("APE_EMPL"), surnames[i % surnames.size()]},
                   {QStringLiteral("NOM_EMPL"), names[(i * 5) % names.size()]},
                   {QStringLiteral("TEL_MOVI"), QStringLiteral("300%1").arg(1000000 + i * 7919)},
                   {QStringLiteral("DIR_EMAI"), QStringLiteral("empleado%1@demo.local").arg(i)}});
            // Every ninth employee has only an inactive contract; every seventh has two active ones.
            const bool onlyInactive = i % 9 == 8;
            // The two rules are independent and can meet: index 17 gives 17 % 9 == 8 and 17 % 7 ==
            // 3, so that employee has two contracts, both inactive.
            const int contracts = i % 7 == 3 ? 2 : 1;
            for (int k = 0; k < contracts; ++k)
                s.row(QStringLiteral("NM_CONTR"),
                      {{QStringLiteral("COD_EMPR"), empr}, {QStringLiteral("COD_EMPL"), cod},
                       {QStringLiteral("NRO_CONT"), 100 + i * 10 + k},
                       {QStringLiteral("IND_ACTI"), onlyInactive ? QStringLiteral("I") : QStringLiteral("A")},
                       {QStringLiteral("FEC_INGR"), QDateTime(QDate(2015 + i % 10, 1 + i % 12, 1 + k), QTime(0, 0))},
                       {QStringLiteral("NOM_CARG"), cargos[(i + k) % cargos.size()]},
                       {QStringLiteral("SAL_BASI"), 1300000.0 + 125000.0 * (i % 11) + 50000.0 * k}});
        }
    }
}

// Writes a tree of groups and query fields, shared by both companies since its rows carry no
// company code. The "G" rows are the inner nodes and have no table or column; the "C" rows are
// leaves.
void seedCatalogue(Seeder& s)
{
    // One row of GN_RELAC, in plain C strings so the table below stays readable; a null pointer
    // stands for SQL NULL.
    struct Entry
    {
        int opci;
        const char* tip;
        const char* nom;
        const char* tabl;
        const char* camp;
        const char* rela;
        // The opci of the parent node, 0 at the top: 1241 leads to 124, then 12, then 1. A new
        // entry needs a parent that is itself in the list.
        int ante;
        const char* tipRela;
        const char* rel1;
    };
    // For a leaf, the table list, column and join condition are SQL fragments that share the
    // aliases A, B and E, so an alias must mean the same table in each entry. The rel1 of entry
    // 122 begins with AND and is therefore only valid after another condition.
    const Entry entries[] = {
        {1, "G", "EMPLEADOS", nullptr, nullptr, nullptr, 0, "G", nullptr},
        {2, "G", "EMPRESA", nullptr, nullptr, nullptr, 0, "G", nullptr},
        {3, "G", "NOMINA", nullptr, nullptr, nullptr, 0, nullptr, nullptr},
        {11, "G", "DATOS BASICOS", nullptr, nullptr, nullptr, 1, "G", nullptr},
        {12, "G", "CONTRATOS", nullptr, nullptr, nullptr, 1, "G", nullptr},
        {111, "C", "Identificacion", "BI_EMPLE A", "A.COD_EMPL", nullptr, 11, nullptr, nullptr},
        {112, "C", "Apellidos", "BI_EMPLE A", "A.APE_EMPL", nullptr, 11, nullptr, nullptr},
        {113, "C", "Nombres", "BI_EMPLE A", "A.NOM_EMPL", nullptr, 11, nullptr, nullptr},
        {114, "C", "Telefono Movil", "BI_EMPLE A", "A.TEL_MOVI", nullptr, 11, nullptr, nullptr},
        {115, "C", "Correo Electronico", "BI_EMPLE A", "A.DIR_EMAI", nullptr, 11, nullptr, nullptr},
        {121, "C", "Numero Contrato", "BI_EMPLE A,NM_CONTR B", "B.NRO_CONT",
         "A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL", 12, nullptr, nullptr},
        {122, "C", "Fecha Ingreso", "BI_EMPLE A,NM_CONTR B", "B.FEC_INGR",
         "A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL", 12, nullptr, " AND B.IND_ACTI = 'A'"},
        {123, "C", "Cargo", "BI_EMPLE A,NM_CONTR B", "B.NOM_CARG",
         "A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL", 12, nullptr, nullptr},
        {124, "G", "SALARIO", nullptr, nullptr, nullptr, 12, "G", nullptr},
        {1241, "C", "Salario Basico", "BI_EMPLE A,NM_CONTR B", "B.SAL_BASI",
         "A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL", 124, nullptr, nullptr},
        {21, "C", "Nombre Empresa", "BI_EMPLE A,GN_EMPRE E", "E.NOM_EMPR", "A.COD_EMPR = E.COD_EMPR", 2, nullptr,
         nullptr},
        {22, "C", "Nit Empresa", "BI_EMPLE A,GN_EMPRE E", "E.NIT_EMPR", "A.COD_EMPR = E.COD_EMPR", 2, nullptr,
         nullptr},
        {31, "C", "Contratos Activos", "BI_EMPLE A,NM_CONTR B", "B.IND_ACTI",
         "A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL", 3, nullptr, nullptr},
    };
    // Keeps a missing text apart from an empty one: the null pointer becomes an invalid QVariant
    // and is stored as NULL.
    auto text = [](const char* t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); };
    for (const Entry& e : entries)
        s.row(QStringLiteral("GN_RELAC"),
              {{QStringLiteral("COD_OPCI"), e.opci}, {QStringLiteral("TIP_OPCI"), text(e.tip)},
               {QStringLiteral("NOM_OPCI"), text(e.nom)}, {QStringLiteral("NOM_TABL"), text(e.tabl)},
               {QStringLiteral("NOM_CAMP"), text(e.camp)}, {QStringLiteral("NOM_RELA"), text(e.rela)},
               {QStringLiteral("COD_ANTE"), e.ante}, {QStringLiteral("TIP_RELA"), text(e.tipRela)},
               {QStringLiteral("NOM_REL1"), text(e.rel1)}});
}

// Writes six templates per company, covering the flag combinations, then the rows that hang on
// templates 1, 2 and 3. It relies on codes made by the other seed functions.
void seedTemplates(Seeder& s)
{
    // flwt and dqbe must be set, as they are converted without a null check. flad and dgst are
    // null exactly in the entries where flwt is "N".
    struct Tpl
    {
        int code;
        const char* name;
        bool layout;
        const char* flwt;
        const char* dqbe;
        const char* flad;
        const char* dgst;
    };
    const Tpl tpls[] = {
        {1, "CERTIFICADO LABORAL", true, "N", "N", nullptr, nullptr},
        {2, "CONTRATO A TERMINO FIJO", true, "S", "S", "S", "S"},
        {3, "CARTA DE VACACIONES", false, "S", "N", "S", "N"},
        {4, "PAZ Y SALVO", false, "N", "N", nullptr, nullptr},
        {5, "NOTIFICACION DE AUMENTO SALARIAL", true, "S", "N", "N", "S"},
        {6, "ACTA DE ENTREGA DE CARGO", false, "N", "S", nullptr, nullptr},
    };
    // Selects the columns of catalogue entries 111, 112 and 121, the same three that are written
    // to GN_DPLAD for template 2 below; change both together.
    const QString qbe = QStringLiteral(
        "SELECT \r\nA.COD_EMPL,\r\nA.APE_EMPL,\r\nB.NRO_CONT\r\n FROM \r\nBI_EMPLE A,\r\nNM_CONTR B\r\n WHERE "
        "A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL\r\n\r\n");
    for (int empr : {1, 2}) {
        // The code of the company's first employee (index 0 in seedEmployees()), for example
        // 10001000 in company 1.
        const double gene = 10000000.0 * empr + 1000.0;
        for (const Tpl& t : tpls) {
            // Wrapping in QByteArray compares the characters; comparing the bare pointers with ==
            // would compare addresses.
            const bool flwt = QByteArray(t.flwt) == "S";
            QVariantMap v{{QStringLiteral("COD_EMPR"), empr},
                          {QStringLiteral("COD_PPLA"), t.code},
                          {QStringLiteral("NOM_PPLA"), QString::fromUtf8(t.name)},
                          {QStringLiteral("PLA_PPLA"), t.layout ? QVariant(demoLayout(QString::fromUtf8(t.name))) : n()},
                          {QStringLiteral("MAN_FLWT"), QString::fromLatin1(t.flwt)},
                          {QStringLiteral("USA_DQBE"), QString::fromLatin1(t.dqbe)},
                          {QStringLiteral("MAN_FLAD"), t.flad ? QVariant(QString::fromLatin1(t.flad)) : n()},
                          {QStringLiteral("MAN_DGST"), t.dgst ? QVariant(QString::fromLatin1(t.dgst)) : n()},
                          {QStringLiteral("KEY_FLDS"), QStringLiteral("COD_EMPL")}};
            // These columns exist only in the map of templates 2, 3 and 5; for the others they are
            // left out of the INSERT rather than written as "N".
            if (flwt) {
                v.insert(QStringLiteral("MAN_INGD"), QStringLiteral("S"));
                // Template 5 gets type 1 + 5 % 4 = 2 and document 1 + 5 % 5 = 1, both present in
                // what seedDocuments() writes.
                v.insert(QStringLiteral("COD_TIPO"), 1 + t.code % 4);
                v.insert(QStringLiteral("COD_DOCU"), 1 + t.code % 5);
                v.insert(QStringLiteral("MAN_PAKC"), QStringLiteral("S"));
                v.insert(QStringLiteral("EMA_NOTI"), QStringLiteral("S"));
                v.insert(QStringLiteral("MAN_ONLI"), QStringLiteral("S"));
                // The double-bracket markers are stored as they stand; nothing here replaces them.
                v.insert(QStringLiteral("TXT_NOTI"),
                         QStringLiteral("Señor(a) <<nomempl>> <<apeempl>>,<<espacio>>le informamos que su "
                                        "documento está listo. Atentamente, <<nomusua>>"));
                if (QByteArray(t.dgst) == "S") {
                    v.insert(QStringLiteral("COD_GENE"), gene);
                    v.insert(QStringLiteral("MAN_GRAF"), QStringLiteral("S"));
                    v.insert(QStringLiteral("MAN_MKWR"), QStringLiteral("N"));
                }
            }
            // Template 6 also has dqbe "S" but gets no stored query, so both situations occur in
            // the data.
            if (QByteArray(t.dqbe) == "S" && t.code == 2)
                v.insert(QStringLiteral("QBE_SSQL"), qbe);
            s.row(QStringLiteral("GN_PPLAD"), Seeder::audited(v));
        }
        // Approval stages, the graph image, the chosen query fields and a permission.
        const char* stages[] = {"REVISION JEFE INMEDIATO", "APROBACION GESTION HUMANA", "FIRMA GERENCIA"};
        // Templates 2 and 3 are the ones whose flad is "S". Stages are numbered from 1, and stage
        // k + 1 is given to employee index k + 1, so in company 1 the codes are 10001037, 10001074
        // and 10001111.
        for (int tpl : {2, 3})
            for (int k = 0; k < 3; ++k)
                s.row(QStringLiteral("GN_DFADC"),
                      Seeder::audited({{QStringLiteral("COD_EMPR"), empr}, {QStringLiteral("COD_PPLA"), tpl},
                                       {QStringLiteral("SEC_ETFA"), k + 1},
                                       {QStringLiteral("NOM_ETFA"), QString::fromLatin1(stages[k])},
                                       {QStringLiteral("COD_RTFA"), gene + 37.0 * (k + 1)}}));
        s.row(QStringLiteral("GN_GRPLA"),
              Seeder::audited({{QStringLiteral("COD_EMPR"), empr}, {QStringLiteral("COD_PPLA"), 2},
                               {QStringLiteral("GRA_DGST"), demoBitmap(120, 60, 7)}}));
        for (int opci : {111, 112, 121})
            s.row(QStringLiteral("GN_DPLAD"),
                  Seeder::audited({{QStringLiteral("COD_EMPR"), empr}, {QStringLiteral("COD_PPLA"), 2},
                                   {QStringLiteral("COD_OPCI"), opci}}));
        s.row(QStringLiteral("GN_PEPLA"),
              Seeder::audited({{QStringLiteral("COD_EMPR"), empr}, {QStringLiteral("COD_PPLA"), 1},
                               {QStringLiteral("COD_USUA"), kUser}}));
    }
}

} // namespace

// Builds an uncompressed 24-bit BMP in memory: a coloured disc on striped ground, fully determined
// by the arguments. Width and height must be positive and small enough for the byte count to fit
// an int; 160 by 100 gives 48054 bytes.
QByteArray demoBitmap(int width, int height, unsigned seed)
{
    // BMP rows are padded to a multiple of four bytes: a width of 5 needs 15 bytes and takes 16.
    const int rowBytes = (width * 3 + 3) & ~3;
    const int imageSize = rowBytes * height;
    // The 54 bytes are the 14-byte file header plus the 40-byte info header. Zero filling matters,
    // because header fields not set below, such as the compression type, and the row padding rely
    // on it.
    QByteArray out(54 + imageSize, '\0');
    uchar* p = reinterpret_cast<uchar*>(out.data());
    p[0] = 'B';
    p[1] = 'M';
    qToLittleEndian<quint32>(54 + imageSize, p + 2);
    qToLittleEndian<quint32>(54, p + 10);
    qToLittleEndian<quint32>(40, p + 14);
    qToLittleEndian<qint32>(width, p + 18);
    // A positive height means the rows are stored bottom up, so y = 0 in the loop is the lowest
    // line of the picture.
    qToLittleEndian<qint32>(height, p + 22);
    qToLittleEndian<quint16>(1, p + 26);
    qToLittleEndian<quint16>(24, p + 28);
    qToLittleEndian<quint32>(imageSize, p + 34);
    // Channels are in BMP order, blue first. The seed is taken modulo 3, so seeds 1 and 7 share a
    // colour.
    const uchar hue[3][3] = {{170, 90, 20}, {30, 120, 200}, {60, 160, 60}};
    const uchar* base = hue[seed % 3];
    for (int y = 0; y < height; ++y) {
        uchar* row = p + 54 + y * rowBytes;
        for (int x = 0; x < width; ++x) {
            // True for the whole disc, not just its edge: the squared distance from the centre is
            // compared with a sixth of the squared height, a radius of about 40 pixels at height
            // 100.
            const bool ring = (x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) <
                              (height * height) / 6;
            // Splits the height into four bands and makes the first and third grey; the others get
            // 250, 242 and 234, a faint tint.
            const bool band = (y * 4 / height) % 2 == 0;
            uchar* px = row + x * 3;
            for (int c = 0; c < 3; ++c)
                px[c] = ring ? base[c] : static_cast<uchar>(band ? 235 : 250 - c * 8);
        }
    }
    return out;
}

#ifdef VGN_TEST_HOOKS
// Test builds only: waits here (telling standard error) while the variable is set, so a test
// can kill the process with the work half done.
static void pauseForTests(const char* variable)
{
    // An empty value counts as unset.
    if (qEnvironmentVariableIsEmpty(variable))
        return;
    std::fprintf(stderr, "paused: %s\n", variable);
    // Flushed before sleeping so that a waiting test sees the line at once.
    std::fflush(stderr);
    // One fixed minute; the variable is not looked at again, and afterwards the seeding simply
    // continues.
    QThread::sleep(60);
}
#else
static void pauseForTests(const char*) {}
#endif

void createDemoData(ApplicationServer& server)
{
    // The schema joins the rows' transaction (both engines make tables transactionally): a
    // run cut short leaves no tables, never tables without their rows.
    Database& db = server.database();
    // Must come before createSchema(), or the tables would fall outside the transaction.
    TransactionGuard transaction(db);
    server.createSchema();
    Seeder s(db);
    seedCompanies(s);
    // Placed where the tables and the companies are written but not yet committed, which is the
    // half-done state a test wants to interrupt.
    pauseForTests("VGN_TEST_PAUSE_IN_DEMO_DATA");
    seedDocuments(s);
    seedEmployees(s);
    seedCatalogue(s);
    seedTemplates(s);
    // Has to stay the last step: an exception from any call above skips it, and the work is not
    // committed.
    transaction.commit();
}

} // namespace vgn::server
