// The e-mail export against a throwaway SMTP server on loopback (Debian's python3-aiosmtpd,
// started by the test on a free port): the message arrives with its recipient and subject and
// the export attached, equal to the export's own bytes; a login is used when set; a refused
// login, a login the server does not offer or an unreachable server gives a clear error and
// sends nothing; a login goes without STARTTLS only to a name whose addresses are all this
// machine's; bad addresses and header injection are refused before anything is sent; long
// subjects and attachment names arrive, read back by Python's email package, as they were
// sent, in lines of at most 78 characters and encoded words of at most 75, each holding whole
// characters.
#include "SmtpSink.h"
#include "layout_fixtures.h"

#include "SkipMissing.h"
#include "report/export/CsvExporter.h"
#include "report/export/ExportError.h"
#include "report/export/MailExporter.h"
#include "report/export/MailServerAddress.h"
#include "report/layout/ReportPreparer.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTest>

using namespace vgn::report;
using vgn::testing::closedPort;
using vgn::testing::haveSmtpSink;
using vgn::testing::SmtpSink;

namespace {

// The fixture lives only for this call, while the tests go on using the returned report, so what
// prepare() returns has to stand on its own.
PreparedReport listReport(int rows)
{
    vgn::testing::ListReport fixture(rows);
    return ReportPreparer(fixture.report).prepare();
}

// A file that cannot be opened reads as empty, so a file the sink never wrote shows up as a failed
// comparison with the expected text and not as an error of its own.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// User and password keep their defaults here; a test that logs in sets them on the copy it gets.
// The host is a literal address, which unreachableServerIsAClearError expects to find in the error
// text.
SmtpSettings loopback(int port)
{
    SmtpSettings s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = port;
    s.from = QStringLiteral("informes@velmor.test");
    s.timeoutSeconds = 20;
    return s;
}

// Two recipients in one string, parted by a semicolon, which the server must see as two. The ñ in
// the subject cannot travel as plain ASCII, so even the short messages go through header encoding.
MailMessage message()
{
    return {QStringLiteral("ana@velmor.test; luis@velmor.test"), QStringLiteral("Plantillas del año"),
            QStringLiteral("Adjunto el listado.")};
}

// A text of `length` characters made of `piece` repeated.
QString repeated(const QString& piece, qsizetype length)
{
    // The length counts UTF-16 units, and a character such as 📄 takes two, so a cut could fall
    // inside one. The 200 used below is clear of that: the piece has 23 units, eight of them make
    // 184, and the remaining 16 end after "de nó". An empty piece with a positive length would
    // loop forever.
    QString text;
    while (text.size() < length)
        text += piece;
    text.truncate(length);
    return text;
}

// Empty when every line of `raw` keeps to 78 characters and every encoded word to 75 characters
// of base64 that decodes, on its own, to whole UTF-8 characters.
QString wireProblem(const QByteArray& raw)
{
    const QList<QByteArray> lines = raw.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // The split is at \n, so a line ended by \r\n still carries its \r, which must not count
        // towards the 78.
        const QByteArray line = lines[i].endsWith('\r') ? lines[i].chopped(1) : lines[i];
        if (line.size() > 78)
            return QStringLiteral("line %1 has %2 characters: %3").arg(i + 1).arg(line.size()).arg(QString::fromLatin1(line.left(90)));
    }
    // The length checked below is that of the whole match, wrapper included. "=?UTF-8?B?" and "?="
    // take 12 of the 75 characters, which leaves 63; base64 comes in groups of four, so 60 are
    // usable and one word carries at most 45 bytes of text.
    static const QRegularExpression word(QStringLiteral("=\\?UTF-8\\?B\\?([A-Za-z0-9+/=]*)\\?="));
    for (auto it = word.globalMatch(QString::fromLatin1(raw)); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.capturedLength() > 75)
            return QStringLiteral("an encoded word of %1 characters: %2").arg(m.capturedLength()).arg(m.captured());
        // A new decoder for each word, so bytes left over from one word cannot complete a
        // character in the next. A word that starts with the tail of a split character is then an
        // error of its own.
        QStringDecoder utf8(QStringDecoder::Utf8);
        (void)utf8.decode(QByteArray::fromBase64(m.captured(1).toLatin1()));
        if (utf8.hasError())
            return QStringLiteral("an encoded word splits a character: ") + m.captured();
    }
    return QString();
}

} // namespace

// The class keeps no members, and each test that needs a server starts its own SmtpSink, so the
// tests can run alone or in any order. The sink writes what it receives to files, which the tests
// read back after send() returns.
class ExportMailTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before the other slots and runs none of them if it skips or fails.
    void initTestCase()
    {
        if (!haveSmtpSink())
            VGN_SKIP_MISSING("the Python module aiosmtpd (python3-aiosmtpd)");
    }

    // The login list goes both to the sink, as the user and password it demands, and to the
    // exporter's settings, so the two sides agree. An empty list means a server that takes mail
    // without a login.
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
        SmtpSink sink(login);
        // A sink that did not start has no positive port; its own error output then becomes the
        // failure message.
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
        // Two recipients still make one message on the server; the .rcpt file lists both, one to a
        // line.
        QCOMPARE(sink.messages(), 1);
        QCOMPARE(QString::fromUtf8(readFile(sink.file(QStringLiteral("message0.rcpt")))),
                 QStringLiteral("ana@velmor.test\nluis@velmor.test"));
        QCOMPARE(QString::fromUtf8(readFile(sink.file(QStringLiteral("message0.subject")))), QStringLiteral("Plantillas del año"));
        // The filter takes in whatever attachment files the sink wrote, so the comparison with a
        // one-entry list also fails on a second, unwanted attachment.
        const QStringList attachments = QDir(sink.file(QString())).entryList({QStringLiteral("attachment-*")});
        QCOMPARE(attachments, QStringList{QStringLiteral("attachment-Plantillas del año.csv")});
        // The expected bytes come from a second export of the same report, so this holds only
        // while the CSV export gives the same bytes each time.
        QCOMPARE(readFile(sink.file(attachments[0])), CsvExporter().exportToBytes(report));
    }

    void longHeadersArriveWholeInShortLines_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("title"); // names the attachment
        const QString spanish = QStringLiteral("Constancia de pagos de nómina, vacaciones y cesantías del año para la señora Peña; ");
        // The text has 86 characters and is cut to 85. Seven accented letters take two bytes in
        // UTF-8, which makes 92 bytes; at 45 bytes to a base64 word that is at least three words,
        // so the subject must be split over lines.
        QTest::newRow("85 characters of Spanish")
            << repeated(QStringLiteral("Certificación laboral de la señora Núñez: información anual del año, pagos y más datos"), 85)
            << "Plantillas";
        QTest::newRow("800 characters of Spanish") << repeated(spanish, 800) << "Plantillas";
        QTest::newRow("long ASCII") << repeated(QStringLiteral("Listado de plantillas dinamicas de la empresa "), 600).trimmed()
                                    << "Plantillas";
        // There is no blank to fold the line at, so folding alone cannot bring 300 letters under
        // 78 to a line.
        QTest::newRow("ASCII word longer than a line") << repeated(QStringLiteral("x"), 300) << "Plantillas";
        // Blanks at the ends and in runs are easily lost in folding, and the =?...?= text, sent
        // bare, would be decoded by the reader. The subject must come back exactly as typed.
        QTest::newRow("runs of blanks and look-alike encoded words")
            << QStringLiteral("  Informe   =?UTF-8?B?eA==?=  del año  ") << "Plantillas";
        QTest::newRow("characters of four bytes") << repeated(QStringLiteral("Informe 📄 de nómina ✓ "), 200) << "Plantillas";
        QTest::newRow("long Spanish attachment name")
            << QStringLiteral("Listado") << repeated(QStringLiteral("Certificación de señora Núñez "), 110).trimmed();
        QTest::newRow("long ASCII attachment name")
            << QStringLiteral("Listado") << repeated(QStringLiteral("Listado de plantillas "), 120).trimmed();
    }
    void longHeadersArriveWholeInShortLines()
    {
        QFETCH(QString, subject);
        QFETCH(QString, title);
        SmtpSink sink;
        QVERIFY2(sink.port() > 0, qPrintable(sink.errors()));
        MailExporter mail(loopback(sink.port()));
        mail.setFormat(QStringLiteral("csv"));
        PreparedReport report = listReport(2);
        report.title = title;
        // Caught here so that the row fails with the exporter's own message and no exception
        // escapes the slot.
        try {
            mail.send(report, {QStringLiteral("ana@velmor.test"), subject, QStringLiteral("Adjunto.")});
        } catch (const ExportError& e) {
            QFAIL(e.what());
        }
        QCOMPARE(sink.messages(), 1);
        // This is the message as received, so the line limit is checked on the body and the
        // attachment too, not on the headers alone.
        const QByteArray raw = sink.read(QStringLiteral("message0.eml"));
        QVERIFY2(wireProblem(raw).isEmpty(), qPrintable(wireProblem(raw)));
        QCOMPARE(QString::fromUtf8(sink.read(QStringLiteral("message0.subject"))), subject);
        QCOMPARE(sink.attachments(), QStringList{QStringLiteral("attachment-") + title + QStringLiteral(".csv")});
    }

    // PDF unless told otherwise.
    void pdfByDefault()
    {
        SmtpSink sink;
        QVERIFY2(sink.port() > 0, qPrintable(sink.errors()));
        // No setFormat() call on purpose: the default is what is tested, by the name's ending and
        // by the first bytes of the file.
        MailExporter(loopback(sink.port())).send(listReport(2), message());
        const QStringList attachments = QDir(sink.file(QString())).entryList({QStringLiteral("attachment-*")});
        QCOMPARE(attachments.size(), 1);
        QVERIFY(attachments[0].endsWith(QLatin1String(".pdf")));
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
        settings.password = QStringLiteral("wrong");
        try {
            MailExporter(settings).send(listReport(2), message());
            // QFAIL records the failure and does not throw an ExportError, so the handler below
            // cannot swallow it.
            QFAIL("sent with a refused login");
        } catch (const ExportError& e) {
            QVERIFY2(e.text().contains(QLatin1String("refused the login of ana")), e.what());
            QVERIFY2(!QString::fromUtf8(e.what()).contains(QLatin1String("wrong")), e.what()); // the password stays out
        }
        QCOMPARE(sink.messages(), 0);
    }

    // A login that is configured and that the server does not take is never left out: the
    // message is not sent, and the error says why.
    void loginTheServerDoesNotOfferSendsNothing_data()
    {
        // The list is the sink's constructor argument: empty, it offers no login at all; a third
        // entry after user and password makes it offer a mechanism the exporter does not know.
        QTest::addColumn<QStringList>("sink");
        QTest::addColumn<QString>("reason");
        QTest::newRow("no AUTH after EHLO") << QStringList{} << "offers no login (no AUTH in its answer to EHLO)";
        QTest::newRow("no mechanism this program speaks")
            << QStringList{"ana", "secreta", "unknown-mechanism"} << "offers no login method this program supports (it offers X-UNKNOWN)";
    }
    void loginTheServerDoesNotOfferSendsNothing()
    {
        QFETCH(QStringList, sink);
        QFETCH(QString, reason);
        SmtpSink server(sink);
        QVERIFY2(server.port() > 0, qPrintable(server.errors()));
        SmtpSettings settings = loopback(server.port());
        settings.user = QStringLiteral("ana");
        settings.password = QStringLiteral("secreta");
        try {
            MailExporter(settings).send(listReport(2), message());
            QFAIL("sent without the configured login");
        } catch (const ExportError& e) {
            QVERIFY2(e.text().contains(reason) && e.text().contains(QLatin1String("ana")), e.what());
            QVERIFY2(!QString::fromUtf8(e.what()).contains(QLatin1String("secreta")), e.what());
        }
        // The sink of the first row accepts mail without a login, as the plain csv row above
        // shows, so there the exporter's own refusal is what keeps this count at 0.
        QCOMPARE(server.messages(), 0);
    }

    // This machine, where a login may go without STARTTLS, is where every address of the name
    // leads, not what the name looks like.
    void thisMachineIsDecidedByAddress_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("loopback");
        QTest::newRow("localhost") << "localhost" << true;
        QTest::newRow("127.0.0.1") << "127.0.0.1" << true;
        QTest::newRow("elsewhere in 127/8") << "127.45.6.7" << true;
        QTest::newRow("::1") << "::1" << true;
        QTest::newRow("[::1]") << "[::1]" << true;
        // Names under .invalid are reserved never to resolve, so this row has no addresses. "Every
        // address is loopback" would hold trivially for an empty list; the answer must still be
        // false.
        QTest::newRow("a name that begins with 127.") << "127.0.0.1.invalid" << false;
        QTest::newRow("v4-mapped loopback") << "::ffff:127.0.0.1" << false;
        QTest::newRow("private address") << "10.1.2.3" << false;
        QTest::newRow("unspecified address") << "0.0.0.0" << false;
    }
    void thisMachineIsDecidedByAddress()
    {
        QFETCH(QString, host);
        QFETCH(bool, loopback);
        const MailServerAddress address = MailServerAddress::resolve(host, 25);
        QCOMPARE(address.loopback, loopback);
        // A name is pinned to the addresses decided on; an address needs no pin.
        const QByteArray pin = address.pinFor(host, 25);
        if (host == QLatin1String("localhost"))
            QVERIFY2(pin.startsWith("localhost:25:") && pin.contains("127.0.0.1"), pin.constData());
        else if (!address.addresses.isEmpty())
            QVERIFY2(pin.isEmpty(), pin.constData());
    }

    // A login to this machine by its name goes without STARTTLS (the sink offers none).
    void loginToThisMachineByNameNeedsNoEncryption()
    {
        SmtpSink sink({QStringLiteral("ana"), QStringLiteral("secreta")});
        QVERIFY2(sink.port() > 0, qPrintable(sink.errors()));
        SmtpSettings settings = loopback(sink.port());
        settings.user = QStringLiteral("ana");
        settings.password = QStringLiteral("secreta");
        // The name replaces the literal address from loopback(), so the decision has to come from
        // looking it up.
        settings.host = QStringLiteral("localhost");
        MailExporter(settings).send(listReport(1), message()); // this machine: no TLS needed
        QCOMPARE(sink.messages(), 1);
    }

    void unreachableServerIsAClearError()
    {
        const int port = closedPort();
        try {
            MailExporter(loopback(port)).send(listReport(1), message());
            QFAIL("sent to nowhere");
        } catch (const ExportError& e) {
            // Compared whole and not with contains(), so extra wording added to the message fails
            // the test.
            QVERIFY2(e.text() == QStringLiteral("The mail server 127.0.0.1:%1 cannot be reached").arg(port), e.what());
        }
    }

    void badFieldsAreRefusedBeforeSending_data()
    {
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("reason");
        // A separator and blanks are not empty text, yet they leave no address once split and
        // trimmed.
        QTest::newRow("no recipient") << " ; " << "x" << "No recipient";
        QTest::newRow("not an address") << "ana" << "x" << "\"ana\" is not an e-mail address";
        QTest::newRow("header in the address") << "ana@velmor.test\r\nBcc: eve@evil.test" << "x" << "is not an e-mail address";
        QTest::newRow("header in the subject") << "ana@velmor.test" << "hola\r\nBcc: eve@evil.test" << "subject must be one line";
        // 1000 letters and the 12 characters of "@velmor.test" make 1012, far over the limit of
        // 254.
        QTest::newRow("address longer than a header line") << QString(1000, QLatin1Char('a')) + "@velmor.test" << "x"
                                                           << "longer than the 254 characters";
        QTest::newRow("address not in ASCII") << QStringLiteral("ñandú@velmor.test") << "x" << "is not an e-mail address";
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
            QVERIFY2(e.text().contains(reason), e.what());
        }
        // The sink would have taken the message, so a count of 0 shows that the refusal came
        // before delivery.
        QCOMPARE(sink.messages(), 0);
    }

    void serverUrls_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<bool>("tls");
        // With no port in the URL the scheme decides it: 25 for a bare host, 465 for smtps, which
        // also turns on TLS from the start. An smtp URL with port 587 leaves implicitTls off.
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
        QCOMPARE(s.timeoutSeconds, 60);
        // The refused URLs do not depend on the row and are tried again in each: a foreign scheme,
        // a path with a query, and an empty string.
        for (const char* bad : {"http://mail.velmor.test", "smtp://mail.velmor.test/x?y", ""})
            QVERIFY_THROWS_EXCEPTION(ExportError, SmtpSettings::fromUrl(QLatin1String(bad)));
    }
};

// The class is declared in a .cpp file, so the .moc file included below must come after it;
// without it the Q_OBJECT members have no definitions and the test does not link.
QTEST_MAIN(ExportMailTest)
#include "export_mail_test.moc"
