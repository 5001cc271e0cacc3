// Several users changing the same row through their own connections: a change made on
// a row another user changed in between is refused with the "changed by another user"
// message, never written over the other user's work, and the refused row stays in edit
// with the user's values.
#include "Figures.h"
#include "TestDatabase.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "server/ServerError.h"

#include <QTest>
#include <QThread>
#include <atomic>
#include <cstdlib>

using namespace vgn::data;
using vgn::testing::TestDatabase;

namespace {

struct Client
{
    explicit Client(const TestDatabase& db) : dataset(nullptr, "QryGnPplad")
    {
        connection.open(db.params());
        connection.currentCompany = [] { return 1; };
        dataset.setProviderName("DtsPGnPplad");
        dataset.setRemoteServer(&connection);
        dataset.open();
    }
    // Reads the template afresh and starts editing it.
    void editTemplate(int code)
    {
        dataset.refresh();
        QVERIFY(dataset.locate("COD_EMPR;COD_PPLA", QVariantList{1, code}));
        dataset.edit();
    }
    SDCOMConnection connection;
    SClientDataSet dataset;
};

int gThreadedSessions = 0;
int gThreadedAttempts = 0; // posts tried, accepted or refused
int gThreadedAccepted = 0;
int gThreadedLost = 0;

bool refusedAsChangedByAnotherUser(const std::function<void()>& change)
{
    try {
        change();
        return false;
    } catch (const vgn::server::ServerError& e) {
        if (!e.text().contains(QLatin1String("cambiado por otro usuario")))
            throw;
        return true;
    }
}

} // namespace

class ConcurrentEditTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { vgn::testing::addBackendRows(); }

    // Four users add 1 to the same counter 300 times each, all reading before any of them
    // posts: every increment is either in the final value or reported as refused.
    void noIncrementIsLostSilently()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        db.exec("UPDATE GN_PPLAD SET CAS_CONT = 0 WHERE COD_EMPR = 1 AND COD_PPLA = 1");
        std::vector<std::unique_ptr<Client>> clients;
        for (int i = 0; i < 4; ++i)
            clients.push_back(std::make_unique<Client>(db));
        int written = 0;
        int refused = 0;
        for (int round = 0; round < 300; ++round) {
            for (auto& c : clients) {
                c->editTemplate(1);
                Field& counter = c->dataset.fieldByName("CAS_CONT");
                counter.setAsInteger(counter.asInteger() + 1);
            }
            for (auto& c : clients) {
                const int mine = c->dataset.fieldByName("CAS_CONT").asInteger();
                if (refusedAsChangedByAnotherUser([&] { c->dataset.post(); })) {
                    ++refused;
                    QCOMPARE(c->dataset.state(), DataSetState::Edit);
                    QCOMPARE(c->dataset.fieldByName("CAS_CONT").asInteger(), mine);
                    c->dataset.cancel();
                } else {
                    ++written;
                }
            }
        }
        QCOMPARE(written + refused, 1200);
        QCOMPARE(written, 300); // one post per round finds the row as it was read
        QCOMPARE(db.scalar("SELECT CAS_CONT FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 1").toInt(), written);
    }

    // Four users on threads of their own, truly at once, add 1 to the same counter 150 times
    // each: the counter ends at the number of posts that were accepted, and every other post
    // was refused with a message (another user's change, or the database busy with theirs).
    void threadedIncrementsAreNeverLost()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        db.exec("UPDATE GN_PPLAD SET CAS_CONT = 0 WHERE COD_EMPR = 1 AND COD_PPLA = 1");
        constexpr int kUsers = 4;
        constexpr int kRounds = 150;
        std::atomic<int> written{0};
        std::atomic<int> refusedAsChanged{0};
        std::atomic<int> refusedOtherwise{0};
        std::atomic<int> unclear{0};
        std::vector<std::unique_ptr<QThread>> threads;
        for (int u = 0; u < kUsers; ++u) {
            threads.emplace_back(QThread::create([&] {
                Client c(db);
                for (int round = 0; round < kRounds; ++round) {
                    try {
                        c.dataset.refresh();
                        if (!c.dataset.locate("COD_EMPR;COD_PPLA", QVariantList{1, 1})) {
                            ++unclear;
                            continue;
                        }
                        c.dataset.edit();
                        Field& counter = c.dataset.fieldByName("CAS_CONT");
                        counter.setAsInteger(counter.asInteger() + 1);
                        c.dataset.post();
                        ++written;
                    } catch (const vgn::Error& e) {
                        if (e.text().contains(QLatin1String("cambiado por otro usuario")))
                            ++refusedAsChanged;
                        else if (!e.text().trimmed().isEmpty())
                            ++refusedOtherwise;
                        else
                            ++unclear;
                        if (c.dataset.isEditing())
                            c.dataset.cancel();
                    }
                }
            }));
            threads.back()->start();
        }
        for (auto& t : threads)
            t->wait();
        const int stored = db.scalar("SELECT CAS_CONT FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 1").toInt();
        gThreadedSessions += kUsers;
        gThreadedAttempts += kUsers * kRounds;
        gThreadedAccepted += written;
        gThreadedLost += std::abs(written - stored);
        qInfo("%s: %d accepted, %d refused as changed, %d refused otherwise", qPrintable(backend), written.load(),
              refusedAsChanged.load(), refusedOtherwise.load());
        QCOMPARE(unclear.load(), 0);
        QCOMPARE(written + refusedAsChanged + refusedOtherwise, kUsers * kRounds);
        QVERIFY(written > 0);
        QCOMPARE(stored, written.load());
    }

    void cleanupTestCase()
    {
        // Lost updates are accepted posts the counter does not hold; the accepted count shows
        // how many posts the figure rests on.
        vgn::testing::reportFigure(
            QStringLiteral(
                "concurrent sessions run: %1 on threads, posts attempted: %2, accepted: %3, lost updates: %4")
                .arg(gThreadedSessions)
                .arg(gThreadedAttempts)
                .arg(gThreadedAccepted)
                .arg(gThreadedLost));
    }

    // A delete of a row changed or already deleted by another user is refused; a change
    // of a row another user deleted too. Nothing of the other user's work is lost.
    void staleDeleteAndChangeAreRefused_data()
    {
        QTest::addColumn<bool>("otherDeletes");
        QTest::addColumn<bool>("mineDeletes");
        QTest::newRow("changed, then deleted") << false << true;
        QTest::newRow("deleted, then changed") << true << false;
        QTest::newRow("deleted, then deleted") << true << true;
    }
    void staleDeleteAndChangeAreRefused()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(bool, otherDeletes);
        QFETCH(bool, mineDeletes);
        TestDatabase db(backend);
        db.seedDemo();
        Client mine(db);
        Client other(db);
        mine.editTemplate(1);
        mine.dataset.fieldByName("NOM_PPLA").setAsString("MINE");
        other.editTemplate(1);
        if (otherDeletes) {
            other.dataset.cancel();
            other.dataset.deleteRecord();
        } else {
            other.dataset.fieldByName("NOM_PPLA").setAsString("OTHER");
            other.dataset.post();
        }
        if (mineDeletes) {
            mine.dataset.cancel();
            QVERIFY(refusedAsChangedByAnotherUser([&] { mine.dataset.deleteRecord(); }));
        } else {
            QVERIFY(refusedAsChangedByAnotherUser([&] { mine.dataset.post(); }));
            QCOMPARE(mine.dataset.fieldByName("NOM_PPLA").asString(), QString("MINE"));
        }
        const int left = db.count("GN_PPLAD", "COD_EMPR = 1 AND COD_PPLA = 1");
        QCOMPARE(left, otherDeletes ? 0 : 1);
        if (!otherDeletes)
            QCOMPARE(db.scalar("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 1").toString(),
                     QString("OTHER"));
    }

    // Unchanged rows still post and delete: the values a row was read with (dates,
    // nulls, decimals) find it again on both databases.
    void rowsReadAsTheyAreArePostedAndDeleted()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        db.seedDemo();
        // Values that lose precision in a careless round trip: long decimals, a date-time
        // with milliseconds, nulls.
        db.exec("UPDATE GN_PPLAD SET COD_GENE = :G, ACT_HORA = :H, TXT_NOTI = NULL WHERE COD_EMPR = 1",
                {1234567.8912345678, QDateTime(QDate(2026, 3, 1), QTime(9, 30, 15, 123))});
        Client c(db);
        int posted = 0;
        c.dataset.first();
        while (!c.dataset.eof()) {
            c.dataset.edit();
            c.dataset.fieldByName("NOM_PPLA").setAsString(c.dataset.fieldByName("NOM_PPLA").asString() + "+");
            c.dataset.post();
            ++posted;
            c.dataset.next();
        }
        QVERIFY(posted >= 3);
        QCOMPARE(db.count("GN_PPLAD", "COD_EMPR = 1 AND NOM_PPLA LIKE '%+'"), posted);
        c.dataset.refresh();
        c.dataset.last();
        c.dataset.deleteRecord();
        QCOMPARE(db.count("GN_PPLAD", "COD_EMPR = 1"), posted - 1);
    }
};

QTEST_GUILESS_MAIN(ConcurrentEditTest)
#include "concurrent_edit_test.moc"
