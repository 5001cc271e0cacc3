// Every server write of the template screen with a failing connection: for each action the
// Nth request fails, for every N up to the action's last request. After each failure the
// database holds exactly what it held before the action, the failure's text reached the
// person through the dialog door, and trying again succeeds with the result a run without
// faults gives. Runs on a seeded SQLite file and on PostgreSQL.
#include "Figures.h"
#include "screen_write_fixture.h"
#include "TestDatabase.h"
#include "module_stack.h"

#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/DGnPplad.h"
#include "module/core/DGnRelac.h"
#include "module/core/QueryGeneration.h"
#include "module/core/ScreenControls.h"
#include "report/model/Report.h"
#include "server/Database.h"
#include "server/Schema.h"
#include "server/ServerError.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/core/TVMDBQbe.h"
#include "suite/core/Ugnnorma.h"
#include "suite/core/UserAction.h"
#include "suite/core/VirtualStringTree.h"

#include <QSqlRecord>
#include <QTest>
#include <functional>
#include <stdexcept>

using namespace vgn;
using data::SClientDataSet;

namespace {

const QString kFault = QStringLiteral("Se perdió la comunicación con el servidor de aplicaciones");
const QString kSaved = QStringLiteral("Los cambios quedaron grabados, pero la lista no se pudo actualizar");

using Screen = testing::ScreenStub;
using testing::tableRows;

// The first line in which two states differ, for the failure message.
QString firstDifference(const QStringList& expected, const QStringList& actual)
{
    for (const QString& line : expected)
        if (!actual.contains(line))
            return QStringLiteral("missing: ") + line.left(300);
    for (const QString& line : actual)
        if (!expected.contains(line))
            return QStringLiteral("unexpected: ") + line.left(300);
    return QStringLiteral("same rows, other count");
}

struct Fixture
{
    explicit Fixture(const QString& backend) : db(backend)
    {
        db.seedDemo();
        connection.attach(db.server());
        connection.onRequest = [this](const QString& what) {
            ++requests;
            if (requests == failAt) {
                failedRequest = what;
                if (cutInstead) {
                    db.cutConnection(); // the request itself meets the lost connection
                    return;
                }
                throw server::ServerError(kFault, QStringLiteral("fault injected at request %1 (%2)").arg(requests).arg(what));
            }
        };
        dialogs = &testing::installScriptedDialogs();
        testing::wireTemplateScreen(connection, companies, screen, dtm, relac, tree, generation);
    }

    SClientDataSet& at(int empr, int ppla)
    {
        SClientDataSet& t = *dtm.QryGnPplad;
        t.open();
        if (!t.locate(QStringLiteral("COD_EMPR;COD_PPLA"), QVariantList{empr, ppla}))
            throw std::runtime_error("template not listed");
        return t;
    }

    testing::TestDatabase db;
    data::SDCOMConnection connection;
    SClientDataSet companies{nullptr, QStringLiteral("CdsGnEmpre")};
    Screen screen;
    module::TDtmGnPplad dtm;
    module::TDtmGnRelac relac;
    suite::VirtualStringTree tree{nullptr, QStringLiteral("VstGnRelac")};
    module::QueryGeneration generation{dtm, relac, screen};
    suite::ScriptedDialogService* dialogs = nullptr;
    int requests = 0;
    int failAt = 0; // 0: no fault
    bool cutInstead = false; // the database goes away at that request instead of failing it
    QString failedRequest;
};

// One user action: `prepare` brings the screen to where the person acts (no faults there),
// `act` is what the person does (it is tried again, unchanged, after a failure), `check`
// proves the fault-free result in terms of the action.
struct Action
{
    std::function<void(Fixture&)> prepare;
    std::function<void(Fixture&)> act;
    std::function<void(Fixture&)> check;
};

int stageCount(Fixture& f, int empr, int ppla)
{
    return f.db.count(QStringLiteral("GN_DFADC"), QStringLiteral("COD_EMPR = :E AND COD_PPLA = :P"), {empr, ppla});
}

int graphCount(Fixture& f, int empr, int ppla)
{
    return f.db.count(QStringLiteral("GN_GRPLA"), QStringLiteral("COD_EMPR = :E AND COD_PPLA = :P"), {empr, ppla});
}

Action templateInsert()
{
    return {[](Fixture& f) {
                SClientDataSet& t = f.at(1, 2);
                t.insert();
                t.fieldByName("COD_PPLA").setAsInteger(901);
                t.fieldByName("NOM_PPLA").setAsString("NUEVA");
            },
            [](Fixture& f) { f.dtm.QryGnPplad->post(); },
            [](Fixture& f) {
                QCOMPARE(f.db.count("GN_PPLAD", "COD_EMPR = 1 AND COD_PPLA = 901 AND NOM_PPLA = 'NUEVA'"), 1);
            }};
}

// Switching approval stages and the graph off deletes both on the server with the post.
Action templateEditWithWorkflowSwitches()
{
    return {[](Fixture& f) {
                SClientDataSet& t = f.at(1, 2);
                t.edit();
                t.fieldByName("NOM_PPLA").setAsString("CAMBIADA");
                t.fieldByName("MAN_FLAD").setAsString("N");
                t.fieldByName("MAN_GRAF").setAsString("N");
            },
            [](Fixture& f) { f.dtm.QryGnPplad->post(); },
            [](Fixture& f) {
                QCOMPARE(f.db.count("GN_PPLAD", "COD_EMPR = 1 AND COD_PPLA = 2 AND NOM_PPLA = 'CAMBIADA'"), 1);
                QCOMPARE(stageCount(f, 1, 2), 0);
                QCOMPARE(graphCount(f, 1, 2), 0);
                QCOMPARE(stageCount(f, 2, 2), 3);
            }};
}

// The template's field rows, graph image and stages go with it; company 2's stay.
Action templateDelete()
{
    return {[](Fixture& f) { f.at(1, 2); },
            [](Fixture& f) { f.dtm.QryGnPplad->deleteRecord(); },
            [](Fixture& f) {
                QCOMPARE(f.db.count("GN_PPLAD", "COD_EMPR = 1 AND COD_PPLA = 2"), 0);
                QCOMPARE(f.db.count("GN_DPLAD", "COD_EMPR = 1 AND COD_PPLA = 2"), 0);
                QCOMPARE(graphCount(f, 1, 2), 0);
                QCOMPARE(stageCount(f, 1, 2), 0);
                QCOMPARE(stageCount(f, 2, 2), 3);
                QCOMPARE(graphCount(f, 2, 2), 1);
            }};
}

Action graphImageStore()
{
    return {[](Fixture& f) {
                f.at(1, 3);
                SClientDataSet& graph = *f.dtm.SClntDtStGnGrpla;
                graph.insert();
                graph.fieldByName("GRA_DGST").setAsBytes(QByteArray("BM-image"));
            },
            [](Fixture& f) { f.dtm.SClntDtStGnGrpla->post(); },
            [](Fixture& f) { QCOMPARE(graphCount(f, 1, 3), 1); }};
}

Action fieldRowAppend()
{
    return {[](Fixture& f) {
                f.at(1, 3);
                SClientDataSet& rows = *f.dtm.QryGnDplad;
                rows.append();
                rows.fieldByName("COD_OPCI").setAsInteger(113);
            },
            [](Fixture& f) { f.dtm.QryGnDplad->post(); },
            [](Fixture& f) { QCOMPARE(f.db.count("GN_DPLAD", "COD_EMPR = 1 AND COD_PPLA = 3 AND COD_OPCI = 113"), 1); }};
}

Action stageEdit()
{
    return {[](Fixture& f) {
                f.at(1, 2);
                SClientDataSet& stages = *f.dtm.SClntGnDfadc;
                stages.first();
                stages.edit();
                stages.fieldByName("NOM_ETFA").setAsString("REVISION CAMBIADA");
                stages.fieldByName("COD_RTFA").setAsFloat(10001074.0);
            },
            [](Fixture& f) { f.dtm.SClntGnDfadc->post(); },
            [](Fixture& f) {
                QCOMPARE(f.db.count("GN_DFADC", "COD_EMPR = 1 AND COD_PPLA = 2 AND NOM_ETFA = 'REVISION CAMBIADA'"), 1);
            }};
}

// The designer session writes a script into the layout; the template keeps it after the post.
Action layoutEditPost()
{
    return {[](Fixture& f) { f.at(1, 4); },
            [](Fixture& f) {
                f.dialogs->pushDesignSession([](report::Report& r, const suite::DesignerOptions&) {
                    r.setScriptText(QStringLiteral("begin end."));
                });
                f.dtm.EditarPlantilla();
                f.dtm.QryGnPplad->post();
            },
            [](Fixture& f) {
                const QByteArray stored = f.db.scalar("SELECT PLA_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 4")
                                              .toByteArray();
                QVERIFY2(stored.contains("begin end."), "the designed layout is not stored");
            }};
}

// Generating the statement of template (1, 2) from its field rows stores it in QBE_SSQL.
Action generation()
{
    return {[](Fixture& f) {
                f.db.exec("UPDATE GN_PPLAD SET QBE_SSQL = NULL WHERE COD_EMPR = 1 AND COD_PPLA = 2");
                f.at(1, 2);
            },
            [](Fixture& f) {
                if (!f.generation.generateSql())
                    throw std::runtime_error("nothing generated");
            },
            [](Fixture& f) {
                QVERIFY(!f.db.scalar("SELECT QBE_SSQL FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 2").isNull());
            }};
}

int gFaults = 0;
int gHalfWritten = 0;
int gAfterCommit = 0; // faults in a read after the action's commit

} // namespace

Q_DECLARE_METATYPE(Action)

class FaultInjectionTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }

    void everyRequestOfAnActionMayFail_data()
    {
        QTest::addColumn<Action>("action");
        QTest::newRow("template insert") << templateInsert();
        QTest::newRow("template edit deleting stages and graph") << templateEditWithWorkflowSwitches();
        QTest::newRow("template delete") << templateDelete();
        QTest::newRow("graph image store") << graphImageStore();
        QTest::newRow("field row append") << fieldRowAppend();
        QTest::newRow("stage edit") << stageEdit();
        QTest::newRow("layout edit and post") << layoutEditPost();
        QTest::newRow("generation") << generation();
    }

    void everyRequestOfAnActionMayFail()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(Action, action);

        // A run without faults: how many requests the action makes, and what it leaves.
        int lastRequest = 0;
        QStringList expected;
        {
            Fixture f(backend);
            action.prepare(f);
            f.requests = 0;
            QVERIFY(suite::runUserAction([&] { action.act(f); }));
            QVERIFY2(f.dialogs->texts().isEmpty(), qPrintable(f.dialogs->texts().join(QLatin1Char('\n'))));
            action.check(f);
            if (QTest::currentTestFailed())
                return;
            lastRequest = f.requests;
            expected = tableRows(f.db.params(), false);
        }
        QVERIFY(lastRequest > 0);

        for (int n = 1; n <= lastRequest; ++n) {
            Fixture f(backend);
            action.prepare(f);
            const QStringList before = tableRows(f.db.params(), true);
            f.dialogs->clear();
            f.requests = 0;
            f.failAt = n;
            const bool ended = suite::runUserAction([&] { action.act(f); });
            f.failAt = 0;
            ++gFaults;
            const QByteArray where = QStringLiteral("request %1 of %2 (%3)").arg(n).arg(lastRequest).arg(f.failedRequest).toUtf8();

            const QStringList afterFault = tableRows(f.db.params(), true);
            const bool shown = f.dialogs->texts().join(QLatin1Char('\n')).contains(kFault);
            QVERIFY2(!ended, where.constData());
            QVERIFY2(shown, (where + " not shown: " + f.dialogs->texts().join(QLatin1Char('\n')).toUtf8()).constData());
            if (afterFault != before) {
                // A read after the commit (a refreshed list, a looked-up name) may fail once the
                // action's writes are in: then the database holds the whole result, nothing less.
                const QStringList done = tableRows(f.db.params(), false);
                if (done != expected)
                    ++gHalfWritten;
                else
                    ++gAfterCommit;
                QVERIFY2(done == expected,
                         (where + " half-written: " + firstDifference(before, afterFault).toUtf8()).constData());
                // A read that fails after the commit is told as such: the change was saved.
                QVERIFY2(f.dialogs->texts().join(QLatin1Char('\n')).startsWith(kSaved),
                         (where + " not told saved: " + f.dialogs->texts().join(QLatin1Char('\n')).toUtf8())
                             .constData());
                continue;
            }

            // The person tries again, as the screen still stands.
            f.dialogs->clear();
            const bool retried = suite::runUserAction([&] { action.act(f); });
            QVERIFY2(retried, (where + " retry failed: " + f.dialogs->texts().join(QLatin1Char('\n')).toUtf8()).constData());
            action.check(f);
            const QStringList afterRetry = tableRows(f.db.params(), false);
            QVERIFY2(afterRetry == expected,
                     (where + " retry differs: " + firstDifference(expected, afterRetry).toUtf8()).constData());
        }
    }

    // The database server's session ends in the middle of a post (PostgreSQL: its backend is
    // terminated; SQLite: the file goes away): the row stays in edit with the person's values,
    // the database is whole, and once the database is back the same post goes through.
    void connectionLostInTheMiddleOfAPost_data()
    {
        QTest::addColumn<Action>("action");
        QTest::newRow("template insert") << templateInsert();
        QTest::newRow("template edit deleting stages and graph") << templateEditWithWorkflowSwitches();
    }

    void connectionLostInTheMiddleOfAPost()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(Action, action);
        int lastRequest = 0;
        QStringList expected;
        {
            Fixture f(backend);
            action.prepare(f);
            f.requests = 0;
            QVERIFY(suite::runUserAction([&] { action.act(f); }));
            lastRequest = f.requests;
            expected = tableRows(f.db.params(), false);
        }
        for (int n = 1; n <= lastRequest; ++n) {
            Fixture f(backend);
            action.prepare(f);
            const QStringList before = tableRows(f.db.params(), true);
            const QVariant name = f.dtm.QryGnPplad->fieldByName("NOM_PPLA").value();
            f.dialogs->clear();
            f.requests = 0;
            f.failAt = n;
            f.cutInstead = true;
            const bool ended = suite::runUserAction([&] { action.act(f); });
            f.failAt = 0;
            f.db.restoreConnection();
            ++gFaults;
            const QByteArray where = QStringLiteral("connection lost at request %1 of %2 (%3)")
                                         .arg(n)
                                         .arg(lastRequest)
                                         .arg(f.failedRequest)
                                         .toUtf8();
            QVERIFY2(!ended, where.constData());
            QVERIFY2(!f.dialogs->texts().isEmpty(), where.constData());
            if (tableRows(f.db.params(), true) != before) {
                // The list read back after the commit met the lost connection: the row is
                // saved whole, and the person is told so.
                ++gAfterCommit;
                QVERIFY2(tableRows(f.db.params(), false) == expected, (where + " half-written").constData());
                QVERIFY2(f.dialogs->texts().join(QLatin1Char('\n')).startsWith(kSaved), where.constData());
                QVERIFY2(!f.dtm.QryGnPplad->isEditing(), where.constData());
                continue;
            }
            QVERIFY2(f.dtm.QryGnPplad->isEditing(), where.constData());
            QCOMPARE(f.dtm.QryGnPplad->fieldByName("NOM_PPLA").value(), name);
            const QStringList afterFault = tableRows(f.db.params(), true);
            if (afterFault != before)
                ++gHalfWritten;
            QVERIFY2(afterFault == before,
                     (where + " half-written: " + firstDifference(before, afterFault).toUtf8()).constData());

            f.dialogs->clear();
            QVERIFY2(suite::runUserAction([&] { action.act(f); }),
                     (where + " retry failed: " + f.dialogs->texts().join(QLatin1Char('\n')).toUtf8()).constData());
            action.check(f);
            const QStringList afterRetry = tableRows(f.db.params(), false);
            QVERIFY2(afterRetry == expected,
                     (where + " retry differs: " + firstDifference(expected, afterRetry).toUtf8()).constData());
        }
    }

    void cleanupTestCase()
    {
        testing::reportFigure(QStringLiteral("faults injected: %1, half-written states: %2 (%3 after the commit, in a "
                                             "read that follows it)")
                                  .arg(gFaults)
                                  .arg(gHalfWritten)
                                  .arg(gAfterCommit));
    }
};

QTEST_GUILESS_MAIN(FaultInjectionTest)
#include "fault_injection_test.moc"
