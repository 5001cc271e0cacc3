// Bad input at every command of the tool, run as a separate process, one table per entry
// point: broken, binary, truncated, huge, deeply nested and compressed layouts (a gzip
// bomb among them), amounts that are no amounts, launch texts past their limit, outputs
// that cannot be written, databases that are none or cannot be written or reached, layouts
// that would run without end (a loop in every event, a band repeated ten million times, long
// strings held by the script). Each gives exit code 1 and one line on standard error that says
// what is wrong (for a run stopped at a limit, the limit's setting), writes no output file and
// changes no database. A large CSV file is read within a bound of memory.
#include "Figures.h"
#include "SkipMissing.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <sys/resource.h>

namespace {

// What one run of the tool left behind. An exit code of its own is 0 or more; -1 stands for a
// crash and -2 for a run given up after 30 seconds, so neither can pass for the exit code 1 that
// the rows expect.
struct Run
{
    int code = -1;
    QString err;
};

Run tool(const QStringList& args, const QString& folder, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(VGNPPLAD_PATH), args);
    // Closing standard input gives a command that reads from it an end of file instead of a wait
    // until the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {-2, QStringLiteral("timed out")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

// A file that cannot be opened gives an empty array. A file that vanishes between two digests
// therefore shows as a change, while one that was absent both times compares equal.
QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

// The digest of every file in `folder` small enough to read for each case.
QMap<QString, QByteArray> contents(const QString& folder)
{
    QMap<QString, QByteArray> digests;
    // The limit of 16 MiB leaves out the 300 MiB huge.fr3, which would otherwise be read twice for
    // each row. Files left out here are still covered by name through the folder listings in
    // runRow().
    for (const QFileInfo& file : QDir(folder).entryInfoList(QDir::Files))
        if (file.size() < 16 * 1024 * 1024)
            digests.insert(file.fileName(), digest(file.filePath()));
    return digests;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// gzip's own stream of `bytes` (the tool must refuse or bound it, whatever it holds).
QByteArray gzip(const QByteArray& bytes)
{
    QProcess p;
    p.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
    if (!p.waitForStarted())
        return {};
    p.write(bytes);
    // gzip ends when its input does, so the channel must be closed before the wait.
    // waitForFinished() also feeds the queued input and collects the output meanwhile, so 64 MiB
    // can pass without either pipe blocking the other.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// The smallest layout the tests treat as good, and the raw material of the broken ones.
// initTestCase() looks for "<TfrxReportTitle" in it to cut the malformed file, so that tag has to
// stay.
const char* kLayout = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.7.4" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;end.">
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxReportTitle Name="Title" Height="40" Left="0" Top="0" Width="718">
      <TfrxMemoView Name="Hello" Left="0" Top="0" Width="300" Height="20" Text="hola"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>)";

// The stderr line is one line that names the trouble, not a bare system phrase.
QString unclearBecause(const QString& err)
{
    // Returns an empty string for a clear message and otherwise the reason it is unclear. The trim
    // comes first, so the line break that ends "vgnpplad: ..." does not count as a second line.
    const QString line = err.trimmed();
    if (line.isEmpty())
        return QStringLiteral("nothing said");
    if (line.contains(QLatin1Char('\n')))
        return QStringLiteral("more than one line");
    if (!line.startsWith(QLatin1String("vgnpplad: ")) && !line.startsWith(QLatin1String("vgnpplad-design: ")))
        return QStringLiteral("not the tool's own line");
    // These fragments show that a C++ exception's raw text or a system's catch-all phrase reached
    // the user. The match is case-sensitive and looks anywhere in the line, so a file name holding
    // one of them would fail the row as well.
    for (const char* vague : {"Unknown error", "std::", "basic_string", "what()", "terminate"})
        if (line.contains(QLatin1String(vague)))
            return QStringLiteral("says only '%1'").arg(QLatin1String(vague));
    return {};
}

// Totals over all rows of all tables, raised by runRow() and reported by cleanupTestCase(). They
// are globals beside the test class and are never reset between slots.
int gTried = 0;
int gUnclearOrPartial = 0;

} // namespace

// initTestCase() fills one temporary folder with good and broken inputs, and the rows of every
// table run there. Each _data slot lists command lines, written with the placeholders OUT/, RO, PG
// and BOUNDS/, and its partner hands the row to runRow(), which resolves them, runs the tool and
// compares the folder before and after. The folder is shared, so a command that altered an input
// would spoil later rows; that is why each row checks all of it. largeCsvStaysCompact() stands
// apart and expects success.
class BadInputTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        const QString d = dir_.path();
        env_ = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the design command start on a machine without a display. The
        // mail setting is removed so that the caller's environment cannot influence a run.
        env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env_.remove(QStringLiteral("VGN_SMTP_URL"));
        // The tool itself makes the two sound databases. If that fails, the QVERIFY2 stops the
        // program here, because the refusals tested later would mean nothing without a working
        // tool.
        const Run init = tool({"db", "init", d + "/demo.db", "--demo"}, d, env_);
        QVERIFY2(init.code == 0, qPrintable(init.err));
        QVERIFY(writeFile(d + "/good.fr3", kLayout));
        const Run schema = tool({"db", "init", d + "/schema-only.db"}, d, env_);
        QVERIFY2(schema.code == 0, qPrintable(schema.err));

        const QByteArray layout(kLayout);
        // Cut just before the title band and continued with an attribute that has no value, so the
        // XML is sound up to that point and then breaks.
        QVERIFY(writeFile(d + "/malformed.fr3", layout.left(layout.indexOf("<TfrxReportTitle")) + "<TfrxReportTitle Name=\"T\" Height=>"));
        QVERIFY(writeFile(d + "/truncated.fr3", layout.left(layout.size() / 2)));
        QByteArray binary;
        // A fixed formula, so each run tests the same bytes: 13, 252, 235 and so on. As 7919 is
        // odd, every 256 steps yield each byte value once, and the 4096 bytes hold zeros as well
        // as sequences that are not valid UTF-8.
        for (int i = 0; i < 4096; ++i)
            binary += char((i * 7919 + 13) & 0xff);
        QVERIFY(writeFile(d + "/binary.fr3", binary));
        QVERIFY(writeFile(d + "/empty.fr3", {}));
        QByteArray deep = "<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage Name=\"P\">";
        // 20000 elements, each inside the one before and none closed. A reader that recursed once
        // per level without a bound could run out of stack here.
        for (int i = 0; i < 20000; ++i)
            deep += "<TfrxMasterData Name=\"M" + QByteArray::number(i) + "\">";
        QVERIFY(writeFile(d + "/deep.fr3", deep));
        // Past the input limit without filling the disk: a sparse file.
        {
            QFile huge(d + "/huge.fr3");
            QVERIFY(huge.open(QIODevice::WriteOnly));
            // The file starts with the good layout, and resize() extends it to 300 MiB with zeros
            // that take no disk space.
            QVERIFY(huge.write(kLayout) > 0);
            QVERIFY(huge.resize(300LL * 1024 * 1024));
        }
        const QByteArray packed = gzip(layout);
        QVERIFY(!packed.isEmpty());
        QVERIFY(writeFile(d + "/gzip.fr3", packed));
        const QByteArray bomb = gzip(QByteArray(64 * 1024 * 1024, '<'));
        // Guards the test's own premise: 64 MiB packed into less than 1 MiB is a ratio above 64 to
        // 1, so the file passes a check of its size on disk and is large only once unpacked.
        QVERIFY(bomb.size() < 1024 * 1024);
        QVERIFY(writeFile(d + "/bomb.fr3", bomb));

        // Begins almost like a real SQLite file, whose header has a zero byte after "SQLite format
        // 3" where this one has a space. A check of the first words alone would take it for a
        // database.
        QVERIFY(writeFile(d + "/not-a-database.db", "SQLite format 3 this is not\n" + binary));
        QVERIFY(writeFile(d + "/text.db", "nombre,apellido\nANA,RUIZ\n"));
        QVERIFY(writeFile(d + "/binary.csv", binary));
        QVERIFY(QDir().mkpath(d + "/folder.db"));
        QVERIFY(QDir().mkpath(d + "/folder.fr3"));

        // Read-only media for the unwritable outputs and the read-only database (root only).
        readOnly_ = d + "/ro";
        QVERIFY(QDir().mkpath(readOnly_));
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=4m", "vgn-ro", readOnly_}) == 0) {
            mounted_ = true;
            // The copy has to be made while the mount is still writable. The remount that follows
            // turns it into a database that can be read and not changed.
            QVERIFY(QFile::copy(d + "/demo.db", readOnly_ + "/demo.db"));
            mounted_ = QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", readOnly_}) == 0;
        }

        const QByteArray pg = qgetenv("VGN_TEST_PG_URL");
        if (!pg.isEmpty()) {
            QUrl url(QString::fromUtf8(pg));
            pgUrl_ = url.toString();
        }
    }

    void cleanupTestCase()
    {
        // Must come before `dir_` is destroyed: the mount point lies inside that folder, which
        // cannot be removed while something is mounted there.
        if (mounted_)
            QProcess::execute(QStringLiteral("umount"), {readOnly_});
        vgn::testing::reportFigure(QStringLiteral("bad inputs tried: %1, unclear or partial: %2").arg(gTried).arg(gUnclearOrPartial));
    }

    void layouts_data()
    {
        QTest::addColumn<QStringList>("args");
        const QStringList bad = {"malformed", "truncated", "binary", "empty", "deep", "huge", "gzip", "bomb",
                                 "missing", "folder"};
        // Ten inputs by two commands give 20 rows. Nothing creates missing.fr3, and folder.fr3 is
        // a directory, so those two test the opening of the file and not its content.
        for (const QString& b : bad) {
            const QString in = b + QStringLiteral(".fr3");
            QTest::newRow(qPrintable("check " + b)) << QStringList{"layout", "check", in};
            QTest::newRow(qPrintable("render " + b)) << QStringList{"report", "render", in, "--out", "OUT/o.pdf"};
        }
        // The other readers share the layout reader; one broken and one compressed layout each.
        for (const QString& b : {QStringLiteral("truncated"), QStringLiteral("bomb")}) {
            const QString in = b + QStringLiteral(".fr3");
            QTest::newRow(qPrintable("resave " + b)) << QStringList{"layout", "resave", in, "OUT/o.fr3"};
            QTest::newRow(qPrintable("migrate " + b)) << QStringList{"layout", "migrate", in, "OUT/o.fr3"};
            QTest::newRow(qPrintable("render xlsx " + b)) << QStringList{"report", "render", in, "--out", "OUT/o.xlsx"};
        }
        // The designer refuses what it cannot read before it opens a window.
        for (const QString& b : {QStringLiteral("truncated"), QStringLiteral("binary"), QStringLiteral("bomb")})
            QTest::newRow(qPrintable("design " + b)) << QStringList{"design", b + QStringLiteral(".fr3")};
        QTest::newRow("design over no database")
            << QStringList{"design", "good.fr3", "--db", "not-a-database.db", "--company", "1"};
        // The layout is good in these rows, so the refusal has to come from the data argument: its
        // content, its absence, the missing "D=" name or its size.
        QTest::newRow("check with binary data") << QStringList{"layout", "check", "good.fr3", "--data", "D=binary.csv"};
        QTest::newRow("check with missing data") << QStringList{"layout", "check", "good.fr3", "--data", "D=none.csv"};
        QTest::newRow("check with data of no name") << QStringList{"layout", "check", "good.fr3", "--data", "binary.csv"};
        QTest::newRow("render with huge data") << QStringList{"report", "render", "good.fr3", "--out", "OUT/o.csv",
                                                              "--data", "D=huge.fr3"};
    }
    // The QFETCH stands in runRow(), which works because it looks up the current row by column
    // name. Each table that ends in runRow() therefore needs an "args" column of type QStringList.
    void layouts() { runRow(); }

    void amounts_data()
    {
        QTest::addColumn<QStringList>("args");
        // Covers values that are not finite, 1e400, which is beyond the range of a double, 1e30,
        // which is within it and still no amount, both styles of thousands separator, trailing
        // letters and the empty text.
        for (const char* amount : {"nan", "inf", "-inf", "1e400", "1e30", "1.234,56", "1,234.56", "12abc", "",
                                   "99999999999999999999999999999999999999"})
            QTest::newRow(qPrintable(QStringLiteral("monto '%1'").arg(amount)))
                << QStringList{"words", "monto", amount, "--db", "demo.db"};
        // 1e308 still fits a double, so a test for infinity alone would let it through. C's strtod
        // would read 0x10 as 16; here it has to be refused.
        for (const char* value : {"NaN", "-inf", "1e308", "1,5", "0x10"})
            QTest::newRow(qPrintable(QStringLiteral("numero '%1'").arg(value)))
                << QStringList{"words", "numero", value, "--db", "demo.db"};
        // The number is fine in this row and the next, so the refusal must come from the option's
        // value.
        QTest::newRow("monto company text") << QStringList{"words", "monto", "10", "--company", "uno", "--db", "demo.db"};
        QTest::newRow("numero separator word") << QStringList{"words", "numero", "10", "--decimal-separator", "coma",
                                                              "--db", "demo.db"};
        QTest::newRow("deletrear without separator") << QStringList{"words", "deletrear", "ABC"};
    }
    void amounts() { runRow(); }

    void launchTexts_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("32768 characters") << QStringList{"params", QString(32768, QLatin1Char('a'))};
        // 100003 characters in one argument. Linux refuses to start a process with a single
        // argument of 128 KiB or more, so a much longer text would fail before the tool could see
        // it.
        QTest::newRow("100000 characters with quotes")
            << QStringList{"params", QStringLiteral("P=\"") + QString(100000, QLatin1Char('"'))};
        QTest::newRow("none") << QStringList{"params"};
        QTest::newRow("two") << QStringList{"params", "a", "b"};
    }
    void launchTexts() { runRow(); }

    void outputs_data()
    {
        QTest::addColumn<QStringList>("args");
        // A missing folder, a folder, a file on read-only media, read-only media itself.
        for (const char* out : {"missing-folder/o.", "folder.db", "RO/o.", "RO"}) {
            const QString name = QString::fromLatin1(out);
            // Completes a name that ends in a dot and leaves others alone: "missing-folder/o."
            // becomes "missing-folder/o.pdf", while "folder.db" and "RO" stay as they are and name
            // folders.
            const auto with = [&](const char* suffix) { return name.endsWith('.') ? name + suffix : name; };
            QTest::newRow(qPrintable(QStringLiteral("render to %1").arg(out)))
                << QStringList{"report", "render", "good.fr3", "--out", with("pdf")};
            QTest::newRow(qPrintable(QStringLiteral("list to %1").arg(out)))
                << QStringList{"report", "list", "--out", with("csv"), "--db", "demo.db"};
            QTest::newRow(qPrintable(QStringLiteral("builtin to %1").arg(out)))
                << QStringList{"layout", "builtin", "frxRptInicial", with("fr3")};
        }
        QTest::newRow("render to folder") << QStringList{"report", "render", "good.fr3", "--out", "folder.fr3"};
        // Outputs that are the command's own inputs.
        QTest::newRow("render over its layout") << QStringList{"report", "render", "good.fr3", "--out", "good.fr3", "--format", "pdf"};
        // The format is given outright, so the ending .db does not have to tell the tool what to
        // write and the row stays about the clash between input and output.
        QTest::newRow("render over the database")
            << QStringList{"report", "render", "good.fr3", "--db", "demo.db", "--out", "demo.db", "--format", "pdf"};
        // "./demo.db" is another spelling of the input's path, which a plain comparison of the two
        // texts would miss.
        QTest::newRow("list over the database") << QStringList{"report", "list", "--db", "demo.db", "--out", "./demo.db", "--format", "csv"};
        QTest::newRow("resave over itself") << QStringList{"layout", "resave", "good.fr3", "good.fr3"};
        QTest::newRow("render to empty name") << QStringList{"report", "render", "good.fr3", "--out", ""};
        QTest::newRow("render to unknown format") << QStringList{"report", "render", "good.fr3", "--out", "OUT/o.pdf",
                                                                 "--format", "odt"};
    }
    void outputs() { runRow(); }

    void databases_data()
    {
        QTest::addColumn<QStringList>("args");
        const QStringList bad = {"not-a-database.db", "text.db", "folder.db", "missing.db", "binary.fr3"};
        // Five names by four reading commands. missing.db does not exist, and SQLite by default
        // creates a file it is asked to open, so runRow()'s listing of the folder shows whether
        // reading left an empty database behind.
        for (const QString& db : bad) {
            QTest::newRow(qPrintable("show " + db)) << QStringList{"db", "show", db};
            QTest::newRow(qPrintable("words " + db)) << QStringList{"words", "monto", "10", "--db", db};
            QTest::newRow(qPrintable("qbe-sql " + db))
                << QStringList{"qbe-sql", "--db", db, "--company", "1", "--template", "2"};
            QTest::newRow(qPrintable("list " + db)) << QStringList{"report", "list", "--out", "OUT/o.pdf", "--db", db};
        }
        // missing.db is not in this list, because creating a new database is what init is for. The
        // RO rows cover both a database that cannot be changed and one that cannot be created.
        for (const QString& db : {QStringLiteral("not-a-database.db"), QStringLiteral("text.db"),
                                  QStringLiteral("folder.db"), QStringLiteral("RO/demo.db"), QStringLiteral("RO/new.db")})
            QTest::newRow(qPrintable("init " + db)) << QStringList{"db", "init", db, "--demo"};
        QTest::newRow("qbe-sql company text") << QStringList{"qbe-sql", "--db", "demo.db", "--company", "x", "--template", "2"};
        QTest::newRow("qbe-sql template text") << QStringList{"qbe-sql", "--db", "demo.db", "--company", "1", "--template", "dos"};
        // One wrong code between two good ones: the list has to be refused as a whole, not read up
        // to the error or with the bad entry dropped.
        QTest::newRow("qbe-sql codes text") << QStringList{"qbe-sql", "--db", "demo.db", "--company", "1", "--opci", "1,x,3"};
        // 999 is a well-formed number, so this refusal can come only from looking the template up.
        QTest::newRow("qbe-sql no template") << QStringList{"qbe-sql", "--db", "demo.db", "--company", "1", "--template", "999"};
        QTest::newRow("show a database without companies") << QStringList{"db", "show", "schema-only.db"};
        QTest::newRow("PostgreSQL port closed") << QStringList{"db", "show", "postgresql://vgn@127.0.0.1:1/vgn"};
        // The highest TCP port is 65535, so this address is wrong in itself, whereas the row
        // before it names a possible port that refuses the connection.
        QTest::newRow("PostgreSQL port out of range") << QStringList{"db", "show", "postgresql://vgn@127.0.0.1:99999/vgn"};
        QTest::newRow("PostgreSQL wrong password") << QStringList{"db", "show", "PG"};
        QTest::newRow("PostgreSQL wrong password, init") << QStringList{"db", "init", "PG"};
    }
    void databases() { runRow(); }

    // Hostile layouts run with their limits set low; the check is the error, not the time.
    void runBounds_data()
    {
        // "settings" holds NAME=VALUE pairs for the tool's environment, and "limit" the name its
        // message must give. A new row needs both, or the run could stop at another limit
        // unnoticed.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("settings");
        QTest::addColumn<QString>("limit");
        const QString loop = QStringLiteral("BOUNDS/loop_in_every_event.fr3");
        const QString count = QStringLiteral("BOUNDS/band_repeated_by_count.fr3");
        const QString strings = QStringLiteral("BOUNDS/strings_held.fr3");
        // Each event stays far below the limit; the run's events together do not.
        QTest::newRow("a loop in every event") << QStringList{"report", "render", loop, "--out", "OUT/o.pdf"}
                                               << QStringList{"VGN_SCRIPT_MAX_STEPS=5000"} << "VGN_SCRIPT_MAX_STEPS";
        QTest::newRow("a band repeated by count, to PDF")
            << QStringList{"report", "render", count, "--out", "OUT/o.pdf"} << QStringList{"VGN_MAX_REPORT_ROWS=1000"}
            << "VGN_MAX_REPORT_ROWS";
        QTest::newRow("a band repeated by count, to XLSX")
            << QStringList{"report", "render", count, "--out", "OUT/o.xlsx"} << QStringList{"VGN_MAX_REPORT_ROWS=1000"}
            << "VGN_MAX_REPORT_ROWS";
        // Rows count whether they print or not, and when a band's groups read them ahead.
        QTest::newRow("a band repeated by count, every row filtered out")
            << QStringList{"report", "render", "BOUNDS/rows_filtered_out.fr3", "--out", "OUT/o.pdf"}
            << QStringList{"VGN_MAX_REPORT_ROWS=1000"} << "VGN_MAX_REPORT_ROWS";
        QTest::newRow("a band repeated by count, in a group")
            << QStringList{"report", "render", "BOUNDS/groups_read_ahead.fr3", "--out", "OUT/o.pdf"}
            << QStringList{"VGN_MAX_REPORT_ROWS=1000"} << "VGN_MAX_REPORT_ROWS";
        // Pages already handed to the PDF writer leave no file behind.
        QTest::newRow("pages of a band repeated by count, to PDF")
            << QStringList{"report", "render", count, "--out", "OUT/o.pdf"} << QStringList{"VGN_MAX_PAGES=3"} << "VGN_MAX_PAGES";
        QTest::newRow("pages of a band repeated by count, to CSV")
            << QStringList{"report", "render", count, "--out", "OUT/o.csv"} << QStringList{"VGN_MAX_PAGES=3"} << "VGN_MAX_PAGES";
        // Sixty strings, each far below the length a string may have.
        QTest::newRow("long strings held by the script")
            << QStringList{"report", "render", strings, "--out", "OUT/o.pdf"} << QStringList{"VGN_SCRIPT_MAX_BYTES=2000000"}
            << "VGN_SCRIPT_MAX_BYTES";
    }
    void runBounds()
    {
        QFETCH(QStringList, settings);
        QFETCH(QString, limit);
        QString err;
        runRow(settings, &err);
        // A failed QVERIFY2 inside runRow() returns from runRow() alone, so the failure has to be
        // asked for here. Without this the check below would run on and add a second, misleading
        // failure.
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(err.contains(QStringLiteral("the limit ") + limit), qPrintable(err));
    }

    // The rows of a CSV file are held in about the file's size: an 18 MB file is read with the
    // program's heap held to three times the file and what the program takes without it.
    void largeCsvStaysCompact()
    {
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer reserves its shadow memory at start, which no such heap limit holds.
        QSKIP("a heap limit does not hold under the address sanitizer");
#endif
        const QString d = dir_.path();
        const QString csv = d + QStringLiteral("/large.csv");
        {
            QFile f(csv);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("ID,NOMBRE,SALARIO,INGRESO,NOTA\n");
            // Row 1 reads 1,EMPLEADO 1,1.50,2024-01-02 and then a quoted field. That field holds
            // doubled quotes, a comma and a line break, so each record spans two lines and a
            // reader cannot simply split at line ends. The days run from 01 to 28.
            for (int i = 1; f.size() < 18 * 1024 * 1024; ++i)
                f.write(QStringLiteral("%1,EMPLEADO %1,%2.50,2024-01-%3,\"dice \"\"hola\"\",\nadios\"\n")
                            .arg(i).arg(i % 9000).arg(1 + i % 28, 2, 10, QLatin1Char('0')).toUtf8());
        }
        // Runs on every way out of the function, including the early return of a failed check.
        const auto removeCsv = qScopeGuard([&] { QFile::remove(csv); });
        // For 18 MiB this comes to 3 x 18 + 40 = 94 MiB. A reader that kept each field as a
        // separate string object could easily exceed that.
        const rlim_t heap = rlim_t(3 * QFileInfo(csv).size() + 40 * 1024 * 1024);
        QProcess p;
        p.setProcessEnvironment(env_);
        p.setWorkingDirectory(d);
        // Runs in the child between fork and exec, so the limit binds the tool and not the test.
        // Nothing there may allocate or take a lock, hence the plain value capture and the bare
        // system call. Linux counts private writable mappings towards RLIMIT_DATA too, so large
        // blocks taken with mmap do not escape it.
        p.setChildProcessModifier([heap] {
            const rlimit limit{heap, heap};
            setrlimit(RLIMIT_DATA, &limit);
        });
        p.start(QStringLiteral(VGNPPLAD_PATH), {"layout", "check", "good.fr3", "--data", "D=large.csv"});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
    }

private:
    // Runs the row's command with `settings` (NAME=VALUE) added to the environment and checks
    // the refusal; `err` receives its standard error.
    void runRow(const QStringList& settings = {}, QString* err = nullptr)
    {
        QFETCH(QStringList, args);
        const QString d = dir_.path();
        QProcessEnvironment env = env_;
        // The name is what stands before the first equals sign and the value all that follows:
        // "VGN_MAX_PAGES=3" sets VGN_MAX_PAGES to 3, and a value with an equals sign of its own
        // stays whole.
        for (const QString& s : settings)
            env.insert(s.section(QLatin1Char('='), 0, 0), s.section(QLatin1Char('='), 1));
        for (QString& a : args) {
            // Replaces the six letters and keeps the slash, so "BOUNDS/strings_held.fr3" becomes
            // the fixture folder followed by "/strings_held.fr3".
            if (a.startsWith(QLatin1String("BOUNDS/")))
                a.replace(0, 6, QStringLiteral(VGN_BOUNDS_FIXTURES));
            if (a == QLatin1String("PG")) {
                if (pgUrl_.isEmpty())
                    VGN_SKIP_MISSING("the PostgreSQL server of scripts/with-postgres.sh (VGN_TEST_PG_URL)");
                a = pgUrl_;
                // libpq takes the password from PGPASSWORD. Pointing PGPASSFILE at a file that
                // does not exist keeps a developer's own password file from supplying one that
                // works.
                env.insert(QStringLiteral("PGPASSWORD"), QStringLiteral("not-the-password"));
                env.insert(QStringLiteral("PGPASSFILE"), d + QStringLiteral("/no-pgpass"));
            }
            // Matches any argument that begins with these two letters, so no table may use such a
            // text for something else. "RO/o.pdf" becomes the mount folder followed by "/o.pdf".
            if (a.startsWith(QLatin1String("RO"))) {
                if (!mounted_)
                    QSKIP("this system does not let the test mount read-only media (it needs root)");
                a.replace(0, 2, readOnly_);
            }
        }
        // Outputs go to a fresh folder; anything found there afterwards is a partial file.
        QTemporaryDir out(d + QStringLiteral("/out-XXXXXX"));
        for (QString& a : args)
            a.replace(QLatin1String("OUT/"), out.path() + QLatin1Char('/'));
        // Taken after the output folder is made and right before the run, so whatever differs
        // afterwards is the tool's doing. The output folder does not show up here, as only plain
        // files are listed.
        const QStringList filesBefore = QDir(d).entryList(QDir::Files);
        const QMap<QString, QByteArray> contentsBefore = contents(d);
        // Digested separately because contents() would pass over demo.db if it ever grew to 16
        // MiB.
        const QByteArray demo = digest(d + "/demo.db");
        const QByteArray readOnlyDemo = mounted_ ? digest(readOnly_ + "/demo.db") : QByteArray();

        const Run r = tool(args, d, env);
        ++gTried;
        // Not even a reader's log files are left beside a database.
        const QStringList filesAfter = QDir(d).entryList(QDir::Files);
        const QStringList& expectedFiles = filesBefore;
        // Hidden entries and folders count too, so a temporary file under a dotted name is found
        // as well as a half-written report.
        const QStringList written = QDir(out.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
        const QString unclear = unclearBecause(r.err);
        // All traces are gathered into one value before the checks below, because the first check
        // that fails returns. Counting after them would leave failed rows out of the figure.
        const bool partial = !written.isEmpty() || filesAfter != expectedFiles || contents(d) != contentsBefore
                             || digest(d + "/demo.db") != demo
                             || (mounted_ && digest(readOnly_ + "/demo.db") != readOnlyDemo);
        if (r.code != 1 || !unclear.isEmpty() || partial)
            ++gUnclearOrPartial;
        // Cut to 200 and 600 characters, since one launch text alone is 100003 characters long.
        const QByteArray what = (args.join(QLatin1Char(' ')).left(200) + QStringLiteral(" -> exit %1: ").arg(r.code)
                                 + r.err.left(600))
                                    .toUtf8();
        // Handed over before the checks, so the caller has the text even when one of them fails.
        if (err)
            *err = r.err;
        QVERIFY2(r.code == 1, what.constData());
        QVERIFY2(unclear.isEmpty(), (what + " (" + unclear.toUtf8() + ")").constData());
        QVERIFY2(written.isEmpty(), (what + " left " + written.join(QLatin1Char(' ')).toUtf8()).constData());
        QCOMPARE(filesAfter, expectedFiles);
        QVERIFY2(contents(d) == contentsBefore, (what + " changed a file").constData());
        QCOMPARE(digest(d + "/demo.db"), demo);
        if (mounted_)
            QCOMPARE(digest(readOnly_ + "/demo.db"), readOnlyDemo);
        // A folder the tool made for its output counts as a partial output as well.
        QVERIFY2(!QFileInfo::exists(d + "/missing-folder"), what.constData());
    }

    QTemporaryDir dir_;
    QProcessEnvironment env_;
    QString readOnly_;
    QString pgUrl_;
    bool mounted_ = false;
};

// The test itself needs no window system; the tool gets its platform from the environment set in
// initTestCase().
QTEST_GUILESS_MAIN(BadInputTest)
#include "bad_input_test.moc"
