// A throwaway SMTP server on loopback for the e-mail tests (Debian's python3-aiosmtpd, started
// on a free port by tests/report/smtp_sink.py): each message it takes is stored in a
// folder, with its recipients, its subject and every attachment decoded.
#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vgn::testing {

inline bool haveSmtpSink()
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QStringLiteral("import aiosmtpd")});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A loopback port on which nothing listens: bound once, then closed.
inline int closedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
    ::close(fd);
    return ntohs(a.sin_port);
}

// The sink runs while this object lives. With a login and password it requires that login.
class SmtpSink
{
public:
    explicit SmtpSink(const QStringList& login = {})
    {
        process_.start(QStringLiteral("/usr/bin/python3"),
                       QStringList{QStringLiteral(VGN_SMTP_SINK_SCRIPT), folder_.path()} + login);
        if (process_.waitForReadyRead(20000))
            port_ = process_.readLine().trimmed().toInt();
    }
    ~SmtpSink()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }
    SmtpSink(const SmtpSink&) = delete;
    SmtpSink& operator=(const SmtpSink&) = delete;

    int port() const { return port_; }
    QString file(const QString& name) const { return folder_.filePath(name); }
    QByteArray read(const QString& name) const
    {
        QFile f(file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    int messages() const { return int(QDir(folder_.path()).entryList({QStringLiteral("*.eml")}).size()); }
    // The decoded attachments' files, "attachment-" and the attachment's name.
    QStringList attachments() const { return QDir(folder_.path()).entryList({QStringLiteral("attachment-*")}); }
    QString errors() { return QString::fromUtf8(process_.readAllStandardError()); }

private:
    QTemporaryDir folder_;
    QProcess process_;
    int port_ = 0;
};

} // namespace vgn::testing
