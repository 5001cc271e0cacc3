// Opening 100,000 template rows through a client dataset and reading every field of
// every row, against the same SELECT read through Qt's SQL driver directly, in the same
// run, on a fresh SQLite file or (--postgres URL) on PostgreSQL through libpq. Prints the
// ratio and the memory the dataset holds per row. Before the ratio, both reads must have seen
// the same rows, columns and values (a digest of every value as text), in every round.
#include "../BenchCheck.h"
#include "../BenchDatabase.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "server/ApplicationServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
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

// What one read saw. The timed pass builds every value, as a reader needs it, and counts rows
// and values that are not null; an untimed second pass over the same rows takes a digest of
// every value in order, spelled the same whichever side read it (a time stamp as the ISO text
// with milliseconds SQLite's driver hands over, null apart from an empty text), so the spelling
// costs neither side's time.
struct Seen
{
    int rows = 0;
    int columns = 0;
    qint64 values = 0; // not null
    QByteArray digest;
};

class Digest
{
public:
    void add(const QVariant& v)
    {
        if (v.isNull()) {
            hash_.addData(QByteArrayView("\x01", 1));
            return;
        }
        const int type = v.metaType().id();
        const QString text = type == QMetaType::QDateTime ? v.toDateTime().toString(Qt::ISODateWithMs)
                             : type == QMetaType::QDate   ? v.toDate().toString(Qt::ISODate)
                                                          : v.toString();
        hash_.addData(text.toUtf8());
        hash_.addData(QByteArrayView("\x00", 1));
    }
    QByteArray result() const { return hash_.result().toHex(); }

private:
    QCryptographicHash hash_{QCryptographicHash::Sha1};
};

// Adds the bytes in use inside malloc's arenas to those in blocks mapped directly from the system,
// since large buffers land in the second figure alone.
size_t heapInUse()
{
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

double directRead(const BenchDatabase& database, Seen& seen)
{
    QSqlDatabase db = database.openDirect(QStringLiteral("direct"));
    QElapsedTimer t;
    t.start();
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        bench::require(q.exec(kStatement), "the direct read runs: " + q.lastError().text().toStdString());
        seen.columns = q.record().count();
        while (q.next()) {
            ++seen.rows;
            for (int i = 0; i < seen.columns; ++i)
                seen.values += q.value(i).isNull() ? 0 : 1;
        }
    }
    const double ms = t.nsecsElapsed() / 1e6;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        bench::require(q.exec(kStatement),
                       "the direct read runs again: " + q.lastError().text().toStdString());
        Digest digest;
        while (q.next())
            for (int i = 0; i < seen.columns; ++i)
                digest.add(q.value(i));
        seen.digest = digest.result();
    }
    db.close();
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("direct"));
    return ms;
}

double datasetRead(data::SDCOMConnection& c, Seen& seen, size_t& bytesPerRow)
{
    data::SClientDataSet ds(nullptr, QStringLiteral("QryGnPplad"));
    ds.setProviderName(QStringLiteral("DtsPTemporal"));
    ds.setRemoteServer(&c);
    ds.setCommandText(kStatement);
    const size_t before = heapInUse();
    QElapsedTimer t;
    t.start();
    ds.open();
    const double openMs = t.nsecsElapsed() / 1e6;
    const size_t after = heapInUse();
    const int n = ds.fieldCount();
    std::vector<data::Field*> fields;
    for (int i = 0; i < n; ++i)
        fields.push_back(&ds.field(i));
    seen.columns = n;
    for (ds.first(); !ds.eof(); ds.next()) {
        ++seen.rows;
        for (data::Field* f : fields)
            seen.values += f->value().isNull() ? 0 : 1;
    }
    const double ms = t.nsecsElapsed() / 1e6;
    Digest digest;
    for (ds.first(); !ds.eof(); ds.next())
        for (data::Field* f : fields)
            digest.add(f->value());
    seen.digest = digest.result();
    bytesPerRow = ds.recordCount() ? (after - before) / ds.recordCount() : 0;
    if (qEnvironmentVariableIsSet("VGN_BENCH_DETAIL"))
        std::printf("  open %.1f ms, read %.1f ms\n", openMs, ms - openMs);
    return ms;
}
} // namespace

// Both reads of a round must have seen what the first direct read saw.
void checkSameRead(const Seen& direct, const Seen& dataset, const Seen& first)
{
    bench::requireSame("rows read", dataset.rows, direct.rows);
    bench::requireSame("columns read", dataset.columns, direct.columns);
    bench::requireSame("values read that are not null", dataset.values, direct.values);
    bench::requireSame("digests of the values read", dataset.digest, direct.digest);
    bench::requireSame("rows read in this round and the first", direct.rows, first.rows);
    bench::requireSame("digests of this round and the first", direct.digest, first.digest);
}

int benchmark(int argc, char** argv)
{
    const BenchDatabase database(argc, argv);
    auto srv = std::make_shared<server::ApplicationServer>();
    srv->connect(database.params());
    std::printf("seeding %d templates on %s...\n", kRows, database.backendName());
    seed(*srv);
    double best[2] = {1e18, 1e18};
    size_t perRow = 0;
    Seen first;
    {
        data::SDCOMConnection c;
        c.attach(srv);
        for (int round = 0; round < 5; ++round) {
            Seen direct, dataset;
            best[0] = std::min(best[0], directRead(database, direct));
            best[1] = std::min(best[1], datasetRead(c, dataset, perRow));
            if (round == 0)
                first = direct;
            checkSameRead(direct, dataset, first);
        }
    }
    srv.reset(); // the database is dropped after its last connection has closed
    bench::requireSame("rows read and rows seeded", first.rows, kRows);
    std::printf("backend: %s\n", database.backendName());
    std::printf("direct driver read:   %8.1f ms\n", best[0]);
    std::printf("client dataset read:  %8.1f ms\n", best[1]);
    std::printf("ratio (dataset/direct): %.2f  (target <= 1.2)\n", best[1] / best[0]);
    std::printf("memory per row: %zu bytes  (target <= 700)\n", perRow);
    return 0;
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::benchMain("bench_clientdataset", [&] { return benchmark(argc, argv); });
}
