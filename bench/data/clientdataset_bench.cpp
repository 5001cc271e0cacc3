// Opening 100,000 template rows through a client dataset and reading every field of
// every row, against the same SELECT read through Qt's SQL driver directly, in the same
// run, on a fresh SQLite file or (--postgres URL) on PostgreSQL through libpq. Prints the
// ratio and the memory the dataset holds per row.
#include "../BenchDatabase.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "server/ApplicationServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <malloc.h>

using namespace vgn;

namespace {
// Both reads cover this many rows, and seed() inserts exactly as many, numbered 0 to 99,999 in
// COD_PPLA.
const int kRows = 100000;
const QString kStatement = QStringLiteral(
    "SELECT ACT_USUA,ACT_HORA,ACT_ESTA,COD_EMPR,CAS_CONT,COD_PPLA,NOM_PPLA,PLA_PPLA,COD_DOCU,COD_GENE,MAN_DGST,"
    "EMA_NOTI,TXT_NOTI,MAN_INGD,MAN_PAKC,MAN_ONLI,KEY_FLDS,MAN_FLWT,COD_TIPO,MAN_GRAF,MAN_MKWR,USA_DQBE,QBE_SSQL,"
    "ADJ_GUID,MAN_FLAD FROM GN_PPLAD");

// All inserts share one transaction; committed one by one, 100,000 rows would take far longer on a
// file database. Only 12 of the 25 columns in kStatement are given values. Row 7, for example,
// gets MAN_FLWT 'S', COD_TIPO 1 + 7 % 4 = 4 and COD_DOCU 1 + 7 % 5 = 3.
void seed(server::ApplicationServer& srv)
{
    srv.createSchema();
    auto& db = srv.database();
    db.begin();
    for (int i = 0; i < kRows; ++i)
        db.executePositional(
            QStringLiteral("INSERT INTO GN_PPLAD (ACT_USUA,ACT_HORA,ACT_ESTA,COD_EMPR,COD_PPLA,NOM_PPLA,MAN_FLWT,"
                           "USA_DQBE,KEY_FLDS,TXT_NOTI,COD_TIPO,COD_DOCU) VALUES (:A,:B,:C,:D,:E,:F,:G,:H,:I,:J,:K,:L)"),
            {QStringLiteral("ADMIN"), QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(i), QStringLiteral("A"), 1, i,
             QStringLiteral("PLANTILLA NUMERO %1").arg(i), i % 2 ? QStringLiteral("S") : QStringLiteral("N"),
             QStringLiteral("N"), QStringLiteral("COD_EMPL"), QStringLiteral("Texto de notificacion <<nomempl>>"),
             1 + i % 4, 1 + i % 5});
    db.commit();
}

// Adds the bytes in use inside malloc's arenas to those in blocks mapped directly from the system,
// since large buffers land in the second figure alone.
size_t heapInUse()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double directRead(const BenchDatabase& database, qint64& checksum)
{
    QSqlDatabase db = database.openDirect(QStringLiteral("direct"));
    QElapsedTimer t;
    t.start();
    {
        QSqlQuery q(db);
        // Must be set before exec(). It spares Qt from caching rows for backward moves, which this
        // loop never makes.
        q.setForwardOnly(true);
        q.exec(kStatement);
        const int n = q.record().count();
        while (q.next())
            for (int i = 0; i < n; ++i)
                checksum += q.value(i).isNull() ? 0 : 1; // the value is built, as a reader needs it
    }
    const double ms = t.nsecsElapsed() / 1e6;
    db.close();
    // removeDatabase() expects no handle to the connection to be alive, so the query ends with its
    // block and this handle is emptied first.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
    return ms;
}

double datasetRead(data::SDCOMConnection& c, qint64& checksum, size_t& bytesPerRow)
{
    data::SClientDataSet ds(nullptr, QStringLiteral("QryGnPplad"));
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.setRemoteServer(&c);
    ds.setCommandText(kStatement);
    // Taken before open() and compared with the heap straight after it, so the difference is what
    // opening left allocated; the field list built later is not counted.
    const size_t before = heapInUse();
    QElapsedTimer t;
    t.start();
    ds.open();
    const double openMs = t.nsecsElapsed() / 1e6;
    const size_t after = heapInUse();
    const int n = ds.fieldCount();
    // The field objects are looked up once and reused for every row, as they give the value of
    // whichever row the dataset stands on.
    std::vector<data::Field*> fields;
    for (int i = 0; i < n; ++i)
        fields.push_back(&ds.field(i));
    for (ds.first(); !ds.eof(); ds.next())
        for (data::Field* f : fields)
            checksum += f->value().isNull() ? 0 : 1;
    const double ms = t.nsecsElapsed() / 1e6;
    // An empty dataset gives 0 rather than a division by zero. Each round overwrites the figure,
    // so main() prints the last round's.
    bytesPerRow = ds.recordCount() ? (after - before) / ds.recordCount() : 0;
    if (qEnvironmentVariableIsSet("VGN_BENCH_DETAIL"))
        std::printf("  open %.1f ms, read %.1f ms\n", openMs, ms - openMs);
    return ms;
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const BenchDatabase database(argc, argv);
    auto srv = std::make_shared<server::ApplicationServer>();
    srv->connect(database.params());
    std::printf("seeding %d templates on %s...\n", kRows, database.backendName());
    seed(*srv);
    double best[2] = {1e18, 1e18};
    size_t perRow = 0;
    // Both counters run on over the five rounds without a reset, so they agree only if each side
    // met the same number of non-null values.
    qint64 a = 0, b = 0;
    {
        // The block ends the client connection before srv.reset(), so no share of the server it
        // may hold keeps the database open.
        data::SDCOMConnection c;
        c.attach(srv);
        for (int round = 0; round < 5; ++round) {
            best[0] = std::min(best[0], directRead(database, a));
            best[1] = std::min(best[1], datasetRead(c, b, perRow));
        }
    }
    srv.reset(); // the database is dropped after its last connection has closed
    if (a != b)
        std::printf("warning: the two reads saw different values (%lld vs %lld)\n", (long long)a, (long long)b);
    std::printf("backend: %s\n", database.backendName());
    std::printf("direct driver read:   %8.1f ms\n", best[0]);
    std::printf("client dataset read:  %8.1f ms\n", best[1]);
    std::printf("ratio (dataset/direct): %.2f  (target <= 1.2)\n", best[1] / best[0]);
    std::printf("memory per row: %zu bytes  (target <= 700)\n", perRow);
    return 0;
}
