// What the tool writes and reads on the file system, run as a separate process: outputs
// that are devices, FIFOs, folders or links to them are refused and left as they were
// ("-" is standard output); inputs are read only from regular files within the size
// limit; the commands that only read open the database read-only and leave its file
// exactly as it was.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The outcome of one run of the tool: its exit code, the raw bytes of standard output and the
// decoded text of standard error.
struct Run
{
    // The exit code when the process ended by itself, -1 when it crashed, and -2 when it did not
    // finish in time or could not be started. A check for `code > 0` therefore accepts a reported
    // error but not a crash or a hang.
    int code = -1;
    QByteArray out;
    QString err;
};

// Runs the tool to its end and collects both streams. With an empty `folder` the process keeps the
// working folder of the test program, so commands whose result depends on that folder must pass
// one.
Run tool(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
         const QString& folder = QString())
{
    QProcess p;
    p.setProcessEnvironment(env);
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(QStringLiteral(VGNPPLAD_PATH), args);
    // The tool sees the end of its standard input at once, so a command that reads it cannot sit
    // waiting for data.
    p.closeWriteChannel();
    // Opening a FIFO with nobody at its other end blocks, so a missing check in the tool would
    // show up as a hang. The 30 second limit turns that into an ordinary test failure.
    if (!p.waitForFinished(30000)) {
        p.kill();
        // Waits for the killed process to be gone before `p` is destroyed.
        p.waitForFinished();
        return {-2, {}, QStringLiteral("timed out")};
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1
    // first.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// The tool with its standard output appended to `file`, as a shell's ">> file".
Run toolAppendingTo(const QStringList& args, const QString& file)
{
    QProcess p;
    // Append keeps what the file already holds. Truncate would empty it before the tool had run,
    // and the caller's digest comparison would then say nothing about the tool. The output goes to
    // the file, so `out` stays empty in the result.
    p.setStandardOutputFile(file, QIODevice::Append);
    p.start(QStringLiteral(VGNPPLAD_PATH), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {-2, {}, QStringLiteral("timed out")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, {}, QString::fromLocal8Bit(p.readAllStandardError())};
}

// The SHA-1 of a file's content, or an empty array when it cannot be opened. A missing file thus
// compares equal before and after a run, so callers that care must also check that it exists. An
// empty file differs from a missing one, since the hash of no bytes is still 20 bytes long.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// One page with one text and no data set, so it renders without a database. It must stay longer
// than 100 bytes, because the size limit row sets the limit to 100 and expects a refusal.
const char* kSmallLayout = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.7.4" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;end.">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="Title" Height="40" Left="0" Top="0" Width="718">
      <TfrxMemoView Name="Hello" Left="0" Top="0" Width="300" Height="20" Text="hola"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>)";

// What stands at a path, so a test can see it was left alone.
QString kindOf(const QString& path)
{
    struct stat st {};
    // Uses lstat and not stat, so a link is reported as a link whatever it points to. That is how
    // a test notices a link that was replaced by a plain file.
    if (lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("none");
    if (S_ISLNK(st.st_mode))
        return QStringLiteral("link");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("folder");
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("device");
    // Whatever is left counts as a file, which takes in sockets and block devices as well as
    // regular files.
    return QStringLiteral("file");
}

// Makes the thing an output or input row names inside `dir`; false when this system
// does not allow it (a device node needs root).
bool make(const QString& kind, const QString& path, const QTemporaryDir& dir)
{
    const QByteArray p = QFile::encodeName(path);
    if (kind == QLatin1String("fifo"))
        return mkfifo(p.constData(), 0600) == 0;
    // Also succeeds when the folder is already there, unlike mkfifo and mknod, which fail on an
    // existing path.
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("device"))
        return mknod(p.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0; // a null device of our own
    // The first 8 characters are "link to ", so "link to fifo" leaves "fifo". That kind is made at
    // `path` plus "-target" by a call to this same function, and the link at `path` is created
    // only if that worked.
    if (kind.startsWith(QLatin1String("link to ")))
        return make(kind.mid(8), path + QStringLiteral("-target"), dir) && QFile::link(path + QStringLiteral("-target"), path);
    return false;
}

} // namespace

// The tests share one temporary folder and the layout in it, and each keeps to file names of its
// own there. Nothing may change the shared layout, since later tests read it as their input.
class SafeFilesTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before the other tests, and before their data functions, so `layout_` is
    // set by the time a row uses it. The file is closed when `f` goes out of scope, before the
    // tool first reads it.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        layout_ = dir_.filePath(QStringLiteral("small.fr3"));
        QFile f(layout_);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(kSmallLayout);
    }

    void outputThatIsNoFileIsRefused_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("kind");
        // Three commands by five kinds give 15 rows, with names such as "render onto link to
        // fifo".
        for (const char* command : {"layout", "migrate", "render"})
            for (const char* kind : {"fifo", "folder", "device", "link to fifo", "link to device"})
                QTest::newRow(qPrintable(QStringLiteral("%1 onto %2").arg(command, kind))) << command << kind;
    }
    void outputThatIsNoFileIsRefused()
    {
        QFETCH(QString, command);
        QFETCH(QString, kind);
        // Each row gets a path of its own, since mkfifo, mknod and link fail on an existing one.
        // For example, "render" and "link to fifo" give "out-render-link-to-fifo".
        const QString out = dir_.filePath(QStringLiteral("out-%1-%2").arg(command, kind).replace(' ', '-'));
        // Skips this row alone. Without root the device rows end here, while the FIFO and folder
        // rows still run.
        if (!make(kind, out, dir_))
            QSKIP("this system does not let the test make that kind of file");
        const QString before = kindOf(out);
        // Each command takes its output path in a different place: "layout builtin" and "layout
        // migrate" as the last argument, "report render" after --out.
        const Run r = command == QLatin1String("layout")    ? tool({"layout", "builtin", "frxRptInicial", out})
                      : command == QLatin1String("migrate") ? tool({"layout", "migrate", layout_, out})
                                                            : tool({"report", "render", layout_, "--out", out, "--format", "pdf"});
        // Above zero means the tool itself reported the error. A crash (-1) or a hang (-2) does
        // not pass as a refusal.
        QVERIFY2(r.code > 0, qPrintable(r.err));
        QVERIFY2(r.err.contains(QLatin1String("not a regular file")), qPrintable(r.err));
        // The message must be a single line: either it has no line break, or its first one is also
        // its last character.
        QVERIFY2(!r.err.contains('\n') || r.err.indexOf('\n') == r.err.size() - 1, qPrintable(r.err));
        // For the link rows this compares "link" with "link", so it fails if the output was put in
        // place of the link.
        QCOMPARE(kindOf(out), before);
    }

    void regularOutputsAndStandardOutput_data()
    {
        QTest::addColumn<QStringList>("args");
        // What standard output must begin with. An empty value marks the rows that write to a file
        // instead, and the test chooses its checks by it.
        QTest::addColumn<QByteArray>("starts");
        QTest::newRow("layout to -") << QStringList{"layout", "builtin", "frxRptInicial", "-"} << QByteArray("<?xml");
        QTest::newRow("render to -") << QStringList{"report", "render", "LAYOUT", "--out", "-", "--format", "pdf"}
                                     << QByteArray("%PDF");
        QTest::newRow("layout over a file through a link")
            << QStringList{"layout", "builtin", "frxRptInicial", "LINK"} << QByteArray();
        QTest::newRow("render over a file") << QStringList{"report", "render", "LAYOUT", "--out", "FILE.pdf"}
                                            << QByteArray();
    }
    void regularOutputsAndStandardOutput()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, starts);
        const QString file = dir_.filePath(QStringLiteral("existing.pdf"));
        const QString link = dir_.filePath(QStringLiteral("existing-link.fr3"));
        // Every row starts from the same state. The link has to go as well, because QFile::link
        // fails when something already stands at that name.
        QFile::remove(file);
        QFile::remove(link);
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("old") == 3);
        // Puts the three bytes on disk before the tool runs. Left in the buffer, they could be
        // written after the tool's own output.
        f.close();
        QVERIFY(QFile::link(file, link));
        // The words in capitals in the rows stand for paths in the temporary folder and are filled
        // in here, before the run.
        args.replaceInStrings(QStringLiteral("LAYOUT"), layout_);
        args.replaceInStrings(QStringLiteral("FILE.pdf"), file);
        args.replaceInStrings(QStringLiteral("LINK"), link);
        const Run r = tool(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        if (!starts.isEmpty()) {
            QVERIFY2(r.out.startsWith(starts), r.out.left(40).constData());
            // With "-" as the output, the file that happens to be in the folder must keep its
            // "old" content.
            QCOMPARE(digest(file), QCryptographicHash::hash("old", QCryptographicHash::Sha1));
        } else {
            // More than the 3 bytes of "old" shows that new content arrived in the file, for the
            // link row through the link.
            QVERIFY(QFileInfo(file).size() > 3);
            QCOMPARE(kindOf(link), QStringLiteral("link")); // written through, still a link
        }
    }

    void inputIsReadOnlyFromRegularFiles_data()
    {
        QTest::addColumn<QString>("input");
        // The value for VGN_MAX_INPUT_BYTES, or empty to leave the environment as it is.
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("message");
        QTest::newRow("fifo") << "fifo" << "" << "not a regular file";
        // This device gives zero bytes without end, so a command that tried to read it all would
        // not finish. The path starts with "/" and is used as it stands.
        QTest::newRow("endless device") << "/dev/zero" << "" << "not a regular file";
        QTest::newRow("folder") << "folder" << "" << "not a regular file";
        QTest::newRow("over the size limit") << "LAYOUT" << "100" << "VGN_MAX_INPUT_BYTES";
        QTest::newRow("missing") << "missing" << "" << "no such file";
    }
    void inputIsReadOnlyFromRegularFiles()
    {
        QFETCH(QString, input);
        QFETCH(QString, limit);
        QFETCH(QString, message);
        QString path = input;
        if (input == QLatin1String("LAYOUT")) {
            path = layout_;
        } else if (!input.startsWith('/')) {
            path = dir_.filePath(QStringLiteral("in-") + input);
            // A "missing" input must not be made, and anything already at the path is used as it
            // is. For a row such as "fifo" the path is "in-fifo" in the temporary folder.
            if (input != QLatin1String("missing") && !QFileInfo::exists(path) && !make(input, path, dir_))
                QSKIP("cannot make the input");
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!limit.isEmpty())
            env.insert(QStringLiteral("VGN_MAX_INPUT_BYTES"), limit);
        // Named after the row, so a file left by one row cannot spoil the check of the next. "over
        // the size limit" gives "resaved-over-the-size-limit.fr3".
        const QString out = dir_.filePath(QStringLiteral("resaved-%1.fr3").arg(QTest::currentDataTag()).replace(' ', '-'));
        // Three commands that read a layout get the same input, so the refusal is checked for
        // each. The render writes to `out` with ".pdf" added, which keeps its result apart from
        // the other two.
        for (const QStringList& args : {QStringList{"layout", "resave", path, out}, QStringList{"layout", "migrate", path, out},
                                         QStringList{"report", "render", path, "--out", out + ".pdf"}}) {
            const Run r = tool(args, env);
            QVERIFY2(r.code > 0, qPrintable(args.join(' ') + ": " + r.err));
            QVERIFY2(r.err.contains(message), qPrintable(r.err));
            // A refused input must not leave an output behind, not even an empty one.
            QVERIFY(!QFileInfo::exists(out) && !QFileInfo::exists(out + ".pdf"));
        }
    }

    void readingCommandsLeaveTheDatabaseAsItWas_data()
    {
        QTest::addColumn<QString>("database");
        QTest::addColumn<bool>("works");
        QTest::newRow("demo database in rollback-journal mode") << "demo" << true;
        QTest::newRow("missing file") << "missing" << false;
        QTest::newRow("empty file") << "empty" << false;
    }
    void readingCommandsLeaveTheDatabaseAsItWas()
    {
        QFETCH(QString, database);
        QFETCH(bool, works);
        const QString path = dir_.filePath(QStringLiteral("db-%1.db").arg(database));
        // The demo database is built once and then switched to rollback-journal mode, as the
        // database of the write-ahead-log mode has its own test below.
        if (database == QLatin1String("demo") && !QFileInfo::exists(path)) {
            QCOMPARE(tool({"db", "init", path, "--demo"}).code, 0);
            {
                // `db` and `q` live in this inner block because removeDatabase needs them gone. Qt
                // warns that the connection is still in use if one of them outlives the call.
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("journal"));
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery q(db);
                // SQLite records in the file whether it uses a write-ahead log, so this choice is
                // still in force when the tool opens the database later.
                QVERIFY(q.exec(QStringLiteral("PRAGMA journal_mode = DELETE")));
                db.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("journal"));
        } else if (database == QLatin1String("empty")) {
            // Opening for writing creates a file of zero bytes. SQLite itself accepts such a file
            // as a new, empty database, so the tool needs a check of its own to refuse it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        // Empty for the missing file, which makes the digest comparison hold trivially there. The
        // check that the path still does not exist covers that row.
        const QByteArray before = digest(path);
        const QList<QStringList> commands = {{"db", "show", path},
                                             {"words", "monto", "1500", "--db", path},
                                             {"qbe-sql", "--db", path, "--company", "1", "--template", "2"}};
        for (const QStringList& args : commands) {
            const Run r = tool(args);
            // Compares two truth values, so a working row needs exit code 0 and a failing row
            // needs anything else.
            QVERIFY2((r.code == 0) == works, qPrintable(args.join(' ') + ": " + r.err));
            // Rules out failures for another cause: a hang, for example, comes with "timed out" as
            // its text and does not match.
            if (!works)
                QVERIFY2(r.err.contains(QLatin1String("no database")) || r.err.contains(QStringLiteral("vacía")),
                         qPrintable(r.err));
            QCOMPARE(digest(path), before);
            QVERIFY(!QFileInfo::exists(path + "-wal"));
            // Opening a missing SQLite database in the usual read-write mode creates it. This
            // fails if a command does so.
            QCOMPARE(QFileInfo::exists(path), database != QLatin1String("missing"));
        }
    }

    // An output that is one of the command's own inputs, by any name, is refused before
    // anything is written; the input stays as it was.
    void outputThatIsAnInputIsRefused_data()
    {
        // The arguments hold names in capitals, such as LAYOUT or DB, which the test replaces with
        // real paths. `input` is the name of the file that must come through unchanged.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("input");
        QTest::newRow("render over its layout") << QStringList{"report", "render", "LAYOUT", "--out", "LAYOUT", "--format", "pdf"}
                                                << "LAYOUT";
        // The same file as LAYOUT spelled in a roundabout way, so comparing the two arguments as
        // text would not find the match.
        QTest::newRow("render over its layout by another name")
            << QStringList{"report", "render", "LAYOUT", "--out", "DIR/./sub/../small.fr3", "--format", "pdf"} << "LAYOUT";
        // The parent is not among the arguments. The command learns of it only from the
        // ParentReport attribute inside the child layout.
        QTest::newRow("render over the parent layout")
            << QStringList{"report", "render", "CHILD", "--out", "PARENT", "--format", "csv"} << "PARENT";
        QTest::newRow("render over a --data file")
            << QStringList{"report", "render", "LAYOUT", "--data", "Rows=CSV", "--out", "CSV", "--format", "csv"} << "CSV";
        QTest::newRow("render over the database") << QStringList{"report", "render", "LAYOUT", "--db", "DB", "--out", "DB", "--format", "pdf"}
                                                  << "DB";
        QTest::newRow("render over a link to the database")
            << QStringList{"report", "render", "LAYOUT", "--db", "DB", "--out", "DBLINK", "--format", "pdf"} << "DB";
        // SQLite keeps committed changes in the "-wal" file until they are copied into the
        // database, so an output written there would destroy data just as one over the database
        // would.
        QTest::newRow("render over the database's log")
            << QStringList{"report", "render", "LAYOUT", "--db", "DB", "--out", "DB-wal", "--format", "pdf"} << "DB";
        // SQLite uses the "-journal" file to roll back an interrupted change, so that name belongs
        // to the database too.
        QTest::newRow("render over the database's journal")
            << QStringList{"report", "render", "LAYOUT", "--db", "DB", "--out", "DB-journal", "--format", "pdf"} << "DB";
        QTest::newRow("list over the database") << QStringList{"report", "list", "--db", "DB", "--out", "DB", "--format", "pdf"}
                                                << "DB";
        QTest::newRow("resave over itself") << QStringList{"layout", "resave", "LAYOUT", "LAYOUT"} << "LAYOUT";
        QTest::newRow("migrate over itself") << QStringList{"layout", "migrate", "LAYOUT", "DIR/small.fr3"} << "LAYOUT";
        // ">> DB": standard output is the database itself.
        QTest::newRow("standard output appended to the database")
            << QStringList{"report", "render", "LAYOUT", "--db", "DB", "--out", "-", "--format", "pdf", ">>", "DB"} << "DB";
    }
    void outputThatIsAnInputIsRefused()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, input);
        const QString db = dir_.filePath(QStringLiteral("inputs.db"));
        if (!QFileInfo::exists(db))
            QCOMPARE(tool({"db", "init", db, "--demo"}).code, 0);
        const QString dbLink = dir_.filePath(QStringLiteral("inputs-link.db"));
        // The result is not checked: from the second row on the link already exists and the call
        // fails, leaving the right link in place.
        QFile::link(db, dbLink);
        // The path "DIR/./sub/../small.fr3" can only be followed if "sub" really exists.
        QVERIFY(QDir().mkpath(dir_.filePath(QStringLiteral("sub"))));
        const QString parent = dir_.filePath(QStringLiteral("parent.fr3"));
        const QString child = dir_.filePath(QStringLiteral("child.fr3"));
        const QString csv = dir_.filePath(QStringLiteral("rows.csv"));
        // These three files are written anew for each row, so a row does not depend on what an
        // earlier one did to them. The child names its parent without a folder, and both lie in
        // the same one.
        for (const auto& [path, text] : {std::pair{parent, QByteArray(kSmallLayout)},
                                          std::pair{child, QByteArray("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                                      "<inherited ParentReport=\"parent.fr3\"/>\n")},
                                          std::pair{csv, QByteArray("NAME\nana\n")}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        }
        const QMap<QString, QString> names = {{"LAYOUT", layout_}, {"CHILD", child},        {"PARENT", parent},
                                              {"CSV", csv},        {"DBLINK", dbLink},      {"DB", db},
                                              {"DIR", dir_.path()}};
        // A name is replaced when it is the whole argument, when "-" or "/" follows it, or when it
        // ends the argument after "=". So "DB-wal" becomes the database path plus "-wal", and
        // "Rows=CSV" gets the CSV path. "DBLINK" is not taken for "DB", since an "L" follows. A
        // replaced argument starts with "/" and matches no further name.
        for (QString& a : args)
            for (auto it = names.begin(); it != names.end(); ++it)
                if (a == it.key() || a.startsWith(it.key() + '-') || a.startsWith(it.key() + '/') || a.endsWith('=' + it.key()))
                    a.replace(a.indexOf(it.key()), it.key().size(), it.value());
        const QString inputPath = names.value(input);
        const QByteArray before = digest(inputPath);
        // Taken after all the fixtures exist, so any difference after the run comes from the
        // command.
        const QStringList filesBefore = QDir(dir_.path()).entryList(QDir::Files);
        QString appendTo;
        // A row that ends in ">>" and a file asks for redirection, which is no argument of the
        // tool. Both are taken off the list here, after the names were replaced, so `appendTo`
        // holds a real path.
        if (args.size() > 2 && args[args.size() - 2] == QLatin1String(">>")) {
            appendTo = args.takeLast();
            args.removeLast();
        }
        const Run r = appendTo.isEmpty() ? tool(args) : toolAppendingTo(args, appendTo);
        QVERIFY2(r.code == 1, qPrintable(args.join(' ') + ": " + r.err));
        QVERIFY2(r.err.contains(QLatin1String("is an input of this command")), qPrintable(r.err));
        QCOMPARE(r.err.count('\n'), 1);
        QCOMPARE(digest(inputPath), before);
        // Shows that no output, log or temporary file was left in the folder.
        QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), filesBefore);
    }

    // A command that only reads a database in write-ahead-log mode leaves no log or
    // shared-memory file beside it; while another program has it open and writes, the
    // command reads the live data and leaves that program's files alone.
    void readingCommandsLeaveNoLogFiles()
    {
        const QString path = dir_.filePath(QStringLiteral("wal.db"));
        QCOMPARE(tool({"db", "init", path, "--demo"}).code, 0);
        // Building the database must leave no log behind. Otherwise the checks in the loop could
        // blame a reading command for a file that was there before.
        QVERIFY(!QFileInfo::exists(path + "-wal") && !QFileInfo::exists(path + "-shm"));
        const QString layoutOut = dir_.filePath(QStringLiteral("wal-render.pdf"));
        const QList<QStringList> commands = {{"db", "show", path},
                                             {"words", "monto", "1500", "--db", path},
                                             {"qbe-sql", "--db", path, "--company", "1", "--template", "2"},
                                             {"layout", "check", layout_, "--db", path, "--company", "1"},
                                             {"report", "render", "frxRptGnPplad", "--db", path, "--out", layoutOut}};
        for (const QStringList& args : commands) {
            const Run r = tool(args);
            QVERIFY2(r.code == 0, qPrintable(args.join(' ') + ": " + r.err));
            QVERIFY2(!QFileInfo::exists(path + "-wal") && !QFileInfo::exists(path + "-shm"), qPrintable(args.join(' ')));
        }

        // Another program writes and keeps the database open, its change still in the log.
        {
            // This connection in the test process plays the other program. The tool runs as a
            // separate process, so the two meet only through the files on disk.
            QSqlDatabase writer = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("writer"));
            writer.setDatabaseName(path);
            QVERIFY(writer.open());
            QSqlQuery q(writer);
            // Stops SQLite from copying the log into the database after a commit, so the update
            // below stays in the "-wal" file alone.
            QVERIFY(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
            QVERIFY(q.exec(QStringLiteral("UPDATE GN_EMPRE SET NOM_EMPR = 'EMPRESA EN VIVO' WHERE COD_EMPR = 1")));
            // Confirms the setup: the database is in write-ahead-log mode and the change is
            // waiting in the log.
            QVERIFY(QFileInfo(path + "-wal").size() > 0);
            const Run r = tool({"db", "show", path});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            // The new name can only come from the log, so a command that read just the main file
            // would show the old one.
            QVERIFY2(r.out.contains("EMPRESA EN VIVO"), r.out.constData());
            // The last connection to close normally removes these files. The writer is still open,
            // so they must survive the end of the tool's run.
            QVERIFY(QFileInfo(path + "-wal").size() > 0 && QFileInfo::exists(path + "-shm"));
            QVERIFY(q.exec(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 1")) && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("EMPRESA EN VIVO"));
            // Ends the open SELECT before the connection is closed.
            q.finish();
            writer.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("writer"));
    }

    // A database on read-only media (a read-only mount, where only root can make one) is
    // read by every command that only reads.
    void readingCommandsWorkOnReadOnlyMedia()
    {
        const QString mountPoint = dir_.filePath(QStringLiteral("media"));
        QVERIFY(QDir().mkpath(mountPoint));
        // Mounting needs root, so an ordinary run skips the test here.
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "none", mountPoint}) != 0)
            QSKIP("this system does not let the test mount a file system");
        // A failed check returns from the test at once. The guard unmounts on that path too, which
        // has to happen before the temporary folder can be removed.
        auto unmount = qScopeGuard([&] { QProcess::execute(QStringLiteral("umount"), {mountPoint}); });
        const QString db = mountPoint + QStringLiteral("/demo.db");
        QCOMPARE(tool({"db", "init", db, "--demo"}).code, 0);
        // The database had to be built while the mount was still writable. From here on no file
        // can be created beside it, so a command that needs to make a log or shared-memory file
        // fails.
        QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", mountPoint}), 0);
        for (const QStringList& args : {QStringList{"db", "show", db}, QStringList{"words", "monto", "15", "--db", db},
                                         QStringList{"qbe-sql", "--db", db, "--company", "1", "--template", "2"}}) {
            const Run r = tool(args);
            QVERIFY2(r.code == 0 && !r.out.isEmpty(), qPrintable(args.join(' ') + ": " + r.err));
        }
    }

    // Run outside the project folder, "words monto" takes its database from the setting,
    // or says where it looked and how to choose one.
    void wordsFindsItsDatabaseOrSaysWhereItLooked()
    {
        const QString db = dir_.filePath(QStringLiteral("words-demo.db"));
        QCOMPARE(tool({"db", "init", db, "--demo"}).code, 0);
        const QString elsewhere = dir_.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Taken out so that a value inherited from the caller's environment plays no part in the
        // result.
        env.remove(QStringLiteral("VGN_DEMO_DB"));
        env.insert(QStringLiteral("VGNPPLAD_DATABASE"), db);
        Run r = tool({"words", "monto", "1500"}, env, elsewhere);
        QVERIFY2(r.code == 0 && !r.out.trimmed().isEmpty(), qPrintable(r.err));
        env.remove(QStringLiteral("VGNPPLAD_DATABASE"));
        // The program also looks beside its own build tree, where scripts/run-demo.sh leaves a
        // demo database: this run is of a link to it in a tree of its own, with none there.
        QTemporaryDir home;
        const QString program = home.filePath(QStringLiteral("project/build/src/tools/main/vgnpplad"));
        QVERIFY(QDir().mkpath(QFileInfo(program).path()));
        // A hard link gives the program a path of its own, whereas a symbolic link could be
        // resolved back to the original build tree. Hard links do not work across file systems,
        // and then the copy is used.
        QVERIFY(::link(VGNPPLAD_PATH, QFile::encodeName(program).constData()) == 0 ||
                QFile::copy(QStringLiteral(VGNPPLAD_PATH), program));
        QProcess p;
        p.setProcessEnvironment(env);
        p.setWorkingDirectory(elsewhere);
        // Started by hand, because tool() runs the program at its usual path.
        p.start(program, {"words", "monto", "1500"});
        QVERIFY(p.waitForFinished(30000));
        const QString err = QString::fromLocal8Bit(p.readAllStandardError());
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 1, qPrintable(err));
        // The message must name the full path it tried under the working folder, not just the
        // relative one.
        QVERIFY2(err.contains(QDir(elsewhere).absoluteFilePath(QStringLiteral("demo/vgnpplad-demo.db"))), qPrintable(err));
        QVERIFY2(err.contains(QLatin1String("--db")) && err.contains(QLatin1String("VGNPPLAD_DATABASE")), qPrintable(err));
    }

private:
    // Deletes the folder and all it holds when the test object is destroyed.
    QTemporaryDir dir_;
    QString layout_;
};

// Runs the tests with a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(SafeFilesTest)
#include "safe_files_test.moc"
