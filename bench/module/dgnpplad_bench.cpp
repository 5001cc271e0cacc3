// Scrolling through 10,000 templates with the template data module: each scroll reopens
// the graph, stage and field-row datasets and computes the calculated fields (one
// responsible lookup, one catalogue query). Against the same queries issued through Qt's
// SQL driver directly, in the same run, on a fresh SQLite file or (--postgres URL) on
// PostgreSQL through libpq. Before the ratios, the module and both direct runs must have read
// the same names and graphs for every template, in every run. Prints ratios and times, the best
// of three runs of each.
#include "../BenchCheck.h"
#include "../BenchDatabase.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/DGnPplad.h"
#include "server/ApplicationServer.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/Ugnnorma.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <memory>

using namespace vgn;

namespace {

// Sizes the seed, the checksum threshold and the per-scroll figures alike, so they change
// together.
const int kTemplates = 10000;
const int kCompany = 1;

// Maps a number to one of 50 employee codes: 120 gives 10001000 + 37 * 20 = 10001740. `seed`
// inserts the codes for 0 to 49, so the code of every template and stage finds its employee. The
// codes are whole numbers that a double holds exactly, so lookups by equality match.
double employee(int i) { return 10001000.0 + 37.0 * (i % 50); }

// Fills the tables so that each lookup of a scroll has a row to find: types and documents 1 to 5,
// catalogue entries 101 to 120, 50 employees, and two stages and two field rows per template. One
// transaction covers it all, since a commit per row would make seeding a file database far slower.
void seed(server::ApplicationServer& srv)
{
    srv.createSchema();
    server::Database& db = srv.database();
    const QDateTime stamp(QDate(2026, 1, 15), QTime(8, 0));
    db.begin();
    db.executePositional(QStringLiteral("INSERT INTO GN_EMPRE (COD_EMPR, NOM_EMPR) VALUES (:E, :N)"),
                         {kCompany, QStringLiteral("EMPRESA DE PRUEBA")});
    for (int i = 1; i <= 5; ++i) {
        db.executePositional(QStringLiteral("INSERT INTO GN_DETID (COD_EMPR, COD_TIPO, NOM_TIPO) VALUES (:E, :C, :N)"),
                             {kCompany, i, QStringLiteral("TIPO %1").arg(i)});
        db.executePositional(QStringLiteral("INSERT INTO BI_DOCUM (COD_EMPR, COD_DOCU, NOM_DOCU) VALUES (:E, :C, :N)"),
                             {kCompany, i, QStringLiteral("DOCUMENTO %1").arg(i)});
    }
    for (int i = 0; i < 50; ++i)
        db.executePositional(
            QStringLiteral("INSERT INTO BI_EMPLE (COD_EMPR, COD_EMPL, APE_EMPL, NOM_EMPL) VALUES (:E, :C, :A, :N)"),
            {kCompany, employee(i), QStringLiteral("APELLIDO %1").arg(i), QStringLiteral("NOMBRE %1").arg(i)});
    for (int i = 1; i <= 20; ++i)
        db.executePositional(QStringLiteral("INSERT INTO GN_RELAC (COD_OPCI, TIP_OPCI, NOM_OPCI, NOM_TABL, NOM_CAMP, "
                                            "COD_ANTE) VALUES (:O, 'C', :N, 'BI_EMPLE A', 'A.COD_EMPL', 1)"),
                             {100 + i, QStringLiteral("Campo %1").arg(i)});
    for (int p = 1; p <= kTemplates; ++p) {
        db.executePositional(
            QStringLiteral("INSERT INTO GN_PPLAD (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, COD_PPLA, NOM_PPLA, "
                           "MAN_FLWT, MAN_INGD, MAN_DGST, MAN_GRAF, MAN_FLAD, USA_DQBE, COD_TIPO, COD_DOCU, COD_GENE) "
                           "VALUES (:U, :H, 'A', :E, :P, :N, 'S', 'S', 'S', 'S', 'S', :Q, :T, :D, :G)"),
            {QStringLiteral("ADMIN"), stamp, kCompany, p, QStringLiteral("PLANTILLA %1").arg(p),
             p % 2 ? QStringLiteral("S") : QStringLiteral("N"), 1 + p % 5, 1 + p % 5, employee(p)});
        for (int k = 1; k <= 2; ++k) {
            db.executePositional(QStringLiteral("INSERT INTO GN_DFADC (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                                                "COD_PPLA, SEC_ETFA, NOM_ETFA, COD_RTFA) "
                                                "VALUES (:U, :H, 'A', :E, :P, :S, :N, :R)"),
                                 {QStringLiteral("ADMIN"), stamp, kCompany, p, k, QStringLiteral("ETAPA %1").arg(k),
                                  employee(p + k)});
            // The codes stay within 101 to 120, and the time stamps put the row of k = 1 first
            // even where its code is the higher: template 18 gets 120, then 101. `kFieldRows`
            // sorts by time before code, so which row comes first, and which name is read from it,
            // is settled.
            db.executePositional(QStringLiteral("INSERT INTO GN_DPLAD (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                                                "COD_PPLA, COD_OPCI) VALUES (:U, :H, 'A', :E, :P, :O)"),
                                 {QStringLiteral("ADMIN"), stamp.addSecs(k), kCompany, p, 100 + (p + k) % 20 + 1});
        }
        // Only even templates get a graph, so the graph query finds one row for half of them and
        // none for the rest. The checksum counts these rows, 5,000 in all, not their 2,048 bytes.
        if (p % 2 == 0)
            db.executePositional(QStringLiteral("INSERT INTO GN_GRPLA (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, "
                                                "COD_PPLA, GRA_DGST) VALUES (:U, :H, 'A', :E, :P, :G)"),
                                 {QStringLiteral("ADMIN"), stamp, kCompany, p, QByteArray(2048, 'x')});
    }
    db.commit();
}

// --- The module's way -----------------------------------------------------------------

struct ModuleRun
{
    // Includes the details of the first template, which the open itself loads.
    double listMs = 0;
    double scrollMs = 0;
    // Counted from after the list is open, so it covers the scrolls alone.
    int roundTrips = 0;
    // Text lengths plus graph rows, summed over the templates; all runs must agree on it. Template
    // 1 gives 6 for "TIPO 2", 19 for "APELLIDO 2 NOMBRE 2", 7 for "Campo 3" and 0 for its missing
    // graph: 32.
    qint64 checksum = 0;
};

// Times the module over a connection of its own. The objects `dtm` is given pointers to are
// declared before it, so they are destroyed after it.
ModuleRun runModule(std::shared_ptr<server::ApplicationServer> srv)
{
    data::SDCOMConnection connection;
    connection.attach(std::move(srv));
    data::SClientDataSet catalogue(nullptr, QStringLiteral("QryConsGnRelac"));
    catalogue.setProviderName(QStringLiteral("DtsPConsGnRelac"));
    catalogue.setRemoteServer(&connection);
    catalogue.params().add(QStringLiteral("PIN_COD_OPCI"), data::ParamType::Integer);
    module::TDtmGnPplad dtm;
    dtm.bindConnection(&connection);
    dtm.setCatalogueQuery(&catalogue);

    ModuleRun run;
    QElapsedTimer t;
    t.start();
    dtm.QryGnPplad->open();
    run.listMs = t.nsecsElapsed() / 1e6;
    const int before = connection.roundTrips();
    t.restart();
    // The fields are looked up by name once; the loop then reads through these references while
    // the datasets behind them are reopened, so they must stay valid across a reopen.
    data::Field& tipo = dtm.QryGnPplad->fieldByName(QStringLiteral("DtfNmbTipo"));
    data::Field& stage = dtm.SClntGnDfadc->fieldByName(QStringLiteral("DtfNmbEmpleado"));
    data::Field& opci = dtm.QryGnDplad->fieldByName(QStringLiteral("DtfNmbOpci"));
    // No query appears here because moving to a record is what reloads the details. Reading the
    // three texts and the graph count takes in what each scroll produced.
    for (dtm.QryGnPplad->first(); !dtm.QryGnPplad->eof(); dtm.QryGnPplad->next())
        run.checksum += tipo.asString().size() + stage.asString().size() + opci.asString().size() +
                        dtm.SClntDtStGnGrpla->recordCount();
    run.scrollMs = t.nsecsElapsed() / 1e6;
    run.roundTrips = connection.roundTrips() - before;
    return run;
}

// --- The same queries through Qt's driver -----------------------------------------------

const QString kList = QStringLiteral(
    "SELECT Q.*, "
    "(SELECT T.NOM_TIPO FROM GN_DETID T WHERE T.COD_EMPR = Q.COD_EMPR AND T.COD_TIPO = Q.COD_TIPO) AS NOM_TIPO, "
    "(SELECT D.NOM_DOCU FROM BI_DOCUM D WHERE D.COD_EMPR = Q.COD_EMPR AND D.COD_DOCU = Q.COD_DOCU) AS NOM_DOCU, "
    "(SELECT TRIM(E.APE_EMPL) || ' ' || TRIM(E.NOM_EMPL) FROM BI_EMPLE E "
    "WHERE E.COD_EMPR = Q.COD_EMPR AND E.COD_EMPL = Q.COD_GENE) AS NOM_EMPL "
    "FROM (SELECT ACT_USUA,ACT_HORA,ACT_ESTA,COD_EMPR,CAS_CONT,COD_PPLA,NOM_PPLA,PLA_PPLA,COD_DOCU,COD_GENE,"
    "MAN_DGST,EMA_NOTI,TXT_NOTI,MAN_INGD,MAN_PAKC,MAN_ONLI,KEY_FLDS,MAN_FLWT,COD_TIPO,MAN_GRAF,MAN_MKWR,"
    "USA_DQBE,QBE_SSQL,ADJ_GUID,MAN_FLAD FROM GN_PPLAD) Q ORDER BY Q.COD_EMPR, Q.COD_PPLA");
// The placeholders here and in the statements below are positional: `fetch` binds by index, so
// their order must match the value lists passed in `runDirect`.
const QString kGraph = QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, CAS_CONT, COD_PPLA, GRA_DGST "
                                      "FROM GN_GRPLA WHERE COD_EMPR = ? AND COD_PPLA = ?");
const QString kStages = QStringLiteral("Select * from GN_DFADC\r\nwhere  COD_EMPR = ?\r\n  and  COD_PPLA = ?\r\n");
const QString kEmployee = QStringLiteral(
    "Select APE_EMPL, NOM_EMPL from BI_EMPLE\r\n where COD_EMPR = ?  \r\n   and COD_EMPL = ?  \r\n");
// `runDirect` reads COD_OPCI at index 6 of these columns, so a column added before it shifts that
// read.
const QString kFieldRows = QStringLiteral("SELECT ACT_USUA, ACT_HORA, ACT_ESTA, ADJ_GUID, COD_EMPR, COD_PPLA, "
                                          "COD_OPCI FROM GN_DPLAD WHERE COD_EMPR = ? AND COD_PPLA = ? "
                                          "ORDER BY ACT_HORA, COD_OPCI");
// NOM_OPCI is read at index 2 of this list.
const QString kCatalogue = QStringLiteral("SELECT COD_OPCI,TIP_OPCI,NOM_OPCI,NOM_TABL,NOM_CAMP,NOM_RELA,COD_ANTE,"
                                          "TIP_RELA,NOM_REL1 FROM GN_RELAC WHERE COD_OPCI = ? ORDER BY COD_ANTE");

// Runs one query and keeps every value of every row, as a dataset would.
std::vector<QVariantList> fetch(QSqlQuery& q, const QVariantList& values)
{
    // `q` must arrive prepared; rebinding by index replaces the values of the previous template.
    for (int i = 0; i < values.size(); ++i)
        q.bindValue(i, values[i]);
    // A failed query ends as an empty list; the texts or graph rows it leaves out show up when the
    // checksums are compared.
    q.exec();
    std::vector<QVariantList> rows;
    const int n = q.record().count();
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.value(i);
        rows.push_back(std::move(row));
    }
    // Releases the result but keeps the statement prepared, so the same query object can be bound
    // and executed again.
    q.finish();
    return rows;
}

// Like `ModuleRun`, except that scrollMs covers all 10,000 templates, the first included.
struct DirectRun
{
    double listMs = 0;
    double scrollMs = 0;
    qint64 checksum = 0;
};

// `prepareEach`: prepare every statement at every use, as each dataset open does; off,
// prepare once and re-execute (the best a hand-written client could do).
DirectRun runDirect(const BenchDatabase& database, bool prepareEach)
{
    const QString name = prepareEach ? QStringLiteral("direct-each") : QStringLiteral("direct-once");
    DirectRun run;
    {
        // Whatever uses the connection lives in this block. The queries and then `db` must be gone
        // before `removeDatabase`, which otherwise warns that the connection is still in use.
        QSqlDatabase db = database.openDirect(name);
        auto make = [&](const QString& sql) {
            auto q = std::make_unique<QSqlQuery>(db);
            q->setForwardOnly(true);
            q->prepare(sql);
            return q;
        };
        QElapsedTimer t;
        t.start();
        // Preparing the list statement counts towards listMs in both variants.
        auto listQuery = make(kList);
        const std::vector<QVariantList> list = fetch(*listQuery, {});
        run.listMs = t.nsecsElapsed() / 1e6;
        // Positions in `kList`: the 25 columns of the inner SELECT take 0 to 24, so the first
        // subselect, NOM_TIPO, lands at 25.
        const int codEmpr = 3, codPpla = 5, codTipo = 18, nomTipo = 25;
        // Prepared before the clock restarts, so with `prepareEach` off scrollMs contains no
        // preparing at all.
        std::unique_ptr<QSqlQuery> graph = make(kGraph), stages = make(kStages), employee = make(kEmployee),
                                   fields = make(kFieldRows), catalogue = make(kCatalogue);
        t.restart();
        for (const QVariantList& row : list) {
            const QVariant empr = row[codEmpr], ppla = row[codPpla];
            // The employee and catalogue statements are prepared further down, only where their
            // query runs. Each executed query thus pays for one prepare, five per seeded template.
            if (prepareEach) {
                graph = make(kGraph);
                stages = make(kStages);
                fields = make(kFieldRows);
            }
            const auto g = fetch(*graph, {empr, ppla});
            const auto s = fetch(*stages, {empr, ppla});
            QString stageName;
            if (!s.empty()) {
                if (prepareEach)
                    employee = make(kEmployee);
                // `kStages` selects *, so position 7 follows the table's own column order; it has
                // to be the code of the responsible employee.
                const auto e = fetch(*employee, {empr, s.front()[7]});
                if (!e.empty())
                    stageName = e.front()[0].toString().trimmed() + QLatin1Char(' ') + e.front()[1].toString().trimmed();
            }
            const auto f = fetch(*fields, {empr, ppla});
            QString opci;
            if (!f.empty()) {
                if (prepareEach)
                    catalogue = make(kCatalogue);
                const auto c = fetch(*catalogue, {f.front()[6]});
                if (!c.empty())
                    opci = c.front()[2].toString().trimmed();
            }
            // The type name came with the list as a subselect, so it costs no query here. A
            // template without a type code counts as empty text.
            const QString tipo = row[codTipo].isNull() ? QString() : row[nomTipo].toString();
            run.checksum += tipo.size() + stageName.size() + opci.size() + static_cast<qint64>(g.size());
        }
        run.scrollMs = t.nsecsElapsed() / 1e6;
    }
    QSqlDatabase::removeDatabase(name);
    return run;
}

} // namespace

int benchmark(int argc, char** argv)
{
    // Declared before `srv`, so that when a check throws, the server is released first and the
    // database dropped after it.
    const BenchDatabase database(argc, argv);
    auto srv = std::make_shared<server::ApplicationServer>();
    srv->connect(database.params());
    seed(*srv);
    suite::ApplicationObject::instance().setTag(kCompany);
    suite::gStCodiUsua = QStringLiteral("BENCH");

    // Warm the file cache and the drivers once, then measure.
    // Best of three, interleaved, so a busy moment of the machine does not decide a ratio.
    runDirect(database, true);
    // Each variable keeps the whole record of the run that scrolled fastest, so the list times and
    // request count printed belong to that run too.
    DirectRun each, once;
    ModuleRun module;
    for (int run = 0; run < 3; ++run) {
        const DirectRun e = runDirect(database, true);
        const DirectRun o = runDirect(database, false);
        const ModuleRun m = runModule(srv);
        // Equal checksums prove nothing if all sides read no names. Graph rows alone would add up
        // to 5,000, while the type names alone give at least 60,000, so a sum above 10,000 shows
        // that names were read.
        bench::require(e.checksum > kTemplates, "the direct run read the templates' names");
        bench::requireSame("checksums (module, direct preparing per query)", m.checksum, e.checksum);
        bench::requireSame("checksums (module, direct prepared once)", m.checksum, o.checksum);
        if (run == 0 || e.scrollMs < each.scrollMs)
            each = e;
        if (run == 0 || o.scrollMs < once.scrollMs)
            once = o;
        if (run == 0 || m.scrollMs < module.scrollMs)
            module = m;
    }
    srv.reset(); // the database is dropped after its last connection has closed

    std::printf("backend: %s\n", database.backendName());
    std::printf("templates: %d, server requests per scroll: %.2f\n", kTemplates,
                static_cast<double>(module.roundTrips) / (kTemplates - 1));
    std::printf("open template list: module %.1f ms, direct %.1f ms, ratio %.2f\n", module.listMs, each.listMs,
                module.listMs / each.listMs);
    // Total milliseconds become microseconds per scroll: 2,000 ms over 10,000 templates is 200 us.
    std::printf("per scroll: module %.1f us, direct (prepare per query) %.1f us, direct (prepared once) %.1f us\n",
                1000.0 * module.scrollMs / (kTemplates - 1), 1000.0 * each.scrollMs / kTemplates,
                1000.0 * once.scrollMs / kTemplates);
    // The module's first template is scrolled to by the open itself: 9,999 scrolls timed.
    const double moduleScroll = module.scrollMs / (kTemplates - 1);
    // Each side is divided by its own number of scrolls before the two are compared.
    std::printf("ratio module / direct (prepare per query): %.2f\n", moduleScroll / (each.scrollMs / kTemplates));
    std::printf("ratio module / direct (prepared once): %.2f  (target <= 1.1)\n",
                moduleScroll / (once.scrollMs / kTemplates));
    return 0;
}

int main(int argc, char** argv)
{
    // Must exist before the benchmark opens a database, as Qt loads its SQL drivers as plugins
    // through the application object.
    QCoreApplication app(argc, argv);
    return bench::benchMain("bench_dgnpplad", [&] { return benchmark(argc, argv); });
}
