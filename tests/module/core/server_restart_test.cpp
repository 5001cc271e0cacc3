// The PostgreSQL server itself killed (immediate stop, as a crash or power cut) while a
// template post is on its way, then started again: the row stays in edit with the person's
// values, the database holds what it held before, and the same post goes through once the
// server is back. Needs the server's control commands from scripts/with-postgres.sh.
#include "Figures.h"
#include "screen_write_fixture.h"
#include "TestDatabase.h"
#include "module_stack.h"

#include "SkipMissing.h"
#include "data/Field.h"
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/DGnPplad.h"
#include "module/core/DGnRelac.h"
#include "module/core/QueryGeneration.h"
#include "module/core/ScreenControls.h"
#include "server/Database.h"
#include "server/Schema.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/core/TVMDBQbe.h"
#include "suite/core/Ugnnorma.h"
#include "suite/core/UserAction.h"
#include "suite/core/VirtualStringTree.h"

#include <QProcess>
#include <QSqlRecord>
#include <QTest>
#include <stdexcept>

using namespace vgn;
using data::SClientDataSet;

namespace {

// Runs the command line an environment variable holds (words split on spaces).
bool runControl(const char* variable)
{
    QStringList words = qEnvironmentVariable(variable).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return false;
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(words.takeFirst(), words);
    return p.waitForFinished(90000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

using Screen = testing::ScreenStub;
using testing::tableRows;

// The first line in which two states differ, for the failure message.
struct Fixture
{
    explicit Fixture(const QString& backend) : db(backend)
    {
        db.seedDemo();
        connection.attach(db.server());
        connection.onRequest = [this](const QString&) {
            if (++requests == stopAt)
                QVERIFY(runControl("VGN_TEST_PG_STOP")); // the request itself meets a dead server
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
    int stopAt = 0; // the request the server dies at; 0: it stays up
};

} // namespace

class ServerRestartTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!testing::postgresAvailable())
            VGN_SKIP_MISSING("the PostgreSQL server of scripts/with-postgres.sh (VGN_TEST_PG_URL)");
        if (qEnvironmentVariableIsEmpty("VGN_TEST_PG_STOP") || qEnvironmentVariableIsEmpty("VGN_TEST_PG_START"))
            VGN_SKIP_MISSING("VGN_TEST_PG_STOP and VGN_TEST_PG_START (scripts/with-postgres.sh sets them)");
    }

    // The server dies at the post's first request (before anything reached it) and at the
    // last one of its transaction (the rest already sent).
    void serverKilledDuringAPost_data()
    {
        QTest::addColumn<bool>("atLastRequest");
        QTest::newRow("at the first request") << false;
        QTest::newRow("at the last request") << true;
    }

    void serverKilledDuringAPost()
    {
        QFETCH(bool, atLastRequest);
        int lastRequest = 0;
        {
            // A clean post on a database of its own counts the requests it makes.
            Fixture counting(QStringLiteral("postgres"));
            SClientDataSet& t = counting.at(1, 2);
            t.insert();
            t.fieldByName("COD_PPLA").setAsInteger(901);
            t.fieldByName("NOM_PPLA").setAsString("NUEVA");
            counting.requests = 0;
            // The last request inside the post's transaction; the list read back after the
            // commit comes after it.
            counting.connection.onRequest = [&](const QString&) {
                ++counting.requests;
                if (counting.connection.inAction())
                    lastRequest = counting.requests;
            };
            QVERIFY(suite::runUserAction([&] { counting.dtm.QryGnPplad->post(); }));
        }
        QVERIFY(lastRequest > 0);
        // A fixture sets the application's dialogs: the counting one is gone before this one.
        Fixture f(QStringLiteral("postgres"));
        SClientDataSet& t = f.at(1, 2);
        t.insert();
        t.fieldByName("COD_PPLA").setAsInteger(901);
        t.fieldByName("NOM_PPLA").setAsString("NUEVA");
        const QStringList before = tableRows(f.db.params(), true);
        ++stops_;
        f.dialogs->clear();
        f.requests = 0;
        f.stopAt = atLastRequest ? lastRequest : 1;
        bool posted = true;
        QString escaped;
        try {
            posted = suite::runUserAction([&] { f.dtm.QryGnPplad->post(); });
        } catch (...) {
            escaped = QStringLiteral("an exception");
        }
        f.stopAt = 0;
        QVERIFY(runControl("VGN_TEST_PG_START"));
        QVERIFY2(escaped.isEmpty(), qPrintable(QStringLiteral("the failure escaped the action: ") + escaped));

        QVERIFY(!posted);
        QVERIFY(!f.dialogs->texts().isEmpty());
        QVERIFY(f.dtm.QryGnPplad->isEditing());
        QCOMPARE(f.dtm.QryGnPplad->fieldByName("COD_PPLA").asInteger(), 901);
        QCOMPARE(f.dtm.QryGnPplad->fieldByName("NOM_PPLA").asString(), QStringLiteral("NUEVA"));
        QCOMPARE(tableRows(f.db.params(), true), before);

        f.dialogs->clear();
        QVERIFY2(suite::runUserAction([&] { f.dtm.QryGnPplad->post(); }),
                 f.dialogs->texts().join(QLatin1Char('\n')).toUtf8().constData());
        QCOMPARE(f.db.count("GN_PPLAD", "COD_EMPR = 1 AND COD_PPLA = 901 AND NOM_PPLA = 'NUEVA'"), 1);
        QCOMPARE(tableRows(f.db.params(), true).size(), before.size() + 1);
        ++whole_;
    }

    void cleanupTestCase()
    {
        if (stops_ > 0)
            testing::reportFigure(QStringLiteral("server stops during a post: %1, half-written or not posted after "
                                                 "the restart: %2")
                                      .arg(stops_)
                                      .arg(stops_ - whole_));
    }

private:
    int stops_ = 0;
    int whole_ = 0; // the row kept in edit, the database as before, the post then done once
};

QTEST_GUILESS_MAIN(ServerRestartTest)
#include "server_restart_test.moc"
