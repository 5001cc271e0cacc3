// vgnpplad-host over whole sessions: started and unloaded a hundred times (under the
// sanitizer build this is the leak check of a start), and the login password after a
// session of use and a refused login found nowhere: not in the output, the process list,
// any file the session wrote, nor the database.
#include "Figures.h"
#include "SkipMissing.h"
#include "TestDatabase.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace vgn;

namespace {

// The three counters are shared by both tests and add up over every backend row until
// cleanupTestCase reports them. They are raised only where a test gets that far, so a check that
// fails earlier leaves its mark in the totals.
int gStarts = 0;
int gSearches = 0;
int gSearchesClean = 0; // the password in no output, argument list, file nor database

// The login arguments for the test database; the password goes through the environment.
QStringList loginArguments(const server::ConnectionParams& p)
{
    // The port is appended only when it is set: host "db" with port 5432 gives "db:5432", with
    // port 0 just "db". Any other dialect needs no server and logs in as ADMIN.
    QStringList args{"--alias", p.database, "--company", "1"};
    if (p.dialect == server::Dialect::PostgreSQL)
        args << "--protocol"
             << "PGSQL"
             << "--server" << (p.port > 0 ? p.host + QLatin1Char(':') + QString::number(p.port) : p.host)
             << "--user" << p.user;
    else
        args << "--user"
             << "ADMIN";
    return args;
}

// A session folder: home, configuration, cache, data, runtime and temporary files of the
// host all land below it.
QProcessEnvironment sessionEnvironment(const QString& root, const QString& password)
{
    // Starts from the caller's environment so the host still finds its libraries and programs. The
    // inserts below replace inherited values, and the offscreen platform lets it run without a
    // display.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("VGNPPLAD_PASSWORD"), password);
    env.insert(QStringLiteral("USERPROFILE"), root);
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                             "XDG_RUNTIME_DIR", "TMPDIR"})
        env.insert(QString::fromLatin1(name), root);
    return env;
}

bool containsSecret(const QByteArray& bytes, const QString& secret)
{
    // QString keeps two bytes per code unit, so "ab" is four bytes here. Searching for both
    // encodings also finds a password written as a raw QString, which a UTF-8 search would miss.
    // The secret must not be empty, since an empty pattern is found in any bytes.
    const QByteArray utf16(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2);
    return bytes.contains(secret.toUtf8()) || bytes.contains(utf16);
}

// Every file below root that holds the secret.
QStringList filesHolding(const QString& root, const QString& secret)
{
    QStringList found;
    // Hidden is needed because configuration and cache files often have names starting with a dot,
    // which the iterator would otherwise pass over.
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && containsSecret(f.readAll(), secret))
            found << f.fileName();
    }
    return found;
}

QString randomSecret(const char* prefix)
{
    // 64 random bits in base 36 make a chance match in a file or dump practically impossible.
    return QString::fromLatin1(prefix) + QString::number(QRandomGenerator::global()->generate64(), 36);
}

} // namespace

class HostSessionTest : public QObject
{
    Q_OBJECT
private slots:
    // Rows added here are global data: each test runs once per backend and reads its own with
    // QFETCH_GLOBAL.
    void initTestCase_data() { testing::addBackendRows(); }
    void startsAndUnloadsAHundredTimes();
    void passwordIsFoundNowhere();
    void cleanupTestCase();
};

void HostSessionTest::startsAndUnloadsAHundredTimes()
{
    QFETCH_GLOBAL(QString, backend);
    testing::TestDatabase db(backend);
    db.seedDemo();
    QTemporaryDir dir;
    QProcess host;
    host.setProcessEnvironment(sessionEnvironment(dir.path(), db.params().password));
    host.start(QStringLiteral(VGN_HOST_PROGRAM),
               loginArguments(db.params()) + QStringList{"--cycles", "100"});
    // Five minutes, as all hundred cycles run in one process; the default wait is 30 seconds.
    QVERIFY(host.waitForFinished(300000));
    QVERIFY2(host.exitStatus() == QProcess::NormalExit && host.exitCode() == 0,
             host.readAllStandardError().constData());
    QCOMPARE(host.readAllStandardOutput().trimmed(), QByteArray("100 starts and unloads"));
    // Reached only when the checks above pass, because a failing one returns from the test.
    gStarts += 100;
}

void HostSessionTest::passwordIsFoundNowhere()
{
    QFETCH_GLOBAL(QString, backend);
    testing::TestDatabase db(backend);
    db.seedDemo();
    const server::ConnectionParams& p = db.params();
    // SQLite has no password of its own: a made-up one must still go nowhere.
    const QString password = p.dialect != server::Dialect::PostgreSQL ? randomSecret("sqlite-")
                             : p.password.isEmpty()                   ? qEnvironmentVariable("PGPASSWORD")
                                                                      : p.password;
    // An empty password would match everything in containsSecret.
    QVERIFY(!password.isEmpty());
    const QString wrong = randomSecret("wrong-");
    // Counted before the first run, while gSearchesClean is raised after the last check; a run
    // that stops in between shows up as the difference.
    ++gSearches;
    QTemporaryDir session;
    const QString shot = session.filePath(QStringLiteral("screen.png"));

    struct Run
    {
        QString password;
        QStringList extra;
        bool refused;
    };
    // All three runs share one session folder, so the search afterwards covers what each left
    // behind. The wrong password is expected to be refused only on PostgreSQL; elsewhere the host
    // starts and ends through --quit-after.
    const QList<Run> runs{
        {password,
         {"--screenshot", shot, "--dump-widgets", session.filePath(QStringLiteral("w.json"))},
         false},
        {password, {"--cycles", "3"}, false},
        {wrong, {"--quit-after", "500"}, p.dialect == server::Dialect::PostgreSQL},
    };
    QByteArray output;
    for (const Run& run : runs) {
        QProcess host;
        host.setProcessEnvironment(sessionEnvironment(session.path(), run.password));
        host.start(QStringLiteral(VGN_HOST_PROGRAM), loginArguments(p) + run.extra);
        // The process must be running before its id is valid and its argument list can be read.
        QVERIFY(host.waitForStarted());
        // The process list shows the arguments: never the password.
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(host.processId()));
        // Opens only where /proc exists, so other platforms skip this check.
        if (cmdline.open(QIODevice::ReadOnly)) {
            const QByteArray args = cmdline.readAll();
            QVERIFY(!containsSecret(args, password) && !containsSecret(args, wrong));
        }
        QVERIFY(host.waitForFinished(120000));
        // Reading empties the buffer, so the text is kept for both the refusal check and the
        // collected output.
        const QByteArray err = host.readAllStandardError();
        QCOMPARE(host.exitCode() != 0, run.refused);
        if (run.refused)
            QVERIFY2(!err.trimmed().isEmpty(), "a refused login says why");
        output += host.readAllStandardOutput() + err;
    }
    // Proves the first run got as far as drawing its screen, so the search is not made over an
    // idle session.
    QVERIFY(QFile::exists(shot));
    for (const QString& secret : {password, wrong}) {
        QVERIFY2(!containsSecret(output, secret), output.constData());
        const QStringList files = filesHolding(session.path(), secret);
        QVERIFY2(files.isEmpty(), qPrintable(files.join(QLatin1Char('\n'))));
    }

    // Nor does the database hold it.
    QByteArray contents;
    if (p.dialect == server::Dialect::PostgreSQL) {
        QProcess dump;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), password);
        dump.setProcessEnvironment(env);
        // With --no-password pg_dump fails instead of waiting at a prompt; the password reaches it
        // through PGPASSWORD.
        dump.start(QStringLiteral("pg_dump"), {"--data-only", "--no-password", "-h", p.host, "-p",
                                               QString::number(p.port), "-U", p.user, p.database});
        if (!dump.waitForStarted())
            VGN_SKIP_MISSING("pg_dump (postgresql-client)");
        QVERIFY(dump.waitForFinished(60000));
        QCOMPARE(dump.exitCode(), 0);
        contents = dump.readAllStandardOutput();
    } else {
        // For SQLite the database parameter is the file's path, and its raw bytes are searched.
        QFile file(p.database);
        QVERIFY(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    // Without this an empty dump would pass the search below.
    QVERIFY(!contents.isEmpty());
    QVERIFY(!containsSecret(contents, password) && !containsSecret(contents, wrong));
    ++gSearchesClean;
}

void HostSessionTest::cleanupTestCase()
{
    // Runs once after all backend rows, so the figures are totals over them.
    testing::reportFigure(QStringLiteral("host starts and unloads: %1, sessions searched for the password: %2, "
                                         "where it was found: %3")
                              .arg(gStarts)
                              .arg(gSearches)
                              .arg(gSearches - gSearchesClean));
}

QTEST_GUILESS_MAIN(HostSessionTest)
#include "host_session_test.moc"
