// Where a mail server name leads, resolved once: the addresses it stands for and whether they
// are all on this machine. The decision that a login may go without STARTTLS rests on the
// addresses (loopback: 127.0.0.0/8 and ::1), never on how the name is spelt, and the
// connection is then made to exactly these addresses, so a second lookup cannot lead elsewhere.
#pragma once

#include <QByteArray>
#include <QStringList>

namespace vgn::report {

struct MailServerAddress
{
    QStringList addresses; // numeric, as the resolver gave them; empty when the name does not resolve
    bool loopback = false; // every address is a loopback address (and there is at least one)

    static MailServerAddress resolve(const QString& host, int port);
    // libcurl's CURLOPT_RESOLVE entry "host:port:addr,..." pinning `host` to these addresses;
    // empty when there is nothing to pin (no address, or the host is an address already).
    QByteArray pinFor(const QString& host, int port) const;
};

} // namespace vgn::report
