// The preview window on the offscreen platform: the buttons the report's options ask for (no
// edit), zoom 1.0 at the start, navigation and find, printing without the dialog, save and load
// of prepared pages, errors handed to the error hook instead of escaping the event loop, and the
// e-mail action sending to a loopback SMTP server through the caller's hooks.
#include "SmtpSink.h"
#include "layout_fixtures.h"

#include "SkipMissing.h"
#include "base/Error.h"
#include "report/export/CsvExporter.h"
#include "report/export/PdfExporter.h"
#include "report/layout/ReportPreparer.h"
#include "report/preview/PreviewWindow.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QLabel>
#include <QTest>

using namespace vgn::report;
using vgn::testing::SmtpSink;

namespace {

// Text of a PDF as pdftotext lays it out. The bytes go through a temporary file, and the last
// argument "-" sends the text to standard output. If the file cannot be opened, or the tool does
// not start, the result is an empty string, so a caller must look for some known text before
// trusting a comparison.
QString pdfText(const QByteArray& pdf)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("x.pdf")));
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(pdf);
    // Closing flushes the buffered bytes; the other process must find the whole file on disk.
    f.close();
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), f.fileName(), QStringLiteral("-")});
    p.waitForFinished(20000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Settings for a server on this machine; only the port varies, and fields not set here keep their
// defaults. The timeout keeps a send that gets no answer from holding up the run.
SmtpSettings loopback(int port)
{
    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.from = QStringLiteral("informes@velmor.test");
    s.timeoutSeconds = 20;
    return s;
}

} // namespace

// Drives real windows through their named actions, with the window's hooks standing in for
// dialogs. Every test builds its own window, so none depends on the order in which they run.
class PreviewWindowTest : public QObject
{
    Q_OBJECT

    static std::unique_ptr<PreviewWindow> window(int rows)
    {
        // The fixture dies when this function returns, so the window must live on the prepared
        // pages and the options already applied, without reaching back to the report.
        vgn::testing::ListReport fixture(rows);
        auto w = std::make_unique<PreviewWindow>(ReportPreparer(fixture.report).prepare());
        w->applyOptions(fixture.report);
        return w;
    }
    static QAction* action(PreviewWindow& w, const char* name)
    {
        // Looks the action up by object name and gives null when there is none, so these names
        // must match the ones the window sets.
        return w.findChild<QAction*>(QString::fromLatin1(name));
    }

private slots:
    // The warnings of a preparation stay in the status bar; a report without any shows none.
    void preparationWarningsStayInSight()
    {
        vgn::testing::ListReport fixture(3);
        PreparedReport prepared = ReportPreparer(fixture.report).prepare();
        // With no warnings the label is not created at all, rather than left empty or hidden.
        QVERIFY(!PreviewWindow(prepared).findChild<QLabel*>(QStringLiteral("LblAvisos")));
        // The warning is added by hand, and before the window is built from these pages; what is
        // tested is the showing, not the detection of unsupported objects.
        prepared.warnings << QStringLiteral("Chart1 (TfrxChartView) is not printed: this kind of object is not supported");
        PreviewWindow w(prepared);
        const auto* label = w.findChild<QLabel*>(QStringLiteral("LblAvisos"));
        QVERIFY(label);
        QVERIFY(label->text().contains(QLatin1String("Chart1 (TfrxChartView)")));
    }

    void buttonsAndZoomFollowTheReportOptions()
    {
        auto w = window(100);
        QCOMPARE(w->zoom(), 1.0);
        QCOMPARE(w->printer().printerName(), QStringLiteral("Por defecto"));
        for (const char* name : {"BtnPrint", "BtnLoad", "BtnSave", "BtnExport", "BtnZoomIn", "BtnFind", "BtnOutline",
                                 "BtnPageSetup", "BtnNext", "BtnQuickExport"}) {
            // Must come before the visibility check, which dereferences the pointer. The name is
            // passed as the message so that a failure tells which button it was.
            QVERIFY2(action(*w, name), name);
            // This is the action's own visible flag, so it can be true although the window is
            // never shown.
            QVERIFY2(action(*w, name)->isVisible(), name);
        }
        QVERIFY(!(w->buttons() & PbEdit));
        // The new set replaces the old one instead of adding to it: with only PbPrint given,
        // export disappears.
        w->setButtons(PbPrint);
        QVERIFY(!action(*w, "BtnExport")->isVisible());
    }

    void navigatesFindsAndShowsPages()
    {
        auto w = window(100);
        // Three pages at least are needed for the steps below: page numbers start at 0, so the
        // last is then 2 or more and differs from page 1, reached by BtnNext.
        QVERIFY(w->preparedReport().pageCount() >= 3);
        action(*w, "BtnNext")->trigger();
        QCOMPARE(w->currentPage(), 1);
        action(*w, "BtnLast")->trigger();
        QCOMPARE(w->currentPage(), w->preparedReport().pageCount() - 1);
        QVERIFY(w->find(QStringLiteral("Plantilla número 50")));
        // The search began with the last page showing, so landing on page 1 proves that find also
        // reaches pages before the current one.
        QCOMPARE(w->currentPage(), 1);
        QVERIFY(!w->find(QStringLiteral("no such text")));
        w->show();
        const QImage shot = w->grab().toImage();
        QVERIFY(!shot.isNull());
    }

    void printsWithoutDialogAndKeepsPreparedPages()
    {
        auto w = window(60);
        QTemporaryDir dir;
        // A reference to the window's own printer: the output set here is what BtnPrint uses, so
        // it has to be set before the trigger.
        QPrinter& printer = w->printer().printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.filePath(QStringLiteral("printed.pdf")));
        // With the dialog on, the trigger would wait for a user who is not there.
        w->setPrintDialogShown(false);
        action(*w, "BtnPrint")->trigger();
        QFile printed(dir.filePath(QStringLiteral("printed.pdf")));
        QVERIFY(printed.open(QIODevice::ReadOnly));
        QVERIFY(printed.read(5) == "%PDF-");

        const QString saved = dir.filePath(QStringLiteral("list.vgp"));
        // One answer serves both saving and loading, so the second window reads exactly what the
        // first wrote. The path is captured by reference and must outlive both triggers.
        w->askFileName = [&](const QString&, const QString&, bool) { return saved; };
        action(*w, "BtnSave")->trigger();
        // Starts from a one-row report, shorter than the saved one, so equal page counts
        // afterwards show that its pages were replaced.
        auto other = window(1);
        other->askFileName = w->askFileName;
        action(*other, "BtnLoad")->trigger();
        QCOMPARE(other->preparedReport().pageCount(), w->preparedReport().pageCount());
        QCOMPARE(other->preparedReport().pages[1].objects.size(), w->preparedReport().pages[1].objects.size());
    }

    void errorsGoToTheHook()
    {
        auto w = window(3);
        QTemporaryDir dir;
        QFile junk(dir.filePath(QStringLiteral("junk.vgp")));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a prepared report");
        junk.close();
        QString error;
        w->onError = [&](const QString& text) { error = text; };
        // The last argument tells saving from loading: a load gets the junk file, a save gets a
        // path inside a folder that was never created, so both fail.
        w->askFileName = [&](const QString&, const QString&, bool save) {
            return save ? dir.filePath(QStringLiteral("no/folder/x.pdf")) : junk.fileName();
        };
        action(*w, "BtnLoad")->trigger();
        QVERIFY2(error.contains(QLatin1String("not a prepared report")), qPrintable(error));
        QCOMPARE(w->preparedReport().pageCount(), 1); // the pages shown stay
        // The hook overwrites the text on each call, so the next check sees the export's error and
        // not the one left by the load.
        action(*w, "BtnQuickExport")->trigger();
        QVERIFY2(error.startsWith(QLatin1String("Cannot write")), qPrintable(error));
    }

    // No button that does nothing: e-mail shows only with both hooks, and with the export buttons.
    void mailActionNeedsItsHooks()
    {
        auto w = window(3);
        QAction* mail = action(*w, "BtnMail");
        QVERIFY(mail);
        QVERIFY(!mail->isVisible());
        // The second hook, which gives the server settings, is empty here, and one hook alone must
        // not bring the button up.
        w->setMailHooks({[](const MailMessage& m) { return std::optional<MailMessage>(m); }, {}});
        QVERIFY(!mail->isVisible());
        // Port 25 is never contacted, because the action is not triggered in this test.
        w->setMailHooks({[](const MailMessage& m) { return std::optional<MailMessage>(m); },
                         [] { return loopback(25); }});
        QVERIFY(mail->isVisible());
        w->setButtons(PbPrint);
        QVERIFY(!mail->isVisible());
        // The hooks survive changes of the button set: bringing export back is enough to show mail
        // again.
        w->setButtons(PbExport);
        QVERIFY(mail->isVisible());
    }

    void mailSendsTheShownReportAsItsPdf()
    {
        if (!vgn::testing::haveSmtpSink())
            VGN_SKIP_MISSING("the Python module aiosmtpd (python3-aiosmtpd)");
        SmtpSink sink;
        // A port above 0 means the sink is listening; otherwise its own error output becomes the
        // failure message.
        QVERIFY2(sink.port() > 0, qPrintable(sink.errors()));
        vgn::testing::ListReport fixture(60);
        PreparedReport prepared = ReportPreparer(fixture.report).prepare();
        prepared.title = QStringLiteral("Plantillas");
        PreviewWindow w(prepared);
        QString error;
        w.onError = [&](const QString& text) { error = text; };
        MailMessage proposal;
        // Keeps what the window proposed and answers with a different message, so the checks can
        // tell the proposal from what is really sent.
        w.setMailHooks({[&](const MailMessage& p) {
                            proposal = p;
                            return std::optional<MailMessage>(MailMessage{QStringLiteral("ana@velmor.test"),
                                                                          QStringLiteral("Listado de plantillas"),
                                                                          QStringLiteral("Adjunto el listado.")});
                        },
                        [&] { return loopback(sink.port()); }});
        int configured = 0;
        w.configureExport = [&](Exporter&) { ++configured; };
        action(w, "BtnMail")->trigger();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(proposal.subject, QStringLiteral("Plantillas")); // the report's title is proposed
        QVERIFY(proposal.to.isEmpty());
        QCOMPARE(configured, 1);
        // Read straight after the trigger, so the whole send has to finish before the action
        // returns.
        QCOMPARE(sink.messages(), 1);
        QCOMPARE(QString::fromUtf8(sink.read(QStringLiteral("message0.rcpt"))), QStringLiteral("ana@velmor.test"));
        QCOMPARE(QString::fromUtf8(sink.read(QStringLiteral("message0.subject"))), QStringLiteral("Listado de plantillas"));
        // The attachment takes its name from the report's title, and is a PDF because the message
        // named no format.
        QCOMPARE(sink.attachments(), QStringList{QStringLiteral("attachment-Plantillas.pdf")});
        const QString sent = pdfText(sink.read(sink.attachments()[0]));
        // Goes before the comparison below, since two failed extractions would both be empty and
        // so compare equal.
        QVERIFY(sent.contains(QStringLiteral("Plantilla número 50")));
        // Text is compared instead of bytes, as PDF files commonly carry creation times that
        // differ from one export to the next.
        QCOMPARE(sent, pdfText(PdfExporter().exportToBytes(prepared)));
        QVERIFY(w.statusBar()->currentMessage().contains(QLatin1String("ana@velmor.test")));
    }

    void mailSendsTheFormatTheMessageNames()
    {
        if (!vgn::testing::haveSmtpSink())
            VGN_SKIP_MISSING("the Python module aiosmtpd (python3-aiosmtpd)");
        SmtpSink sink;
        QVERIFY2(sink.port() > 0, qPrintable(sink.errors()));
        vgn::testing::ListReport fixture(5);
        PreparedReport prepared = ReportPreparer(fixture.report).prepare();
        prepared.title = QStringLiteral("Plantillas");
        PreviewWindow w(prepared);
        QString error;
        w.onError = [&](const QString& text) { error = text; };
        // The fourth field names the format; "csv" here replaces the PDF sent when it is left out.
        w.setMailHooks({[](const MailMessage&) {
                            return std::optional<MailMessage>(MailMessage{QStringLiteral("ana@velmor.test"),
                                                                          QStringLiteral("Listado"), QString(),
                                                                          QStringLiteral("csv")});
                        },
                        [&] { return loopback(sink.port()); }});
        action(w, "BtnMail")->trigger();
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(sink.attachments(), QStringList{QStringLiteral("attachment-Plantillas.csv")});
        // CSV carries nothing that changes between exports of the same pages, so here the bytes
        // themselves must match.
        QCOMPARE(sink.read(sink.attachments()[0]), CsvExporter().exportToBytes(prepared));
    }

    void cancelledMailSendsNothing()
    {
        auto w = window(3);
        int serverAsked = 0;
        QString error;
        w->onError = [&](const QString& text) { error = text; };
        // An empty optional means the user cancelled. The window must then stop before asking for
        // the server, and must not report the cancel as an error.
        w->setMailHooks({[](const MailMessage&) { return std::optional<MailMessage>(); },
                         [&] {
                             ++serverAsked;
                             return loopback(vgn::testing::closedPort());
                         }});
        action(*w, "BtnMail")->trigger();
        QCOMPARE(serverAsked, 0);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }

    // Each row names a way to fail and a fragment of the message that must reach the hook: either
    // the connection fails, or the settings hook itself throws.
    void mailFailuresGoToTheErrorHook_data()
    {
        QTest::addColumn<bool>("serverSet");
        QTest::addColumn<QString>("expected");
        QTest::newRow("unreachable server") << true << "cannot be reached";
        QTest::newRow("no server set") << false << "No mail server is set";
    }
    void mailFailuresGoToTheErrorHook()
    {
        QFETCH(bool, serverSet);
        QFETCH(QString, expected);
        auto w = window(3);
        QString error;
        w->onError = [&](const QString& text) { error = text; };
        const int port = vgn::testing::closedPort();
        w->setMailHooks({[](const MailMessage&) {
                             return std::optional<MailMessage>(
                                 MailMessage{QStringLiteral("ana@velmor.test"), QStringLiteral("x"), QString()});
                         },
                         [&]() -> SmtpSettings {
                             // Thrown from inside the caller's hook, while the action is being
                             // handled; the window has to catch it and pass its text to onError.
                             if (!serverSet)
                                 throw vgn::Error(QStringLiteral("No mail server is set"));
                             return loopback(port);
                         }});
        action(*w, "BtnMail")->trigger();
        QVERIFY2(error.contains(expected), qPrintable(error));
        // A successful send names the recipient in the status bar, so an empty bar shows that no
        // success was announced.
        QVERIFY(w->statusBar()->currentMessage().isEmpty());
    }
};

// Creates the application object, which widgets need, and then runs the private slots, once per
// row where a matching _data slot exists. The moc include follows because the Q_OBJECT class is
// declared in this source and not in a header.
QTEST_MAIN(PreviewWindowTest)
#include "preview_window_test.moc"
