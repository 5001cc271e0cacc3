// Loading one catalogue level of 10,000 children into the tree (one count query per
// child to choose its image) against the same children and count queries run through
// Qt's SQL driver directly, in the same run, on a fresh SQLite file or (--postgres URL)
// on PostgreSQL. Before the ratio, the tree must hold what the driver read (every child's name
// and image), in every run. Prints the times and the ratio.
#include "../BenchCheck.h"
#include "../BenchDatabase.h"
#include "data/SDCOMConnection.h"
#include "module/core/DGnRelac.h"
#include "server/ApplicationServer.h"
#include "suite/core/VirtualStringTree.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vgn;

namespace {

const int kChildren = 10000;

// Builds a root with code 1, its 10,000 children with codes from 100000, and one grandchild for
// every third child with codes from 500000, so the ranges never collide.
void seed(server::ApplicationServer& srv)
{
    srv.createSchema();
    auto& db = srv.database();
    db.begin();
    const QString insert = QStringLiteral("INSERT INTO GN_RELAC (COD_OPCI,TIP_OPCI,NOM_OPCI,NOM_TABL,NOM_CAMP,NOM_RELA,"
                                          "COD_ANTE,TIP_RELA,NOM_REL1) VALUES (:A,:B,:C,:D,:E,:F,:G,:H,:I)");
    db.executePositional(insert, {1, QStringLiteral("G"), QStringLiteral("RAIZ"), QVariant(), QVariant(), QVariant(),
                                  0, QStringLiteral("G"), QVariant()});
    for (int i = 0; i < kChildren; ++i) {
        const bool group = i % 3 == 0;
        const int code = 100000 + i;
        // The blanks around the name are deliberate data: both sides must trim it to the same
        // length for the checksums to agree.
        db.executePositional(insert, {code, group ? QStringLiteral("G") : QStringLiteral("C"),
                                      QStringLiteral("  ENTRADA %1  ").arg(i), QStringLiteral("BI_EMPLE A "),
                                      QStringLiteral("A.COD_EMPL "), QStringLiteral("A.COD_EMPR = 1 "), 1, QVariant(),
                                      QVariant()});
        // A group gets exactly one child. `direct` adds the count itself to its checksum while
        // `viaTree` adds 1 per matching image, so a second child here would make the sums differ.
        if (group)
            db.executePositional(insert, {500000 + i, QStringLiteral("C"), QStringLiteral("HIJA"), QVariant(),
                                          QVariant(), QVariant(), code, QVariant(), QVariant()});
    }
    db.commit();
}

struct Row
{
    int opci, ante;
    QString tip, nom, tabl, camp, rela, tipRela, rel1;
    // Number of rows directly below this one; 0 or 1 in the seeded data.
    int conteo;
};

// Reads the level and its counts as a hand-written client would, keeping each row in memory.
// `checksum` receives the name lengths plus the counts: 118,890 + 3,334 = 122,224 for the seeded
// rows.
double direct(const BenchDatabase& database, long& checksum)
{
    QSqlDatabase db = database.openDirect(QStringLiteral("direct"));
    QElapsedTimer t;
    t.start();
    {
        std::vector<Row> rows;
        QSqlQuery children(db);
        children.setForwardOnly(true);
        children.prepare(QStringLiteral("SELECT COD_OPCI,TIP_OPCI,NOM_OPCI,NOM_TABL,NOM_CAMP,NOM_RELA,COD_ANTE,"
                                        "TIP_RELA,NOM_REL1 FROM GN_RELAC WHERE COD_ANTE = :PIN_COD_ANTE ORDER BY COD_OPCI"));
        // 1 is the code of the root that `seed` inserted.
        children.bindValue(0, 1);
        children.exec();
        QSqlQuery count(db);
        count.setForwardOnly(true);
        bool prepared = false; // on first use: on PostgreSQL preparing is a query too
        // Counts the rows below one code with a single statement, prepared at the first call and
        // re-executed after that. `finish` frees the result so the next call can bind again.
        auto countOf = [&](int opci) {
            if (!prepared)
                prepared = count.prepare(
                    QStringLiteral("SELECT COUNT(*) AS CONTEO FROM GN_RELAC WHERE COD_ANTE = :PIN_COD_ANTE"));
            count.bindValue(0, opci);
            count.exec();
            const int n = count.next() ? count.value(0).toInt() : 0;
            count.finish();
            return n;
        };
        // A PostgreSQL connection runs one query at a time: there the children are read
        // to their end before they are counted.
        const bool countAfter = database.isPostgres();
        while (children.next()) {
            Row r;
            r.opci = children.value(0).toInt();
            r.tip = children.value(1).toString().trimmed();
            r.nom = children.value(2).toString().trimmed();
            r.tabl = children.value(3).toString().trimmed();
            r.camp = children.value(4).toString().trimmed();
            r.rela = children.value(5).toString().trimmed();
            r.ante = children.value(6).toInt();
            r.tipRela = children.value(7).toString().trimmed();
            r.rel1 = children.value(8).toString().trimmed();
            // On PostgreSQL the 0 is provisional; the loop after the fetch overwrites it.
            r.conteo = countAfter ? 0 : countOf(r.opci);
            rows.push_back(std::move(r));
        }
        if (countAfter)
            for (Row& r : rows)
                r.conteo = countOf(r.opci);
        // The caller passes the same variable in every run, so the sum has to start again from
        // zero.
        checksum = 0;
        for (const Row& r : rows)
            checksum += r.conteo + r.nom.size();
    }
    const double ms = t.nsecsElapsed() / 1e6;
    db.close();
    // `removeDatabase` wants no handle left on the connection, so the local one is emptied first.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
    return ms;
}

// The same requests straight to the application server (no client dataset, no tree),
// and through the driver with the statement prepared anew for every request: they tell
// how the tree load's time divides between the server and the client side.
double serverOnly(server::ApplicationServer& srv)
{
    QElapsedTimer t;
    t.start();
    const server::ResultSet children =
        srv.open(QStringLiteral("DtsPGnRelacDetalles"), {}, {{QStringLiteral("PIN_COD_ANTE"), 1}});
    long sum = 0;
    // The first column of each child goes in as the parent code of its count request, so the
    // provider has to deliver the code first.
    for (const auto& row : children.rows) {
        const server::ResultSet c =
            srv.open(QStringLiteral("DtsPCountGnRelac"), {}, {{QStringLiteral("PIN_COD_ANTE"), row[0]}});
        // `front` needs a row to be there; a plain COUNT yields one even when nothing matches.
        sum += c.rows.front()[0].toInt();
    }
    // Counts are not negative, so the elapsed time is what comes back; the test makes the result
    // depend on the sum.
    return sum >= 0 ? t.nsecsElapsed() / 1e6 : 0;
}

// Runs the same pattern of queries as `direct` but reads only the codes and discards the counts,
// so its time has no checksum behind it and serves as a side figure.
double directReprepared(const BenchDatabase& database)
{
    QSqlDatabase db = database.openDirect(QStringLiteral("reprepared"));
    QElapsedTimer t;
    t.start();
    {
        QSqlQuery children(db);
        children.setForwardOnly(true);
        children.prepare(QStringLiteral("SELECT COD_OPCI FROM GN_RELAC WHERE COD_ANTE = :PIN_COD_ANTE ORDER BY COD_OPCI"));
        children.bindValue(0, 1);
        children.exec();
        // The query object is local, so every call prepares the statement again; that is the cost
        // being measured.
        auto countOf = [&](const QVariant& opci) {
            QSqlQuery count(db);
            count.setForwardOnly(true);
            count.prepare(QStringLiteral("SELECT COUNT(*) AS CONTEO FROM GN_RELAC WHERE COD_ANTE = :PIN_COD_ANTE"));
            count.bindValue(0, opci);
            count.exec();
            count.next();
        };
        std::vector<QVariant> later; // PostgreSQL: counted once the children are read
        while (children.next()) {
            if (database.isPostgres())
                later.push_back(children.value(0));
            else
                countOf(children.value(0));
        }
        // On SQLite `later` is empty and this loop does nothing.
        for (const QVariant& opci : later)
            countOf(opci);
    }
    const double ms = t.nsecsElapsed() / 1e6;
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("reprepared"));
    return ms;
}

// Times the load of one level through the client dataset and into the tree. `relac` is handed the
// connection and the tree, so both are declared before it and outlive it.
double viaTree(const std::shared_ptr<server::ApplicationServer>& srv, long& checksum, int& requests)
{
    data::SDCOMConnection connection;
    connection.attach(srv);
    suite::VirtualStringTree tree;
    module::TDtmGnRelac relac;
    relac.CargarArbol(&connection, &tree, nullptr);
    // Drops the requests made by `CargarArbol`, so that `requests` covers only the timed load.
    connection.resetRoundTrips();
    QElapsedTimer t;
    t.start();
    relac.CargarNodosHijos(tree.rootNode(0), 1);
    const double ms = t.nsecsElapsed() / 1e6;
    requests = connection.roundTrips();
    checksum = 0;
    suite::VirtualNode* root = tree.rootNode(0);
    // Walks the finished nodes after the clock was read. A child missing from the tree takes its
    // name length out of the sum and so fails the comparison.
    for (int i = 0; i < root->childCount(); ++i) {
        const module::TDatosNodoRelacion* d = module::TDtmGnRelac::datosNodo(root->child(i));
        // Image 3 adds 1 where `direct` adds a count of 1, so a wrong image changes the sum just
        // as a wrong name length does.
        checksum += (d->IndiceImagenNormal == 3 ? 1 : 0) + d->NOM_OPCI.size();
    }
    return ms;
}

} // namespace

int benchmark(int argc, char** argv)
{
    const BenchDatabase database(argc, argv);
    auto srv = std::make_shared<server::ApplicationServer>();
    srv->connect(database.params());
    seed(*srv);

    // Start values far above any real time, so the first run always replaces them.
    double best = 1e18, bestDirect = 1e18, bestServer = 1e18, bestReprepared = 1e18;
    long sumTree = 0, sumDirect = 0;
    int requests = 0;
    for (int run = 0; run < 3; ++run) {
        bestDirect = std::min(bestDirect, direct(database, sumDirect));
        best = std::min(best, viaTree(srv, sumTree, requests));
        bestServer = std::min(bestServer, serverOnly(*srv));
        bestReprepared = std::min(bestReprepared, directReprepared(database));
        // Without names the counts alone would reach only 3,334, so a sum above 10,000 shows that
        // names were read and that the comparison below is not between two empty reads.
        bench::require(sumDirect > kChildren, "the driver read every child's name");
        bench::requireSame("checksums of the children's names and images (tree load, driver)", sumTree,
                           sumDirect);
    }
    srv.reset(); // the database is dropped after its last connection has closed
    std::printf("catalogue level of %d children, %s, best of 3\n", kChildren, database.backendName());
    std::printf("  direct driver : %9.1f ms\n", bestDirect);
    std::printf("  direct, statement prepared per request : %9.1f ms\n", bestReprepared);
    std::printf("  application server alone (same requests): %9.1f ms\n", bestServer);
    std::printf("  tree load     : %9.1f ms  (%d requests)\n", best, requests);
    // Each side's best is taken separately, so the two times may come from different runs.
    std::printf("  ratio         : %9.2f  (target <= 1.2)\n", best / bestDirect);
    // These two figures multiply to the ratio above: with 100 ms direct, 110 ms for the server and
    // 121 ms for the tree, 1.10 * 1.10 = 1.21. They show which side a change in the ratio comes
    // from.
    std::printf("  server alone / direct: %.2f; tree load / server alone: %.2f\n", bestServer / bestDirect,
                best / bestServer);
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::benchMain("bench_dgnrelac", [&] { return benchmark(argc, argv); });
}
