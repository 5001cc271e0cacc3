// The program's report exports run as a separate process on the demo database: every format
// chosen by the output's extension, the e-mail command against a throwaway SMTP server on
// loopback (Debian's python3-aiosmtpd) with the server and password from the environment, and
// its refusals (no server set, a bad address) with nothing sent.
#include "SkipMissing.h"

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// What one run of the program leaves behind: its exit code and both output streams decoded as
// UTF-8.
struct Result
{
    // -1 marks a run that did not end normally, such as a crash. It also satisfies "code != 0", so
    // the refusal tests look for their message on stderr as well.
    int code = -1;
    QString out, err;
};

// Runs the program to its end and blocks meanwhile. The environment is copied before it is
// changed, so a caller can reuse its own for the next run.
Result vgnpplad(const QStringList& args, const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment(),
                const QByteArray& input = QByteArray())
{
    QProcess p;
    QProcessEnvironment e = env;
    // With the offscreen platform Qt needs no display, so the tests also run on a machine without
    // a desktop session.
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(VGNPPLAD_PATH), args);
    p.write(input);
    // Closing stdin gives the child its end of file; a command that reads a layout from "-" would
    // otherwise keep waiting for more.
    p.closeWriteChannel();
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// A file that cannot be opened reads as empty. The callers compare with non-empty text, so a
// missing file fails their check without a separate test for existence.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class ReportExportCliTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;
    // Set once in initTestCase and passed to the commands as --db afterwards. It lies in dir_,
    // which removes its contents when the test object is destroyed.
    QString db_;

private slots:
    // Qt Test calls this before the other slots, and a failure here keeps them from running, as
    // they have no database without it.
    void initTestCase()
    {
        db_ = dir_.filePath(QStringLiteral("demo.db"));
        const Result r = vgnpplad({QStringLiteral("db"), QStringLiteral("init"), db_, QStringLiteral("--demo")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
    }

    // The format is not always the extension itself: list.htm must be reported as "html". The xlsx
    // and docx rows both start with "PK", the ZIP signature, so only the format named in the
    // status line tells these two apart.
    void formatFollowsTheExtension_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("start"); // the file's first bytes
        QTest::newRow("pdf") << "list.pdf" << "pdf" << QByteArray("%PDF-");
        QTest::newRow("xlsx") << "list.xlsx" << "xlsx" << QByteArray("PK");
        QTest::newRow("docx") << "list.docx" << "docx" << QByteArray("PK");
        QTest::newRow("xml spreadsheet") << "list.xml" << "xml" << QByteArray("<?xml");
        QTest::newRow("dot-matrix") << "list.prn" << "prn" << QByteArray("\r\n");
        QTest::newRow("html") << "list.htm" << "html" << QByteArray("<!DOCTYPE html>");
    }
    // No --format is passed, so the output's name alone decides. The first bytes prove the
    // content, the status line the format the program believes it wrote.
    void formatFollowsTheExtension()
    {
        QFETCH(QString, file);
        QFETCH(QString, format);
        QFETCH(QByteArray, start);
        const QString out = dir_.filePath(file);
        const Result r = vgnpplad({QStringLiteral("report"), QStringLiteral("render"), QStringLiteral("frxRptGnPplad"),
                                   QStringLiteral("--db"), db_, QStringLiteral("--out"), out});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(readFile(out).startsWith(start));
        QVERIFY2(r.out.isEmpty(), qPrintable(r.out));
        // The status line alone: no progress bar when not on a terminal.
        QCOMPARE(r.err, QStringLiteral("report written: %1 (1 page, %2)\n").arg(out, format));
    }

    // The permissions the person running the program withdraws reach the PDF of both commands
    // that write one; a name that is no permission stops the command with the name.
    void pdfPermissionsFollowTheEnvironment_data()
    {
        // Only the head of each command line; the test appends --db and --out, which both commands
        // take alike.
        QTest::addColumn<QStringList>("command");
        QTest::newRow("report render") << QStringList{QStringLiteral("report"), QStringLiteral("render"),
                                                      QStringLiteral("frxRptGnPplad")};
        QTest::newRow("report list") << QStringList{QStringLiteral("report"), QStringLiteral("list"),
                                                    QStringLiteral("--company"), QStringLiteral("1")};
    }
    void pdfPermissionsFollowTheEnvironment()
    {
        QFETCH(QStringList, command);
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            VGN_SKIP_MISSING("pdfinfo (poppler-utils)");
        const QString out = dir_.filePath(QStringLiteral("denied.pdf"));
        // Both rows write to the same name, so a PDF left by the first must not pass for the
        // output of the second.
        QFile::remove(out);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("VGN_PDF_DENY"), QStringLiteral("copy,annotate"));
        Result r =
            vgnpplad(command + QStringList{QStringLiteral("--db"), db_, QStringLiteral("--out"), out}, env);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {out});
        QVERIFY(info.waitForFinished(60000));
        const QString shown = QString::fromUtf8(info.readAllStandardOutput());
        // Two denied names turn exactly two flags: "copy" gives copy:no and "annotate" gives
        // addNotes:no. Print and change must stay at yes, which shows that nothing else was
        // withdrawn.
        QVERIFY2(shown.contains(QLatin1String("(print:yes copy:no change:yes addNotes:no")),
                 qPrintable(shown));

        // The PDF of the successful run has to go, or the check at the end would find it and not
        // tell whether the refused run wrote one.
        QFile::remove(out);
        // "copy" is valid and "scan" is not: one unknown name in the list is enough to stop the
        // export before any file appears.
        env.insert(QStringLiteral("VGN_PDF_DENY"), QStringLiteral("copy,scan"));
        r = vgnpplad(command + QStringList{QStringLiteral("--db"), db_, QStringLiteral("--out"), out}, env);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QLatin1String("\"scan\"")), qPrintable(r.err));
        QVERIFY(!QFile::exists(out));
    }

    void unknownExtensionAsksForTheFormat()
    {
        const Result r = vgnpplad({QStringLiteral("report"), QStringLiteral("render"), QStringLiteral("frxRptGnPplad"),
                                   QStringLiteral("--db"), db_, QStringLiteral("--out"), dir_.filePath(QStringLiteral("x.tiff"))});
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QLatin1String("does not follow from its extension; give --format")), qPrintable(r.err));
    }

    // Dot-matrix text goes raw to a CUPS queue; one that does not exist is named in the error.
    void printerQueueRefusals()
    {
        const QStringList render = {QStringLiteral("report"), QStringLiteral("render"), QStringLiteral("frxRptGnPplad"),
                                    QStringLiteral("--db"), db_, QStringLiteral("--printer"), QStringLiteral("no-such-queue-vgn")};
        Result r = vgnpplad(render);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QLatin1String("The printer queue no-such-queue-vgn")), qPrintable(r.err));
        // An explicit format other than the dot-matrix text is refused together with --printer,
        // with a message of its own instead of the one about the queue.
        r = vgnpplad(render + QStringList{QStringLiteral("--format"), QStringLiteral("pdf")});
        QVERIFY2(r.code != 0 && r.err.contains(QLatin1String("--printer sends the dot-matrix text")), qPrintable(r.err));
    }

    void mailSendsTheReport()
    {
        QProcess probe;
        // The probe uses the same interpreter path as the sink below, so it answers for the Python
        // that will really run it. A failed import makes Python exit with a non-zero code.
        probe.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
        if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
            VGN_SKIP_MISSING("the Python module aiosmtpd (python3-aiosmtpd)");
        QTemporaryDir mailbox;
        QProcess sink;
        sink.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(VGN_SMTP_SINK), mailbox.path(), QStringLiteral("ana"),
                                                        QStringLiteral("secreta")});
        // The sink's first line of output is its port number, so nothing can be sent until that
        // line has arrived.
        QVERIFY(sink.waitForReadyRead(20000));
        const int port = sink.readLine().trimmed().toInt();
        // A failing QVERIFY returns from the function early, and the guard still stops the sink
        // then. Being declared after the process and the mailbox, it runs before either is
        // destroyed.
        auto stopSink = qScopeGuard([&] {
            sink.closeWriteChannel();
            if (!sink.waitForFinished(10000))
                sink.kill();
        });
        const QStringList mail = {QStringLiteral("report"), QStringLiteral("mail"), QStringLiteral("frxRptGnPplad"),
                                  QStringLiteral("--db"), db_, QStringLiteral("--to"), QStringLiteral("luis@velmor.test"),
                                  QStringLiteral("--subject"), QStringLiteral("Listado de plantillas")};
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The URL carries the user but no password; that comes from VGN_SMTP_PASSWORD, which the
        // steps below change from run to run.
        env.insert(QStringLiteral("VGN_SMTP_URL"), QStringLiteral("smtp://ana@127.0.0.1:%1").arg(port));
        env.insert(QStringLiteral("VGN_SMTP_FROM"), QStringLiteral("informes@velmor.test"));

        // The refusals first: nothing may reach the server.
        QProcessEnvironment noServer = env;
        // Taken out of a copy, so env keeps the server for the runs that follow.
        noServer.remove(QStringLiteral("VGN_SMTP_URL"));
        Result r = vgnpplad(mail, noServer);
        QVERIFY2(r.code != 0 && r.err.contains(QLatin1String("VGN_SMTP_URL")), qPrintable(r.err));
        QStringList badAddress = mail;
        badAddress[badAddress.indexOf(QStringLiteral("luis@velmor.test"))] = QStringLiteral("luis");
        // The right password is set here so that the address is the only thing wrong with this
        // run.
        env.insert(QStringLiteral("VGN_SMTP_PASSWORD"), QStringLiteral("secreta"));
        r = vgnpplad(badAddress, env);
        QVERIFY2(r.code != 0 && r.err.contains(QLatin1String("\"luis\" is not an e-mail address")), qPrintable(r.err));
        env.insert(QStringLiteral("VGN_SMTP_PASSWORD"), QStringLiteral("wrong"));
        r = vgnpplad(mail, env);
        QVERIFY2(r.code != 0 && r.err.contains(QLatin1String("refused the login of ana")), qPrintable(r.err));
        // The error may name the user, but must not repeat the password that was tried.
        QVERIFY(!r.err.contains(QLatin1String("wrong")));
        // Checked after all three refusals and before the first accepted message, while the
        // mailbox must still be empty.
        QVERIFY(QDir(mailbox.path()).entryList({QStringLiteral("*.eml")}).isEmpty());

        env.insert(QStringLiteral("VGN_SMTP_PASSWORD"), QStringLiteral("secreta"));
        r = vgnpplad(mail, env);
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err.trimmed(), QStringLiteral("report sent to luis@velmor.test (1 page, pdf)"));
        QCOMPARE(QString::fromUtf8(readFile(mailbox.filePath(QStringLiteral("message0.subject")))),
                 QStringLiteral("Listado de plantillas"));
        // For a report chosen by name, the attachment takes that name plus the format's extension.
        QVERIFY(readFile(mailbox.filePath(QStringLiteral("attachment-frxRptGnPplad.pdf"))).startsWith("%PDF-"));

        // A layout piped in: the attachment keeps the export's own name, not "-".
        const Result layout = vgnpplad({QStringLiteral("layout"), QStringLiteral("builtin"), QStringLiteral("frxRptInicial"),
                                        QStringLiteral("-")});
        QStringList piped = mail;
        piped[piped.indexOf(QStringLiteral("frxRptGnPplad"))] = QStringLiteral("-");
        r = vgnpplad(piped, env, layout.out.toUtf8());
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // This name differs from that of the first attachment, so the earlier message cannot
        // satisfy the check.
        QVERIFY(readFile(mailbox.filePath(QStringLiteral("attachment-reporte.pdf"))).startsWith("%PDF-"));
    }
};

// The test itself needs only a core application without a GUI, since the reports are rendered in
// the child process.
QTEST_GUILESS_MAIN(ReportExportCliTest)
#include "report_export_cli_test.moc"
