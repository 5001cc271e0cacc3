// Generating a template's statement from 500 field rows (catalogue reads, structure query,
// captions, the template's post) against the same requests run through Qt's SQLite
// driver directly, in the same run. Before the ratios, both sides must have done the same
// work: the generation's result open with the structure's columns, the replay's every catalogue
// read answered and both posts stored the same statement. Prints the times, the requests and
// the ratios.
#include "../BenchCheck.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/DGnPplad.h"
#include "module/core/DGnRelac.h"
#include "module/core/QueryGeneration.h"
#include "module/core/ScreenControls.h"
#include "server/ApplicationServer.h"
#include "server/DemoData.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/core/TVMDBQbe.h"
#include "suite/core/VirtualStringTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <stdexcept>

using namespace vgn;

namespace {

// The seed, the replay and the checks all rest on this number: catalogue codes run from 5000 to
// 5499. The aliases pad to three digits, so beyond 1000 rows they would no longer have one width.
const int kFields = 500;
// The template the generation works on, and the copy of it the direct replay writes to: the
// replay's update of the generated template itself would make the generation's next post find
// its row changed by another user, which the server rightly refuses.
const int kTemplate = 6;
const int kReplayTemplate = 906;

// Pads with zeros to three digits, so 7 becomes 007 and 42 becomes 042; a longer number is kept
// whole.
QString pad(int i) { return QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')); }

// Reads the column names from a query that returns no rows, then copies the row inside the
// database with INSERT ... SELECT. Every column selects itself except COD_PPLA, which selects the
// new code as a literal, so a column added to the table later is copied too. If the source row is
// absent nothing is inserted and no error is raised here; the replay's update then finds no row
// and throws.
void copyTemplate(server::Database& db, int from, int to)
{
    const QSqlRecord record = db.executePositional(QStringLiteral("SELECT * FROM GN_PPLAD WHERE 1=0"), {}).record();
    QStringList columns, values;
    // Both lists grow together, because INSERT pairs them by position: the literal has to stand at
    // the same index as COD_PPLA.
    for (int i = 0; i < record.count(); ++i) {
        columns << record.fieldName(i);
        values << (record.fieldName(i).compare(QLatin1String("COD_PPLA"), Qt::CaseInsensitive) == 0 ? QString::number(to)
                                                                                                  : record.fieldName(i));
    }
    db.executePositional(QStringLiteral("INSERT INTO GN_PPLAD (%1) SELECT %2 FROM GN_PPLAD WHERE COD_EMPR = 1 AND "
                                        "COD_PPLA = :A")
                             .arg(columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                         {from});
}

// Replaces the template's field rows with kFields generated ones, each pointing to a catalogue
// entry of its own, and copies the template row for the replay. One transaction holds all the
// changes after the demo data, and it must be committed before the replay's separate connection
// can see the rows.
void seed(server::ApplicationServer& srv)
{
    server::createDemoData(srv);
    auto& db = srv.database();
    db.begin();
    // Field rows left from the demo data would add to the 500 and break the count the benchmark is
    // built on.
    db.executePositional(QStringLiteral("DELETE FROM GN_DPLAD WHERE COD_EMPR = 1 AND COD_PPLA = :A"), {kTemplate});
    for (int i = 0; i < kFields; ++i) {
        // One entry in five, 100 of the 500, names two tables and joins them on company and
        // employee; the others use one table and a condition that differs for each row.
        const bool join = i % 5 == 0;
        // Both %1 markers of the field expression take the same number: entry 7 gets code 5007,
        // the column A.COD_EMPL * 1000 + 007 AS C007 and, having no join, the condition A.COD_EMPL
        // > -007. The distinct aliases keep the result columns apart.
        db.executePositional(
            QStringLiteral("INSERT INTO GN_RELAC (COD_OPCI,TIP_OPCI,NOM_OPCI,NOM_TABL,NOM_CAMP,NOM_RELA,COD_ANTE) "
                           "VALUES (:A,:B,:C,:D,:E,:F,:G)"),
            {5000 + i, QStringLiteral("C"), QStringLiteral("Campo %1").arg(i),
             join ? QStringLiteral("BI_EMPLE A,NM_CONTR B") : QStringLiteral("BI_EMPLE A"),
             QStringLiteral("A.COD_EMPL * 1000 + %1 AS C%1").arg(pad(i)),
             join ? QStringLiteral("A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL")
                  : QStringLiteral("A.COD_EMPL > -%1").arg(pad(i)),
             90});
        // Each row is stamped one second after the one before: row 75 gets 08:01:15.
        db.executePositional(QStringLiteral("INSERT INTO GN_DPLAD (ACT_USUA,ACT_HORA,ACT_ESTA,COD_EMPR,COD_PPLA,"
                                            "COD_OPCI) VALUES ('BENCH', :A, 'A', 1, :B, :C)"),
                             {QDateTime(QDate(2026, 2, 1), QTime(8, 0)).addSecs(i), kTemplate, 5000 + i});
    }
    copyTemplate(db, kTemplate, kReplayTemplate);
    db.commit();
}

// Gives the generation a screen without widgets: the page and cursor calls do nothing, the tabs
// and pages report themselves visible, and the statement text is kept in a plain string that the
// benchmark reads back after each generation.
class Screen : public module::ScreenControls
{
public:
    QString CodUsua() const override { return QStringLiteral("BENCH"); }
    QString NomProg() const override { return QStringLiteral("VGnPplad"); }
    data::SDCOMConnection* DCOMCnction() const override { return connection; }
    data::SClientDataSet* CdsGnEmpre() const override { return companies; }
    void setQueryDesignTabVisible(bool) override {}
    bool isQueryDesignTabVisible() const override { return true; }
    void activateQueryDesignTab() override {}
    void activateFieldsPage() override {}
    void activateSqlPage() override {}
    bool isFieldsPageVisible() const override { return true; }
    bool isSqlPageVisible() const override { return true; }
    suite::TVMDBQbe& VmDBQbeSQL() override { return qbe; }
    void setQueryButtonEnabled(bool enabled) override { qbe.setEnabled(enabled); }
    QString memoSqlText() const override { return memo; }
    void setMemoSqlText(const QString& text) override { memo = text; }
    void setBusyCursor(bool) override {}

    // Neither pointer is owned. Both must be set before the screen is handed to the data module,
    // and what they point to must outlive the screen.
    data::SDCOMConnection* connection = nullptr;
    data::SClientDataSet* companies = nullptr;
    suite::TVMDBQbe qbe;
    QString memo;
};

// What the replay did, for comparing with the generation.
struct Replay
{
    // Covers the whole replay, from preparing the catalogue read to the commit of the post.
    double ms = 0;
    int catalogueRows = 0;
    int columns = 0;
};

// A replay step that failed makes every ratio meaningless: it ends the run.
void run(QSqlQuery& query, const char* what)
{
    if (!query.exec())
        throw std::runtime_error(std::string("direct replay, ") + what + ": " + query.lastError().text().toStdString());
}

// The requests the generation made, replayed through the driver: every catalogue read,
// the structure query (run twice: for the columns, then by Kquery), and the template's
// post (its rule's stage deletion and the update), the post on the replay's own copy.
Replay direct(QSqlDatabase& db, const QString& structure, const QString& stored, int consReads)
{
    Replay replay;
    QElapsedTimer t;
    t.start();
    QSqlQuery cons(db);
    cons.setForwardOnly(true);
    // Prepared once and bound again for each read, so the statement is parsed a single time.
    cons.prepare(QStringLiteral("SELECT COD_OPCI,TIP_OPCI,NOM_OPCI,NOM_TABL,NOM_CAMP,NOM_RELA,COD_ANTE,TIP_RELA,"
                                "NOM_REL1 FROM GN_RELAC WHERE COD_OPCI = :PIN_COD_OPCI ORDER BY COD_ANTE"));
    QString sink;
    for (int i = 0; i < consReads; ++i) {
        // The remainder is taken before the addition: reads 0 to 499 ask for codes 5000 to 5499,
        // and read 500 starts again at 5000. Any number of reads therefore stays within the seeded
        // entries.
        cons.bindValue(0, 5000 + i % kFields);
        run(cons, "catalogue read");
        while (cons.next()) {
            // Column 4 is NOM_CAMP. The last value read is kept and tested at the end, so a replay
            // that read no catalogue text fails instead of giving a time.
            sink = cons.value(4).toString().trimmed().toUpper();
            ++replay.catalogueRows;
        }
        cons.finish();
    }
    int columns = 0;
    for (int pass = 0; pass < 2; ++pass) {
        QSqlQuery s(db);
        s.setForwardOnly(true);
        if (!s.exec(structure))
            throw std::runtime_error("direct replay, structure query: " + s.lastError().text().toStdString());
        // The columns are known from the statement itself, so they can be counted although the
        // query returns no rows.
        columns = s.record().count();
        s.finish();
    }
    if (!db.transaction())
        throw std::runtime_error("direct replay, transaction: " + db.lastError().text().toStdString());
    QSqlQuery d(db);
    d.prepare(QStringLiteral("DELETE FROM GN_DFADC WHERE COD_EMPR = 1 AND COD_PPLA = ?"));
    d.bindValue(0, kReplayTemplate);
    run(d, "stage deletion");
    QSqlQuery u(db);
    u.prepare(QStringLiteral("UPDATE GN_PPLAD SET QBE_SSQL = ?, ACT_USUA = ?, ACT_HORA = ?, ACT_ESTA = 'M' "
                             "WHERE COD_EMPR = 1 AND COD_PPLA = ?"));
    u.bindValue(0, stored);
    u.bindValue(1, QStringLiteral("BENCH"));
    u.bindValue(2, QDateTime::currentDateTime());
    u.bindValue(3, kReplayTemplate);
    run(u, "update");
    // The commit is attempted only when exactly one row was updated; otherwise the exception ends
    // the run with the transaction uncommitted.
    if (u.numRowsAffected() != 1 || !db.commit())
        throw std::runtime_error("direct replay, post: the replay's template row was not updated");
    // The time is taken once the commit is done, since writing the change to the file is part of
    // the post.
    replay.ms = t.nsecsElapsed() / 1e6;
    replay.columns = columns;
    if (columns == 0 || sink.isEmpty())
        throw std::runtime_error("direct replay read nothing");
    return replay;
}

// Reads through the replay's connection, so for the generated template it sees what the server has
// committed to the file, not what the client holds in memory.
QString storedStatement(QSqlDatabase& db, int templateCode)
{
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT QBE_SSQL FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = ?"));
    q.bindValue(0, templateCode);
    run(q, "reading a stored statement");
    bench::require(q.next(), "template " + std::to_string(templateCode) + " is there");
    return q.value(0).toString();
}

} // namespace

// Seeds a temporary database through the server, wires the modules to it, then in each of three
// rounds times one generation and replays its requests twice through the driver. A generation that
// reports failure returns 1; a failed replay step throws.
int benchmark()
{
    // Declared first so that it is destroyed last: the directory is deleted with the database file
    // in it.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("qbe.db"));
    auto srv = std::make_shared<server::ApplicationServer>();
    srv->connect(server::ConnectionParams::fromArgument(file));
    seed(*srv);

    suite::ApplicationObject::instance().setTag(1);
    suite::ApplicationObject::instance().setDialogs(std::make_unique<suite::ScriptedDialogService>());
    data::SDCOMConnection connection;
    connection.attach(srv);
    QMap<QString, int> requests;
    // Counts by request name everything that goes through the connection, the setup's requests
    // included, which is why each round clears the map first.
    connection.onRequest = [&](const QString& what) { requests[what]++; };
    data::SClientDataSet companies(nullptr, QStringLiteral("CdsGnEmpre"));
    companies.setProviderName(QStringLiteral("DtsPFrmGnEmpre"));
    companies.setRemoteServer(&connection);
    companies.open();
    Screen screen;
    screen.connection = &connection;
    screen.companies = &companies;
    module::TDtmGnPplad dtm;
    module::TDtmGnRelac relac;
    suite::VirtualStringTree tree;
    dtm.setScreen(&screen);
    relac.CargarArbol(&connection, &tree, nullptr);
    dtm.setCatalogueQuery(relac.QryConsGnRelac);
    dtm.bindConnection(&connection);
    dtm.QryGnPplad->open();
    // Puts the dataset on the template to be generated; without this the current row could be
    // another one.
    if (!dtm.QryGnPplad->locate(QStringLiteral("COD_EMPR;COD_PPLA"), QVariantList{1, kTemplate}))
        throw std::runtime_error("the template to generate on is missing");
    module::QueryGeneration generation(dtm, relac, screen);

    // A named connection to the same file that bypasses the server. It is opened after the seed
    // has been committed.
    QSqlDatabase replay = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
    replay.setDatabaseName(file);
    if (!replay.open())
        throw std::runtime_error("direct replay, open: " + replay.lastError().text().toStdString());
    // Starting values above any real time in milliseconds. Each side keeps its own minimum, so the
    // best times may come from different rounds.
    double best = 1e18, bestDirect = 1e18, bestMinimal = 1e18;
    for (int run = 0; run < 3; ++run) {
        requests.clear();
        QElapsedTimer t;
        t.start();
        if (!generation.generateSql()) {
            std::fprintf(stderr, "bench_querygeneration: the generation failed\n");
            return 1;
        }
        best = std::min(best, t.nsecsElapsed() / 1e6);
        const QString stored = dtm.QryDQBE->commandText();
        // The text is joined as it stands, so the memo has to end with white space after a WHERE
        // condition. The added condition is false for every row, which leaves only the columns to
        // be worked out.
        const QString structure = screen.memo + QStringLiteral("AND 1=0");
        // A name that was never requested counts as 0; the replay would then read nothing and
        // throw.
        const int consReads = requests.value(QStringLiteral("DtsPConsGnRelac"));
        const Replay same = direct(replay, structure, stored, consReads);
        // The same replay with one catalogue read per field row. If the generation made 1000
        // reads, the first replay asks for each code twice and this one once, so the difference
        // shows the cost of repeated reads.
        const Replay minimal = direct(replay, structure, stored, kFields);
        bestDirect = std::min(bestDirect, same.ms);
        bestMinimal = std::min(bestMinimal, minimal.ms);

        // The generation's result is open on the statement the replay ran; every catalogue read
        // of both found its entry; both posts stored the same statement.
        bench::require(dtm.QryDQBE->isActive(), "the generation left its result open");
        bench::require(consReads >= kFields, "the generation read the catalogue for every field row");
        bench::requireSame("result columns", dtm.QryDQBE->fieldCount(), same.columns);
        // Holds only if each read found exactly one entry: 1000 reads must give 1000 rows. A
        // missing or doubled code would break it.
        bench::requireSame("catalogue rows read and catalogue reads", same.catalogueRows, consReads);
        bench::requireSame("catalogue rows read one per field row and field rows", minimal.catalogueRows,
                           kFields);
        bench::require(screen.memo.startsWith(QLatin1String("SELECT")), "the generation built a statement");
        bench::requireSame("statements stored by the generation and by the replay",
                           storedStatement(replay, kTemplate), storedStatement(replay, kReplayTemplate));
        // Compares the generated template's row with the text taken from the open result, so the
        // statement in the file and the one on the client are known to agree.
        bench::requireSame("statement stored and the result's statement", storedStatement(replay, kTemplate),
                           stored);
    }
    std::printf("statement generated from %d field rows (%d result columns), SQLite, best of 3\n", kFields,
                dtm.QryDQBE->fieldCount());
    std::printf("  requests of one generation:");
    // The map holds the last round's counts, listed in order of name.
    for (auto it = requests.cbegin(); it != requests.cend(); ++it)
        std::printf(" %s=%d", qPrintable(it.key()), it.value());
    std::printf("\n");
    std::printf("  direct, same requests       : %9.1f ms\n", bestDirect);
    std::printf("  direct, one read per row    : %9.1f ms\n", bestMinimal);
    std::printf("  generation                  : %9.1f ms\n", best);
    // Above 1 the generation is slower than the driver: 30 ms against 20 ms prints 1.50. The
    // target is only printed; missing it does not change the exit code.
    std::printf("  ratio to the same requests  : %9.2f  (target <= 1.50)\n", best / bestDirect);
    std::printf("  ratio to one read per row   : %9.2f\n", best / bestMinimal);
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // A failure anywhere (the generation's post refused, a replay statement) ends the run
    // with its message and no ratio.
    const int code = bench::benchMain("bench_querygeneration", benchmark);
    // Has to wait until benchmark() has returned: its QSqlDatabase handle and queries must be gone
    // before Qt can drop the connection cleanly.
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
    return code;
}
