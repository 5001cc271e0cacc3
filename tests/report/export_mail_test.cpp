// The e-mail export against a throwaway SMTP server on loopback (Debian's python3-aiosmtpd,
// started by the test on a free port): the message arrives with its recipient and subject and
// the export attached, equal to the export's own bytes; a login is used when set; a refused
// login or an unreachable server gives a clear error and sends nothing; bad addresses and
// header injection are refused before anything is sent.
#include "SmtpSink.h"
#include "layout_fixtures.h"

#include "report/export/CsvExporter.h"
#include "report/export/ExportError.h"
#include "report/export/MailExporter.h"
#include "report/layout/ReportPreparer.h"

#include <QDir>
#include <QTest>

using namespace vgn::report;
using vgn::testing::closedPort;
using vgn::testing::haveSmtpSink;
using vgn::testing::SmtpSink;

namespace {

// Sends real messages through MailExporter to a local SmtpSink and then reads what the sink
// stored: recipients, subject, attachments and the raw message. Each test starts its own sink,
// takes the port from it and passes that to loopback(), so no test sees another's mail. The
// refusal tests expect an ExportError with a telling text, and where a sink is running they also
// check that its message count is still zero. Server URLs are parsed without any connection.
PreparedReport listReport(int rows)
{
    vgn::testing::ListReport fixture(rows);
    return ReportPreparer(fixture.report).prepare();
}

// A file that cannot be opened reads as empty, so a part the sink never stored fails the
// comparison with its expected content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// User and password are left unset, so a login is attempted only by tests that fill them in. The
// 20 seconds keep a stuck conversation from holding up the run.
SmtpSettings loopback(int port)
{
    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.from = QStringLiteral("informes@velmor.test");
    s.timeoutSeconds = 20;
    return s;
}

// Two recipients in one field, parted by a semicolon and a blank, check the splitting and
// trimming; the ñ in the subject checks that headers are encoded.
MailMessage message()
{
    return {QStringLiteral("ana@velmor.test; luis@velmor.test"), QStringLiteral("Plantillas del año"),
            QStringLiteral("Adjunto el listado.")};
}

} // namespace

class ExportMailTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // A skip in initTestCase skips the whole class, including the URL tests that need no
        // server.
        if (!haveSmtpSink())
            QSKIP("python3-aiosmtpd not installed");
    }

    void attachmentArrivesEqualToTheExport_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QStringList>("login");
        QTest::newRow("csv") << "csv" << QStringList();
        QTest::newRow("csv with login") << "csv" << QStringList{QStringLiteral("ana"), QStringLiteral("secreta")};
    }
    void attachmentArrivesEqualToTheExport()
    {
        QFETCH(QString, format);
        QFETCH(QStringList, login);
        // The same list sets up the sink and the settings below, so an empty one means that
        // neither side uses a login.
        SmtpSink sink(login);
        QVERIFY2(sink.port() > 0, qPrintable(sink.errors()));
        SmtpSettings settings = loopback(sink.port());
        if (!login.isEmpty()) {
            settings.user = login[0];
            settings.password = login[1];
        }
        MailExporter mail(settings);
        mail.setFormat(format);
        PreparedReport report = listReport(5);
        report.title = QStringLiteral("Plantillas del año"); // names the attachment, in RFC 2231 form
        mail.send(report, message());
        // Two recipients still make one message, delivered once.
        QCOMPARE(sink.messages(), 1);
        QCOMPARE(QString::fromUtf8(readFile(sink.file(QStringLiteral("message0.rcpt")))),
                 QStringLiteral("ana@velmor.test\nluis@velmor.test"));
        QCOMPARE(QString::fromUtf8(readFile(sink.file(QStringLiteral("message0.subject")))), QStringLiteral("Plantillas del año"));
        // An empty name gives the sink's own folder, where each attachment is stored under its
        // name with a prefix.
        const QStringList attachments = QDir(sink.file(QString())).entryList({QStringLiteral("attachment-*")});
        QCOMPARE(attachments, QStringList{QStringLiteral("attachment-Plantillas del año.csv")});
        // The attachment was encoded for transport and decoded by the sink; comparing it with a
        // direct export of the same report shows that no byte changed, line ends included.
        QCOMPARE(readFile(sink.file(attachments[0])), CsvExporter().exportToBytes(report));
    }

    // PDF unless told otherwise.
    void pdfByDefault()
    {
        SmtpSink sink;
        QVERIFY2(sink.port() > 0, qPrintable(sink.errors()));
        // setFormat() is not called, which leaves the default format in place.
        MailExporter(loopback(sink.port())).send(listReport(2), message());
        const QStringList attachments = QDir(sink.file(QString())).entryList({QStringLiteral("attachment-*")});
        QCOMPARE(attachments.size(), 1);
        QVERIFY(attachments[0].endsWith(QLatin1String(".pdf")));
        // The signature shows that the content is a PDF too, and not just the name.
        QVERIFY(readFile(sink.file(attachments[0])).startsWith("%PDF-"));
        const QByteArray raw = readFile(sink.file(QStringLiteral("message0.eml")));
        QVERIFY(!raw.contains("Disposition-Notification-To")); // no read confirmation
    }

    void refusedLoginSendsNothing()
    {
        SmtpSink sink({QStringLiteral("ana"), QStringLiteral("secreta")});
        QVERIFY2(sink.port() > 0, qPrintable(sink.errors()));
        SmtpSettings settings = loopback(sink.port());
        settings.user = QStringLiteral("ana");
        // This word is searched for in the error below, so the error texts must not use it
        // themselves.
        settings.password = QStringLiteral("wrong");
        try {
            MailExporter(settings).send(listReport(2), message());
            QFAIL("sent with a refused login");
        } catch (const ExportError& e) {
            // Naming the user tells which account was refused.
            QVERIFY2(e.text().contains(QLatin1String("refused the login of ana")), e.what());
            QVERIFY2(!QString::fromUtf8(e.what()).contains(QLatin1String("wrong")), e.what()); // the password stays out
        }
        QCOMPARE(sink.messages(), 0);
    }

    void unreachableServerIsAClearError()
    {
        const int port = closedPort();
        try {
            MailExporter(loopback(port)).send(listReport(1), message());
            QFAIL("sent to nowhere");
        } catch (const ExportError& e) {
            // The whole text is compared, so host and port must both appear exactly as they were
            // set.
            QVERIFY2(e.text() == QStringLiteral("The mail server 127.0.0.1:%1 cannot be reached").arg(port), e.what());
        }
    }

    void badFieldsAreRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("reason");
        // Separators and blanks alone count as no recipient, not as a bad address.
        QTest::newRow("no recipient") << " ; " << "x" << "No recipient";
        QTest::newRow("not an address") << "ana" << "x" << "\"ana\" is not an e-mail address";
        // A line break inside a field would start a new header line, here a hidden copy to someone
        // else. Both fields are therefore refused outright, not cleaned and sent.
        QTest::newRow("header in the address") << "ana@velmor.test\r\nBcc: eve@evil.test" << "x" << "is not an e-mail address";
        QTest::newRow("header in the subject") << "ana@velmor.test" << "hola\r\nBcc: eve@evil.test" << "subject must be one line";
    }
    void badFieldsAreRefusedBeforeSending()
    {
        QFETCH(QString, to);
        QFETCH(QString, subject);
        QFETCH(QString, reason);
        SmtpSink sink;
        try {
            MailExporter(loopback(sink.port())).send(listReport(1), {to, subject, QStringLiteral("texto")});
            QFAIL("sent a bad message");
        } catch (const ExportError& e) {
            // A connection error would not contain the reason, so a match shows that the fields
            // themselves were refused.
            QVERIFY2(e.text().contains(reason), e.what());
        }
        QCOMPARE(sink.messages(), 0);
    }

    void serverUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("tls");
        // Without a port the scheme decides: 25 for plain SMTP, 465 for smtps. Only smtps turns on
        // TLS from the first byte; port 587 in the row below does not.
        QTest::newRow("bare host") << "mail.velmor.test" << "mail.velmor.test" << 25 << "" << false;
        QTest::newRow("smtp with login") << "smtp://ana@mail.velmor.test:587" << "mail.velmor.test" << 587 << "ana" << false;
        QTest::newRow("smtps") << "smtps://mail.velmor.test" << "mail.velmor.test" << 465 << "" << true;
    }
    void serverUrls()
    {
        QFETCH(QString, url);
        QFETCH(QString, host);
        QFETCH(int, port);
        QFETCH(QString, user);
        QFETCH(bool, tls);
        const SmtpSettings s = SmtpSettings::fromUrl(url);
        QCOMPARE(s.host, host);
        QCOMPARE(s.port, port);
        QCOMPARE(s.user, user);
        QCOMPARE(s.implicitTls, tls);
        // No URL here sets a timeout, so the default of 60 seconds must come through.
        QCOMPARE(s.timeoutSeconds, 60);
        // A foreign scheme or a URL with a path and query is refused, not cut down to its host
        // name, so a mistyped setting shows up before any mail is sent.
        for (const char* bad : {"http://mail.velmor.test", "smtp://mail.velmor.test/x?y", ""})
            QVERIFY_THROWS_EXCEPTION(ExportError, SmtpSettings::fromUrl(QLatin1String(bad)));
    }
};

// Supplies main() and the application object that exists while the tests run.
QTEST_MAIN(ExportMailTest)
#include "export_mail_test.moc"
