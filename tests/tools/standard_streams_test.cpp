// What every command of the tool puts on its two streams, run as a separate process: "-" as an
// output writes the data alone to standard output (a layout that reads back as XML, a PDF from
// its header to its end mark, a CSV), "-" as an input reads standard input, and every status
// line goes to standard error, so a pipe never carries a status line inside its data. Only one
// input of a command may be "-".
#include "report/model/Report.h"
#include "report/xml/LayoutReader.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

// The outcome of one run. The streams are kept apart because most checks here are about which of
// the two a text went to.
struct Run
{
    // The tool's exit code, -1 after a crash, and -2 when it did not start or did not finish in
    // time.
    int code = -1;
    QByteArray out;
    QString err;
};

// Runs the tool with `input` as its whole standard input. With no input given, the stream is empty
// and ends at once.
Run tool(const QStringList& args, const QByteArray& input = QByteArray(), const QString& folder = QString())
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(QStringLiteral(VGNPPLAD_PATH), args);
    // Without a running process there is nothing to write to, so a failed start is reported by
    // itself and not as a timeout.
    if (!p.waitForStarted())
        return {-2, {}, QStringLiteral("did not start")};
    p.write(input);
    // Closes the stream only after the bytes queued by write() have been sent. The tool needs that
    // end of input to know the data is complete.
    p.closeWriteChannel();
    // While it waits, QProcess sends the pending input and collects both outputs, so a large
    // result does not block the tool on a full pipe.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return {-2, {}, QStringLiteral("timed out")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, p.readAllStandardOutput(),
            QString::fromUtf8(p.readAllStandardError())};
}

// Writes a fixture file. A failed check leaves only this helper: the test is marked as failed, but
// the caller goes on with its next line.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Gives an empty array when the file cannot be opened, so the result alone does not tell a missing
// file from an empty one.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Empty when `bytes` is one well-formed XML document that reads back as a layout.
QString layoutProblem(const QByteArray& bytes)
{
    // Reads the document to its end just for errors. Text after the closing root tag is an error
    // in XML, so a status line mixed into the data is found here.
    QXmlStreamReader xml(bytes);
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return QStringLiteral("not well-formed XML at line %1: %2").arg(xml.lineNumber()).arg(xml.errorString());
    // A layout the reader cannot take is reported by an exception, whose text becomes the answer.
    try {
        vgn::report::Report r;
        vgn::report::LayoutReader().read(bytes, r);
        // Guards against a reading that raises no error but yields nothing to print.
        if (r.pages().empty())
            return QStringLiteral("a layout without pages");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

// A PDF from its header to its end mark and nothing after it.
bool isWholePdf(const QByteArray& bytes)
{
    // A line end after the mark is allowed, as trimmed() removes it. A status line after the mark
    // makes the check fail.
    return bytes.startsWith("%PDF-") && bytes.trimmed().endsWith("%%EOF");
}

// A layout with one ADO query, which gives "layout migrate" something to convert and makes its
// status say "(1 query)". CommandTimeout is there so that a test can see it disappear. The size
// limit test relies on the text being longer than 100 bytes.
const QByteArray kOldLayout = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.9.14">
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000">
    <TfrxADOQuery Name="Q1" UserName="Q1" CommandTimeout="30" LockType="ltOptimistic" SQL.Text="SELECT 1"/>
  </TfrxDataPage>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9">
    <TfrxReportTitle Name="Title" Height="40" Left="0" Top="0" Width="718">
      <TfrxMemoView Name="Hello" Left="0" Top="0" Width="300" Height="20" Text="hola"/>
    </TfrxReportTitle>
  </TfrxReportPage>
</TfrxReport>
)";

// A layout that prints one line for each row of the data set Pay. The entity &#34; is a double
// quote, so the text reads [Pay."NAME"], and AMOUNT is not printed.
const QByteArray kPayLayout = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.7.4">
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000">
    <TfrxADOQuery Name="ADOQuery1" UserName="Pay" SQL.Text="SELECT NAME, AMOUNT FROM PAY"/>
  </TfrxDataPage>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9">
    <TfrxMasterData Name="MasterData1" Height="20" Left="0" Top="40" Width="718" DataSet="ADOQuery1" DataSetName="Pay">
      <TfrxMemoView Name="M" Left="0" Top="0" Width="200" Height="20" Text="[Pay.&#34;NAME&#34;]"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>
)";

// A header and two rows for the data set Pay. The second name has letters outside ASCII, and the
// tests look only for "Beatriz", so they do not depend on how the output encodes the rest.
const QByteArray kPayRows = "NAME,AMOUNT\nAmparo Quintero,10\nBeatriz Ñáñez,20\n";

} // namespace

// The tests share one folder with a demo database, two layouts and a CSV file, all made in
// initTestCase and only read afterwards.
class StandardStreamsTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // The path of the demo database, whose creation is the first run of the tool. If that fails,
    // Qt Test skips the remaining tests.
    QString db_;

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        db_ = path("demo.db");
        const Run r = tool({"db", "init", db_, "--demo"});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        writeFile(path("old.fr3"), kOldLayout);
        writeFile(path("pay.fr3"), kPayLayout);
        writeFile(path("pay.csv"), kPayRows);
    }

    // Each command's data on standard output, exactly, and its status (if any) on standard error.
    void outputsOnStandardOutput_data()
    {
        // An "@" in an argument stands for the temporary folder and its slash, so "@old.fr3"
        // becomes the full path of that file.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("kind"); // what standard output must hold
        QTest::addColumn<QString>("status"); // the start of standard error; empty: nothing there
        QTest::newRow("layout builtin") << QStringList{"layout", "builtin", "frxRptInicial", "-"} << "layout"
                                        << "layout written to -";
        QTest::newRow("layout resave") << QStringList{"layout", "resave", "@old.fr3", "-"} << "layout"
                                       << "layout written to -";
        QTest::newRow("layout migrate") << QStringList{"layout", "migrate", "@old.fr3", "-"} << "migrated"
                                        << "layout migrated to - (1 query)";
        // Passes no --format although "-" has no suffix to tell one from. The expected result is a
        // PDF.
        QTest::newRow("report render pdf") << QStringList{"report", "render", "@old.fr3", "--out", "-", "--db", "@demo.db"}
                                           << "pdf" << "report written: - (1 page, pdf)";
        QTest::newRow("report render csv")
            << QStringList{"report", "render", "@pay.fr3", "--data", "Pay=@pay.csv", "--out", "-", "--format", "csv"}
            << "pay csv" << "report written: - (1 page, csv)";
        QTest::newRow("report list") << QStringList{"report", "list", "--db", "@demo.db", "--out", "-"} << "pdf"
                                     << "report written: - (1 page, pdf)";
        QTest::newRow("words") << QStringList{"words", "monto", "15", "--db", "@demo.db"} << "words" << "";
        QTest::newRow("db show") << QStringList{"db", "show", "@demo.db"} << "db show" << "";
        // For this row `kind` is also the exact text expected on standard output.
        QTest::newRow("layout check") << QStringList{"layout", "check", "@old.fr3"} << "no problems" << "";
    }
    void outputsOnStandardOutput()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, kind);
        QFETCH(QString, status);
        // Replaces the mark wherever it stands, so "Pay=@pay.csv" works as well as a plain path.
        for (QString& a : args)
            a.replace(QLatin1Char('@'), dir_.path() + QLatin1Char('/'));
        // Runs inside the temporary folder, so a command that took "-" for a file name would not
        // write into the folder the tests were started from.
        const Run r = tool(args, QByteArray(), dir_.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        if (kind == QLatin1String("layout")) {
            QVERIFY2(layoutProblem(r.out).isEmpty(), qPrintable(layoutProblem(r.out) + "\n" + r.out.right(200)));
        } else if (kind == QLatin1String("migrated")) {
            QCOMPARE(layoutProblem(r.out), QString());
            // The ADO query must have become a TBwFrxDataSet of the same name, and its
            // CommandTimeout attribute must be gone.
            QVERIFY(r.out.contains("<TBwFrxDataSet Name=\"Q1\""));
            QVERIFY(!r.out.contains("CommandTimeout"));
        } else if (kind == QLatin1String("pdf")) {
            QVERIFY2(isWholePdf(r.out), r.out.left(20).constData());
        } else if (kind == QLatin1String("pay csv")) {
            QVERIFY2(r.out.contains("Amparo Quintero") && r.out.contains("Beatriz"), r.out.constData());
            // Stray text would not make a CSV invalid, so the absence of the status line is
            // checked directly.
            QVERIFY(!r.out.contains("report written"));
        } else if (kind == QLatin1String("words")) {
            // The amount 15 must come out as one line that begins with "QUINCE".
            QVERIFY2(r.out.startsWith("QUINCE") && r.out.count('\n') == 1, r.out.constData());
        } else if (kind == QLatin1String("db show")) {
            QVERIFY2(r.out.startsWith("Empresa 1: "), r.out.constData());
        } else {
            // Reached for "no problems", where the output must be exactly that text and one line
            // end.
            QCOMPARE(r.out, (kind + QLatin1Char('\n')).toUtf8());
        }
        if (status.isEmpty()) {
            QVERIFY2(r.err.isEmpty(), qPrintable(r.err));
        } else {
            // Only the start is compared, but the count of line ends makes sure that nothing
            // follows on a second line.
            QVERIFY2(r.err.startsWith(status), qPrintable(r.err));
            QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        }
    }

    // A status line names the file written and stays off standard output when the data goes to a file.
    void statusOfAFileGoesToStandardError_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("status");
        QTest::newRow("layout builtin") << QStringList{"layout", "builtin", "frxRptInicial", "@out.fr3"}
                                        << "layout written to @out.fr3";
        QTest::newRow("layout migrate") << QStringList{"layout", "migrate", "@old.fr3", "@out.fr3"}
                                        << "layout migrated to @out.fr3 (1 query)";
        QTest::newRow("report list") << QStringList{"report", "list", "--db", "@demo.db", "--out", "@out.pdf"}
                                     << "report written: @out.pdf (1 page, pdf)";
        QTest::newRow("db init") << QStringList{"db", "init", "@new.db"} << "database ready: sqlite:@new.db";
    }
    void statusOfAFileGoesToStandardError()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, status);
        // Goes into both the arguments and the expected status, since the status repeats the path
        // as it was given.
        const QString at = dir_.path() + QLatin1Char('/');
        for (QString& a : args)
            a.replace(QLatin1Char('@'), at);
        const Run r = tool(args);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.isEmpty(), r.out.constData());
        // Compares the whole of standard error, so an extra warning would fail the test as surely
        // as a wrong path.
        QCOMPARE(r.err, status.replace(QLatin1Char('@'), at) + QLatin1Char('\n'));
    }

    // "-" as an input reads standard input: a layout for each command that reads one, a CSV file.
    void inputsFromStandardInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("kind");
        // The first "-" is the input and the second the output, so the command works as a filter
        // in a pipe.
        QTest::newRow("layout resave") << QStringList{"layout", "resave", "-", "-"} << kOldLayout << "layout";
        QTest::newRow("layout migrate") << QStringList{"layout", "migrate", "-", "-"} << kOldLayout << "migrated";
        QTest::newRow("layout check") << QStringList{"layout", "check", "-"} << kOldLayout << "no problems";
        QTest::newRow("report render")
            << QStringList{"report", "render", "-", "--out", "-", "--format", "pdf", "--db", "@demo.db"} << kOldLayout
            << "pdf";
        // The layout comes from a file here, and only the rows for Pay arrive on standard input.
        QTest::newRow("report render --data")
            << QStringList{"report", "render", "@pay.fr3", "--data", "Pay=-", "--out", "-", "--format", "csv"} << kPayRows
            << "pay csv";
    }
    void inputsFromStandardInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, kind);
        for (QString& a : args)
            a.replace(QLatin1Char('@'), dir_.path() + QLatin1Char('/'));
        // A file named "-" in the working folder is not what "-" reads.
        writeFile(path("-"), "not this file");
        // The working folder must be the one that holds the file named "-", or the decoy would
        // prove nothing.
        const Run r = tool(args, input, dir_.path());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        if (kind == QLatin1String("layout"))
            QCOMPARE(layoutProblem(r.out), QString());
        else if (kind == QLatin1String("migrated"))
            QVERIFY(layoutProblem(r.out).isEmpty() && r.out.contains("<TBwFrxDataSet Name=\"Q1\""));
        else if (kind == QLatin1String("pdf"))
            QVERIFY2(isWholePdf(r.out), r.out.left(20).constData());
        else if (kind == QLatin1String("pay csv"))
            QVERIFY2(r.out.contains("Amparo Quintero") && r.out.contains("Beatriz"), r.out.constData());
        else
            QCOMPARE(r.out, (kind + QLatin1Char('\n')).toUtf8());
        // Most rows also use "-" as their output, so this shows that the file was not written to
        // either.
        QCOMPARE(readFile(path("-")), QByteArray("not this file"));
    }

    // Standard input is read once: a second input that is "-" as well is an error naming it, and
    // nothing is written.
    void onlyOneInputMayBeStandardInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        // The layout claims standard input first, so the error has to name the data set, which is
        // the second to ask for it.
        QTest::newRow("layout and data") << QStringList{"report", "render", "-", "--data", "Pay=-", "--out", "@o.pdf"}
                                         << kPayLayout << "--data Pay: ";
        // Here the two claims come from --data options for the same data set, and the layout is an
        // ordinary file.
        QTest::newRow("two data files")
            << QStringList{"report", "render", "@pay.fr3", "--data", "Pay=-", "--data", "Pay=-", "--out", "@o.pdf"}
            << kPayRows << "--data Pay: ";
        QTest::newRow("layout check and data") << QStringList{"layout", "check", "-", "--data", "Pay=-"} << kPayLayout
                                               << "--data Pay: ";
    }
    void onlyOneInputMayBeStandardInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        for (QString& a : args)
            a.replace(QLatin1Char('@'), dir_.path() + QLatin1Char('/'));
        // Real input is supplied, so the first "-" has valid data to read and the error can only
        // come from the second.
        const Run r = tool(args, input);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(message) && r.err.contains(QLatin1String("only one input may be - (standard input)")),
                 qPrintable(r.err));
        // One line in all: the error appears once, with no status line beside it.
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!QFile::exists(path("o.pdf")));
    }

    // Standard input is bound by the same size limit as a file.
    void standardInputPastTheLimitIsRefused()
    {
        // Uses its own QProcess because tool() has no way to pass an environment.
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VGN_MAX_INPUT_BYTES"), QStringLiteral("100"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VGNPPLAD_PATH), {"layout", "resave", "-", path("limit.fr3")});
        QVERIFY(p.waitForStarted());
        // Sends far more than the 100 bytes allowed. The size of a pipe is not known beforehand,
        // so the limit has to be applied to the bytes as they are read.
        p.write(kOldLayout);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        // The message must name both the input at fault and the setting that can raise the limit.
        QVERIFY2(err.contains(QLatin1String("standard input")) && err.contains(QLatin1String("VGN_MAX_INPUT_BYTES")),
                 qPrintable(err));
        // Input that was cut off by the limit must not end up as a partial output file.
        QVERIFY(!QFile::exists(path("limit.fr3")));
    }
};

// Runs without a display, on a QCoreApplication.
QTEST_GUILESS_MAIN(StandardStreamsTest)
#include "standard_streams_test.moc"
