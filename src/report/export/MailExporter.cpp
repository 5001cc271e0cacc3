// The message is composed in memory and handed to libcurl in one upload; libcurl speaks SMTP
// (EHLO, STARTTLS, AUTH, MAIL, RCPT, DATA). Header fields are built from checked values only,
// so a line break in a subject or an address cannot add header lines; user text in them is
// encoded and folded by MailHeader, and a message with a line past 998 characters is refused
// before anything is sent.
#include "report/export/MailExporter.h"

#include "report/export/ExportError.h"
#include "report/export/Exporter.h"
#include "report/export/MailHeader.h"
#include "report/export/MailServerAddress.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <curl/curl.h>

#include <cstring>

namespace vgn::report {

namespace {

// The suffix is matched without regard to case. One not in the table gets the general binary type,
// which mail programs offer to save.
QString mimeTypeOf(const QString& suffix)
{
    static const QHash<QString, QString> types = {
        {QStringLiteral("pdf"), QStringLiteral("application/pdf")},
        {QStringLiteral("png"), QStringLiteral("image/png")},
        {QStringLiteral("jpeg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("jpg"), QStringLiteral("image/jpeg")},
        {QStringLiteral("bmp"), QStringLiteral("image/bmp")},
        {QStringLiteral("csv"), QStringLiteral("text/csv")},
        {QStringLiteral("html"), QStringLiteral("text/html")},
        {QStringLiteral("xlsx"), QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")},
        {QStringLiteral("docx"), QStringLiteral("application/vnd.openxmlformats-officedocument.wordprocessingml.document")},
        {QStringLiteral("xml"), QStringLiteral("application/vnd.ms-excel")},
        {QStringLiteral("prn"), QStringLiteral("text/plain")},
    };
    return types.value(suffix.toLower(), QStringLiteral("application/octet-stream"));
}

// Accepts printable characters only, 0x20 to 0x7E, so control characters fail too. An empty string
// passes.
bool isAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 0x7E || c.unicode() < 0x20)
            return false;
    return true;
}

// MIME allows at most 76 characters on an encoded line. 100 bytes encode to 136 characters,
// written as lines of 76 and 60. Every line ends in CRLF, so the boundary that compose adds next
// starts on its own line; empty input gives no line.
QByteArray base64Lines(const QByteArray& bytes)
{
    const QByteArray b64 = bytes.toBase64();
    QByteArray out;
    for (qsizetype i = 0; i < b64.size(); i += 76)
        out += b64.mid(i, 76) + "\r\n";
    return out;
}

// The title becomes a file name in the temporary folder and the attachment's name, so path
// separators and characters that some file systems reject turn into underscores: "A/B: C" becomes
// "A_B_ C".
QString safeFileName(const QString& title)
{
    QString name = title.trimmed();
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    return name.isEmpty() ? QStringLiteral("reporte") : name;
}

// What the server said about logging in, read from the SMTP dialogue as libcurl speaks it:
// libcurl skips the login in silence when the server offers none, so the message would go
// without it. The upload (the message itself) is refused unless a login asked for was taken.
struct LoginWatch
{
    // Set when a user name is configured; without it the upload goes ahead with no login.
    bool wanted = false;
    bool offered = false;      // the last EHLO answer had an AUTH line
    QString mechanisms;        // what that line offered
    bool authSent = false;     // an AUTH command went out
    bool accepted = false;     // and the server answered 235
    // Set by readUpload when it stops the transfer, so that send can tell this refusal from a
    // failure in libcurl.
    bool refusedUpload = false;
};

// The debug callback of libcurl, which hands over each piece of the dialogue as bytes without a
// terminating zero, hence the explicit size. Only commands and replies are looked at; the message
// data and libcurl's own remarks pass by. It changes nothing in the transfer and must return 0.
int watchDialogue(CURL*, curl_infotype type, char* data, size_t size, void* user)
{
    auto* watch = static_cast<LoginWatch*>(user);
    const QByteArray line = QByteArray(data, qsizetype(size)).trimmed();
    if (type == CURLINFO_HEADER_OUT) {
        if (line.startsWith("EHLO ")) {
            watch->offered = false; // a new EHLO (after STARTTLS) answers afresh
            watch->mechanisms.clear();
        } else if (line.startsWith("AUTH ")) {
            watch->authSent = true;
        }
    } else if (type == CURLINFO_HEADER_IN) {
        // Each reply line of a multi-line answer: "250-AUTH PLAIN LOGIN" or "250 AUTH ...".
        for (const QByteArray& reply : line.split('\n')) {
            const QByteArray r = reply.trimmed();
            // The code, its separator and at least one more character are needed before r[3] and
            // the text after it are read.
            if (r.size() > 4 && r.startsWith("250") && (r[3] == '-' || r[3] == ' ')) {
                const QByteArray rest = r.mid(4).trimmed();
                // Accepts "AUTH PLAIN", the older "AUTH=PLAIN" and a bare "AUTH", but not a longer
                // word that merely begins with AUTH. Skipping five characters then leaves "PLAIN",
                // or nothing for the bare form.
                if (rest.toUpper().startsWith("AUTH") && (rest.size() == 4 || rest[4] == ' ' || rest[4] == '=')) {
                    watch->offered = true;
                    watch->mechanisms = QString::fromLatin1(rest.mid(5).trimmed());
                }
            } else if (watch->authSent && r.startsWith("235")) {
                // A 235 counts only after an AUTH command has gone out.
                watch->accepted = true;
            }
        }
    }
    return 0;
}

// Owns neither the message nor the watch: both must outlive the transfer, and login must be set,
// since readUpload follows it without a check.
struct Upload
{
    const QByteArray* data;
    LoginWatch* login = nullptr;
    qsizetype at = 0;
};

// libcurl calls this repeatedly to fetch the message, and each call continues where the last one
// stopped. A body of 100000 bytes with a 65536 byte buffer goes as 65536, then 34464, then 0,
// which tells libcurl that the message is complete.
size_t readUpload(char* buffer, size_t size, size_t count, void* user)
{
    auto* up = static_cast<Upload*>(user);
    // This is the last point before the text leaves the machine: aborting here keeps the message
    // back even though the server has already accepted the sender and recipients.
    if (up->login->wanted && !up->login->accepted) {
        up->login->refusedUpload = true;
        return CURL_READFUNC_ABORT;
    }
    const size_t n = std::min(size * count, size_t(up->data->size() - up->at));
    std::memcpy(buffer, up->data->constData() + up->at, n);
    up->at += qsizetype(n);
    return n;
}

} // namespace

// Takes a full URL or a bare host with an optional port. Anything that is not plainly a mail
// server throws ExportError; fields the URL does not carry keep their defaults.
SmtpSettings SmtpSettings::fromUrl(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        throw ExportError(QStringLiteral("No mail server given"));
    // The scheme is added before parsing, because in "host:587" the part before the colon would
    // otherwise be read as the scheme.
    const QUrl url = QUrl(trimmed.contains(QLatin1String("://")) ? trimmed : QStringLiteral("smtp://") + trimmed,
                          QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    // A lone slash after the host is tolerated; a longer path, a query or a fragment is refused
    // rather than silently ignored.
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("smtp") && scheme != QLatin1String("smtps")) ||
        (!url.path().isEmpty() && url.path() != QLatin1String("/")) || url.hasQuery() || url.hasFragment())
        throw ExportError(QStringLiteral("The mail server must be given as smtp://host[:port] or smtps://host[:port]"));
    SmtpSettings s;
    s.host = url.host();
    s.implicitTls = scheme == QLatin1String("smtps");
    // An explicit port wins; otherwise it is 465 for smtps and 25 for smtp.
    s.port = url.port(s.implicitTls ? 465 : 25);
    // QUrl returns the user name and password decoded, so an @ written as %40 in the URL is a real
    // @ here, which sender() looks for.
    s.user = url.userName();
    s.password = url.password();
    return s;
}

// Splits at commas and semicolons and skips empty parts, so a trailing separator does no harm.
// Order and duplicates are kept. The first bad address throws, so a message is never sent to only
// part of the list.
QStringList MailExporter::recipients(const QString& to)
{
    // Spaces, angle brackets, quotes and separators are shut out because the address is later put
    // between < and > in the SMTP commands. The part before the @ may still hold other non-ASCII
    // letters, which isAscii then refuses.
    static const QRegularExpression address(QStringLiteral("^[^\\s@<>()\\[\\],;:\"\\\\]+@[A-Za-z0-9.-]+$"));
    // The longest path SMTP carries (RFC 5321), brackets apart.
    constexpr qsizetype kLongestAddress = 254;
    QStringList out;
    for (const QString& part : to.split(QRegularExpression(QStringLiteral("[,;]")))) {
        const QString a = part.trimmed();
        if (a.isEmpty())
            continue;
        // Addresses travel as they are in the envelope and the header: ASCII only.
        if (!address.match(a).hasMatch() || !isAscii(a))
            throw ExportError(QStringLiteral("\"%1\" is not an e-mail address").arg(a));
        if (a.size() > kLongestAddress)
            throw ExportError(QStringLiteral("The e-mail address \"%1...\" is longer than the %2 characters an address may have")
                                  .arg(a.left(40))
                                  .arg(kLongestAddress));
        out << a;
    }
    if (out.isEmpty())
        throw ExportError(QStringLiteral("No recipient given for the e-mail"));
    return out;
}

// Tries the configured sender first, then a login name that looks like an address, then a name
// made from this machine's host. The first two go through recipients, so a malformed one throws
// instead of reaching a header.
QString MailExporter::sender() const
{
    if (!settings_.from.isEmpty())
        return recipients(settings_.from).value(0);
    if (settings_.user.contains(QLatin1Char('@')))
        return recipients(settings_.user).value(0);
    QString host = QSysInfo::machineHostName();
    // Host names may hold characters that an address cannot; if none remain, localhost stands in.
    host.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]")));
    return QStringLiteral("vgnpplad@") + (host.isEmpty() ? QStringLiteral("localhost") : host);
}

// Runs the ordinary file export into a temporary folder and reads back whatever it wrote, since
// one export can give several files, such as a picture per page.
std::vector<MailExporter::Attachment> MailExporter::attachments(const PreparedReport& report) const
{
    std::unique_ptr<Exporter> exporter = Exporter::create(format_);
    if (!exporter)
        throw ExportError(QStringLiteral("Unknown export format \"%1\" (one of %2)")
                              .arg(format_, Exporter::formats().join(QStringLiteral(", "))));
    // Progress and the caller's settings must be in place before the export starts; configure runs
    // last and can therefore override.
    exporter->onProgress = onProgress;
    if (configure)
        configure(*exporter);
    // The folder and its files are deleted when this goes out of scope, so the contents are read
    // into memory before returning.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw ExportError(QStringLiteral("No temporary folder for the e-mail's attachment"), dir.errorString());
    const QString base = safeFileName(report.title);
    exporter->exportToFile(report, dir.filePath(base + QLatin1Char('.') + exporter->format()));
    std::vector<Attachment> files;
    const QFileInfoList written = QDir(dir.path()).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& info : written) {
        QFile f(info.filePath());
        if (!f.open(QIODevice::ReadOnly))
            throw ExportError(QStringLiteral("The attachment %1 cannot be read back").arg(info.fileName()), f.errorString());
        files.push_back({info.fileName(), mimeTypeOf(info.suffix()), f.readAll()});
    }
    if (files.empty())
        throw ExportError(QStringLiteral("The export wrote no file to attach"));
    return files;
}

// Returns the complete message: header fields, the text as first part, one part per attachment and
// the closing boundary. It contacts no server, but the date and random values make each call's
// result different.
QByteArray MailExporter::compose(const MailMessage& message, const std::vector<Attachment>& files) const
{
    const QStringList to = recipients(message.to);
    if (message.subject.contains(QLatin1Char('\r')) || message.subject.contains(QLatin1Char('\n')))
        throw ExportError(QStringLiteral("The e-mail's subject must be one line"));
    // Base64 has no underscore, so no encoded line can be mistaken for this boundary. Its = sign
    // is why the Content-Type field quotes it.
    const QByteArray boundary = "=_vgn_" + QByteArray::number(QRandomGenerator::system()->generate64(), 36);
    const QString from = sender();
    const QByteArray domain = from.section(QLatin1Char('@'), 1).toLatin1();
    QByteArray m;
    const QDateTime now = QDateTime::currentDateTime();
    // The sign is written separately and the digits come from the absolute value: an offset of
    // -210 minutes gives "-0330". The C locale keeps day and month names English, as mail dates
    // require.
    const int offset = now.offsetFromUtc() / 60; // minutes east of UTC
    m += "Date: " + QLocale::c().toString(now, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")).toLatin1() +
         (offset < 0 ? '-' : '+') + QByteArray::number(std::abs(offset) / 60).rightJustified(2, '0') +
         QByteArray::number(std::abs(offset) % 60).rightJustified(2, '0') + "\r\n";
    m += MailHeader::addresses("From", {from});
    m += MailHeader::addresses("To", to);
    m += MailHeader::unstructured("Subject", message.subject);
    // Random bits and the time in milliseconds together keep the identifier unique; the domain is
    // the sender's.
    m += "Message-ID: <" + QByteArray::number(QRandomGenerator::system()->generate64(), 36) + '.' +
         QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + '@' + domain + ">\r\n";
    if (settings_.readConfirmation)
        m += MailHeader::addresses("Disposition-Notification-To", {from});
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    // The empty line ends the part's header. Base64 lets the text hold any character and lines of
    // any length without breaking the mail line limit.
    m += "--" + boundary + "\r\nContent-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lines(message.text.toUtf8());
    for (const Attachment& a : files) {
        m += "--" + boundary + "\r\n";
        m += MailHeader::withParameter("Content-Type", a.mimeType.toLatin1(), "name", a.fileName);
        m += "Content-Transfer-Encoding: base64\r\n";
        m += MailHeader::withParameter("Content-Disposition", "attachment", "filename", a.fileName);
        // The extra line break is the empty line between the part's header and its content;
        // without it the data would be read as header fields.
        m += "\r\n" + base64Lines(a.bytes);
    }
    // The two dashes at the end mark the last boundary, after which readers expect no more parts.
    m += "--" + boundary + "--\r\n";
    // The fields above fold their values; a line that still passes the limit would be cut or
    // refused on its way, so the message is not sent at all.
    for (qsizetype start = 0; start < m.size();) {
        // The length is measured without the CRLF. If no CRLF followed, the rest of the message
        // would count as one line.
        qsizetype end = m.indexOf("\r\n", start);
        if (end < 0)
            end = m.size();
        if (end - start > MailHeader::kLineLimit)
            throw ExportError(QStringLiteral("The e-mail cannot be written: a line of %1 characters (at most %2)")
                                  .arg(end - start)
                                  .arg(MailHeader::kLineLimit),
                              QString::fromLatin1(m.mid(start, 60)));
        start = end + 2;
    }
    return m;
}

// Checks the recipients and server first, so that a mistake there shows before the costly export,
// and composes the whole message before connecting. Returns only when libcurl reports success;
// every other outcome throws ExportError.
void MailExporter::send(const PreparedReport& report, const MailMessage& message)
{
    const QStringList to = recipients(message.to);
    if (settings_.host.isEmpty())
        throw ExportError(QStringLiteral("No mail server given"));
    // A message may ask for its own format; setting it on a copy leaves this exporter's format
    // unchanged for later messages.
    MailExporter chosen = *this;
    if (!message.format.isEmpty())
        chosen.setFormat(message.format);
    const QByteArray body = compose(message, chosen.attachments(report));
    const QString where = QStringLiteral("%1:%2").arg(settings_.host).arg(settings_.port);

    // A static local is initialised once per process even when several threads arrive together,
    // and its result is kept, so later calls do not try again.
    static const bool initialised = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    if (!initialised)
        throw ExportError(QStringLiteral("The mail library could not start"));
    CURL* curl = curl_easy_init();
    if (!curl)
        throw ExportError(QStringLiteral("The mail library could not start"));
    curl_slist* rcpt = nullptr;
    // Captures by reference, so it frees the list as it stands at the end, including entries added
    // below, and also runs when something throws.
    auto cleanup = qScopeGuard([&] {
        curl_slist_free_all(rcpt);
        curl_easy_cleanup(curl);
    });
    // curl_slist_append copies the text, so the temporary string may go at once.
    for (const QString& r : to)
        rcpt = curl_slist_append(rcpt, ('<' + r.toLatin1() + '>').constData());

    // A host with a colon in it is an IPv6 address and needs square brackets in a URL, or its
    // colons would run into the one before the port.
    const QString host = settings_.host.contains(QLatin1Char(':')) && !settings_.host.startsWith(QLatin1Char('['))
                             ? QLatin1Char('[') + settings_.host + QLatin1Char(']')
                             : settings_.host;
    // The login is left out of the URL and given through its own options, so special characters in
    // it need no escaping.
    const QByteArray url = (QLatin1String(settings_.implicitTls ? "smtps://" : "smtp://") + host + QLatin1Char(':') +
                            QString::number(settings_.port) + QLatin1Char('/'))
                               .toUtf8();
    const QByteArray from = '<' + sender().toLatin1() + '>';
    const QByteArray user = settings_.user.toUtf8();
    const QByteArray password = settings_.password.toUtf8();
    char error[CURL_ERROR_SIZE] = {};
    LoginWatch watch;
    watch.wanted = !settings_.user.isEmpty();
    Upload upload{&body, &watch};
    // The loopback decision below rests on these addresses. Pinning hands them to libcurl, so it
    // connects to what was examined instead of looking the name up again. An empty pin leaves the
    // lookup to libcurl.
    const MailServerAddress address = MailServerAddress::resolve(settings_.host, settings_.port);
    const QByteArray pin = address.pinFor(settings_.host, settings_.port);
    curl_slist* pinned = pin.isEmpty() ? nullptr : curl_slist_append(nullptr, pin.constData());
    auto freePin = qScopeGuard([&] { curl_slist_free_all(pinned); });

    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    curl_easy_setopt(curl, CURLOPT_MAIL_FROM, from.constData());
    // libcurl keeps the pointer and does not copy the list, so it must live until the transfer is
    // over.
    curl_easy_setopt(curl, CURLOPT_MAIL_RCPT, rcpt);
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, readUpload);
    curl_easy_setopt(curl, CURLOPT_READDATA, &upload);
    // The options are read as variable arguments, so the value must have exactly the type libcurl
    // expects; hence the casts here and the L suffixes below.
    curl_easy_setopt(curl, CURLOPT_INFILESIZE_LARGE, curl_off_t(body.size()));
    // Makes this a delivery: with recipients but no upload, libcurl would only ask the server to
    // verify them.
    curl_easy_setopt(curl, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, long(settings_.timeoutSeconds));
    // Connecting gets at most 60 seconds of the total: a limit of 300 gives 60, a limit of 30
    // stays 30.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(std::min(settings_.timeoutSeconds, 60)));
    // Keeps libcurl from using signals for its timeouts, which would be unsafe in a program with
    // several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    if (pinned)
        curl_easy_setopt(curl, CURLOPT_RESOLVE, pinned);
    // The dialogue is watched (not logged: the AUTH line carries the password) for the login.
    curl_easy_setopt(curl, CURLOPT_DEBUGFUNCTION, watchDialogue);
    curl_easy_setopt(curl, CURLOPT_DEBUGDATA, &watch);
    // libcurl calls the debug function only in verbose mode; without this the watch would stay
    // empty and every upload that needs a login would be refused.
    curl_easy_setopt(curl, CURLOPT_VERBOSE, 1L);
    // A password travels only under TLS, except to a server whose every address is this machine's.
    const bool login = watch.wanted;
    // CURLUSESSL_ALL fails the transfer when the server offers no STARTTLS. CURLUSESSL_TRY
    // encrypts if it can and goes on otherwise; it applies without a login, over smtps, which is
    // encrypted from the start, and to a loopback server.
    curl_easy_setopt(curl, CURLOPT_USE_SSL,
                     long(login && !settings_.implicitTls && !address.loopback ? CURLUSESSL_ALL : CURLUSESSL_TRY));
    if (login) {
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    }

    const CURLcode result = curl_easy_perform(curl);
    if (result == CURLE_OK)
        return;
    // The error buffer holds the more exact text when libcurl filled it; otherwise the general
    // description of the code is used.
    const QString detail = QString::fromUtf8(error[0] ? error : curl_easy_strerror(result)).trimmed();
    // No AUTH command went out although a login was wanted: either the server offered none, or
    // none of its methods could be used. This comes before the general cases, whose messages would
    // blame the user name or the server's reply.
    if (login && !watch.authSent && (watch.refusedUpload || result == CURLE_LOGIN_DENIED)) {
        if (!watch.offered)
            throw ExportError(QStringLiteral("The mail server %1 offers no login (no AUTH in its answer to EHLO); the "
                                             "login of %2 is configured, so the message was not sent")
                                  .arg(where, settings_.user));
        throw ExportError(QStringLiteral("The mail server %1 offers no login method this program supports (it offers "
                                         "%2); the login of %3 is configured, so the message was not sent")
                              .arg(where, watch.mechanisms.isEmpty() ? QStringLiteral("none") : watch.mechanisms,
                                   settings_.user));
    }
    // Here AUTH was sent but no 235 came back before the upload began. Tested before the switch,
    // where the abort would end up in the default case.
    if (watch.refusedUpload)
        throw ExportError(QStringLiteral("The mail server %1 did not confirm the login of %2; the message was not sent")
                              .arg(where, settings_.user));
    switch (result) {
    case CURLE_LOGIN_DENIED:
        throw ExportError(QStringLiteral("The mail server %1 refused the login of %2").arg(where, settings_.user), detail);
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        throw ExportError(QStringLiteral("The mail server %1 cannot be reached").arg(where), detail);
    case CURLE_OPERATION_TIMEDOUT:
        throw ExportError(QStringLiteral("The mail server %1 did not answer within %2 s").arg(where).arg(settings_.timeoutSeconds),
                          detail);
    // Comes from CURLUSESSL_ALL above, so a login was configured and the connection could not be
    // encrypted.
    case CURLE_USE_SSL_FAILED:
        throw ExportError(QStringLiteral("The mail server %1 offers no encryption; the login is not sent in clear").arg(where),
                          detail);
    // Covers the rest, such as a refused recipient; the detail carries libcurl's own explanation.
    default:
        throw ExportError(QStringLiteral("The mail server %1 did not take the message").arg(where), detail);
    }
}

} // namespace vgn::report
