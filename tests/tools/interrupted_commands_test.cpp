// Commands cut short by the process's end, run as a separate process: a db init killed
// part-way (SIGKILL, at a pause only test builds make) leaves no tables or all of them, and
// db show then says what the database is; an export ended by a signal leaves no temporary
// folder behind (after a SIGKILL, which the process cannot see, the next run removes it).
#include "TestDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

using vgn::testing::TestDatabase;

namespace {

struct Run
{
    int code = -1;
    QString err;
};

Run tool(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment())
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(VGNPPLAD_PATH), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {-2, QStringLiteral("timed out")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

// The tool's argument for a test database: the file, or the test server's URL with its name.
QString argumentFor(const TestDatabase& db)
{
    if (db.params().dialect == vgn::server::Dialect::SQLite)
        return db.params().database;
    QUrl url(QString::fromLocal8Bit(qgetenv("VGN_TEST_PG_URL")));
    url.setPath(QLatin1Char('/') + db.params().database);
    return url.toString();
}

int tableCount(TestDatabase& db)
{
    return db
        .scalar(db.params().dialect == vgn::server::Dialect::SQLite
                    ? QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table'")
                    : QStringLiteral("SELECT count(*) FROM information_schema.tables WHERE table_schema = current_schema()"))
        .toInt();
}

// The folders in `temp` but the tool's runtime folder, which it keeps on purpose.
QStringList temporaryFolders(const QString& temp)
{
    QStringList folders = QDir(temp).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    folders.removeOne(QStringLiteral("vgnpplad-runtime-%1").arg(::getuid()));
    return folders;
}

const char* kListLayout = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.7.4" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;end.">
  <Datasets><item DataSet="frxRows" DataSetName="Rows"/></Datasets>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxMasterData Name="MasterData1" Height="20" Left="0" Top="40" Width="718" DataSet="frxRows" DataSetName="Rows">
      <TfrxMemoView Name="Who" Left="0" Top="0" Width="200" Height="20" Text="[Rows.&#34;NAME&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)";

} // namespace

class InterruptedCommandsTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { vgn::testing::addBackendRows(); }

    void killedDemoInitLeavesNoTables()
    {
        QFETCH_GLOBAL(QString, backend);
        TestDatabase db(backend);
        const QString database = argumentFor(db);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VGN_TEST_PAUSE_IN_DEMO_DATA"), QStringLiteral("1"));
        QProcess init;
        init.setProcessEnvironment(env);
        init.start(QStringLiteral(VGNPPLAD_PATH), {"db", "init", database, "--demo"});
        QByteArray said;
        init.setReadChannel(QProcess::StandardError);
        while (!said.contains("paused:") && init.waitForReadyRead(30000))
            said += init.readAllStandardError();
        QVERIFY2(said.contains("paused: VGN_TEST_PAUSE_IN_DEMO_DATA"),
                 "the tool did not reach the pause (a build without tests has none): " + said);
        init.kill(); // SIGKILL: no clean-up of any kind runs
        QVERIFY(init.waitForFinished(10000));
        QCOMPARE(init.exitStatus(), QProcess::CrashExit);

        QCOMPARE(tableCount(db), 0);
        Run r = tool({"db", "show", database});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("is not a database of this module")), qPrintable(r.err));

        // A database with the tables and no rows is named as such.
        r = tool({"db", "init", database});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        r = tool({"db", "show", database});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("has no company")), qPrintable(r.err));

        // The next init completes the database.
        r = tool({"db", "init", database, "--demo"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(db.count(QStringLiteral("GN_EMPRE")) > 0);
        QCOMPARE(tool({"db", "show", database}).code, 0);
    }

    void exportEndedBySignalLeavesNoTemporaryFolder_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << int(SIGTERM);
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGKILL, then the next run") << int(SIGKILL);
    }
    void exportEndedBySignalLeavesNoTemporaryFolder()
    {
        QFETCH_GLOBAL(QString, backend);
        if (backend != QLatin1String("sqlite"))
            QSKIP("no database is involved");
        QFETCH(int, signal);
        QTemporaryDir dir;
        const QString temp = dir.filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(temp));
        QFile layout(dir.filePath(QStringLiteral("rows.fr3")));
        QVERIFY(layout.open(QIODevice::WriteOnly) && layout.write(kListLayout) > 0);
        layout.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp);
        // Long enough an export that the signal finds it at work; should it have finished
        // first, a longer one is tried.
        bool caught = false;
        for (int rows = 100000; rows <= 1600000 && !caught; rows *= 4) {
            QFile csv(dir.filePath(QStringLiteral("rows.csv")));
            QVERIFY(csv.open(QIODevice::WriteOnly));
            QByteArray text = "NAME\n";
            for (int i = 0; i < rows; ++i)
                text += "row " + QByteArray::number(i) + '\n';
            QVERIFY(csv.write(text) == text.size());
            csv.close();
            QProcess run;
            run.setProcessEnvironment(env);
            run.start(QStringLiteral(VGNPPLAD_PATH), {"report", "render", layout.fileName(), "--data",
                                                      "Rows=" + csv.fileName(), "--out", dir.filePath("rows.xlsx")});
            QVERIFY(run.waitForStarted());
            // A temporary folder has been made (for SIGKILL: and taken by its process, which
            // ends the moment of making it): the export is under way.
            QStringList made;
            for (int i = 0; i < 3000 && made.isEmpty() && run.state() == QProcess::Running; ++i) {
                QTest::qWait(5);
                made = temporaryFolders(temp);
                if (signal == SIGKILL && !made.isEmpty() && !QFileInfo::exists(temp + '/' + made.first() + "/.owner"))
                    made.clear();
            }
            if (!made.isEmpty())
                ::kill(pid_t(run.processId()), signal);
            QVERIFY(run.state() == QProcess::NotRunning || run.waitForFinished(60000));
            caught = !made.isEmpty() && run.exitStatus() == QProcess::CrashExit;
        }
        QVERIFY2(caught, "the export always finished before the signal");
        if (signal == SIGKILL) {
            // Nothing of the process could run: the next process that makes its folder removes
            // the one left.
            QVERIFY(!temporaryFolders(temp).isEmpty());
            QFile csv(dir.filePath(QStringLiteral("rows.csv")));
            QVERIFY(csv.open(QIODevice::WriteOnly) && csv.write("NAME\nana\n") > 0);
            csv.close();
            const Run next = tool({"report", "render", layout.fileName(), "--data", "Rows=" + csv.fileName(), "--out",
                                   dir.filePath("next.xlsx")},
                                  env);
            QVERIFY2(next.code == 0, qPrintable(next.err));
        }
        const QStringList left = temporaryFolders(temp);
        QVERIFY2(left.isEmpty(), qPrintable(left.join(' ')));
        QVERIFY(!QFileInfo::exists(dir.filePath("rows.xlsx")));
    }
};

QTEST_GUILESS_MAIN(InterruptedCommandsTest)
#include "interrupted_commands_test.moc"
