// E-mail export: the report exported in a chosen format (PDF by default) and sent as the
// attachment of one message over SMTP through libcurl. STARTTLS is used whenever the server
// offers it, and required when a login is sent to a server that is not on this machine. The
// message fields come from whoever asked the person (the e-mail dialog); the password from a
// secret store or the environment, never from a command line; it is never logged or shown.
#pragma once

#include "report/layout/PreparedReport.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace vgn::report {

class Exporter;

// What the e-mail dialog asks for.
struct MailMessage
{
    QString to;      // one or more addresses, separated by "," or ";"
    QString subject;
    QString text;    // the message body
    QString format = QString(); // the attachment's export format; empty: the exporter's (PDF unless set)
};

struct SmtpSettings
{
    QString host;
    int port = 25;
    bool implicitTls = false; // smtps: TLS from the first byte (port 465 usually)
    QString user;             // empty: no login
    QString password;
    QString from;             // empty: the user when it is an address, else "vgnpplad@<host name>"
    int timeoutSeconds = 60;
    bool readConfirmation = false; // ask the recipient's program for a read receipt

    // "smtp://[user[:password]@]host[:port]" or "smtps://..."; a bare "host[:port]" is smtp.
    // Throws ExportError for anything else.
    static SmtpSettings fromUrl(const QString& url);
};

class MailExporter
{
public:
    explicit MailExporter(SmtpSettings settings) : settings_(std::move(settings)) {}

    // The export format of the attachment ("pdf" unless set); any name Exporter::create takes.
    void setFormat(const QString& format) { format_ = format; }
    QString format() const { return format_; }
    std::function<void(int done, int total)> onProgress;
    // Called with the attachment's exporter before it runs (PDF document information, say).
    std::function<void(Exporter&)> configure;

    // Exports the report (in the message's format when it names one), composes the message and
    // sends it. Throws ExportError with the reason (bad address, export failure, server
    // unreachable, login refused, message refused); on any error before the server accepted the
    // message, nothing is sent.
    void send(const PreparedReport& report, const MailMessage& message);

    // The files of the export, named for the attachment, with their bytes.
    struct Attachment
    {
        QString fileName;
        QString mimeType;
        QByteArray bytes;
    };
    std::vector<Attachment> attachments(const PreparedReport& report) const;
    // The whole message as it goes over the wire (CR LF line ends, base64 parts).
    QByteArray compose(const MailMessage& message, const std::vector<Attachment>& files) const;
    // The recipients of `to`, each checked; throws ExportError for an empty or malformed one.
    static QStringList recipients(const QString& to);
    QString sender() const;

private:
    SmtpSettings settings_;
    QString format_ = QStringLiteral("pdf");
};

} // namespace vgn::report
