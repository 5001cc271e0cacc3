/*
 * Turns a host name into numeric addresses in one resolver call and works out whether they all
 * belong to the loopback interface. resolve() fills the list and the flag together, and pinFor()
 * later formats that same list for libcurl, so it gives nothing useful before a resolve. Both
 * strip the brackets of an IPv6 literal where the system calls need the plain address.
 */
#include "report/export/MailServerAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace vgn::report {

namespace {

bool isLoopback(const sockaddr* address)
{
    if (address->sa_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr) >> 24) == 127;
    if (address->sa_family == AF_INET6)
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
    return false;
}

QString bare(const QString& host)
{
    return host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')) ? host.mid(1, host.size() - 2) : host;
}

bool isNumeric(const QString& host)
{
    const QByteArray text = bare(host).toLatin1();
    // The 16 bytes of an in6_addr also hold the 4 that the AF_INET parse writes.
    in6_addr scratch{};
    return ::inet_pton(AF_INET, text.constData(), &scratch) == 1 || ::inet_pton(AF_INET6, text.constData(), &scratch) == 1;
}

} // namespace

MailServerAddress MailServerAddress::resolve(const QString& host, int port)
{
    MailServerAddress result;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(bare(host).toUtf8().constData(), QByteArray::number(port).constData(), &hints, &found) != 0)
        return result;
    bool allLoopback = true;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        const void* raw = nullptr;
        if (a->ai_family == AF_INET)
            raw = &reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
        else if (a->ai_family == AF_INET6)
            raw = &reinterpret_cast<const sockaddr_in6*>(a->ai_addr)->sin6_addr;
        char text[INET6_ADDRSTRLEN] = {};
        if (!raw || !::inet_ntop(a->ai_family, raw, text, sizeof text))
            continue;
        allLoopback = allLoopback && isLoopback(a->ai_addr);
        const QString address = QString::fromLatin1(text);
        if (!result.addresses.contains(address))
            result.addresses << address;
    }
    ::freeaddrinfo(found);
    // allLoopback starts true, so an empty list would pass without the second test.
    result.loopback = allLoopback && !result.addresses.isEmpty();
    return result;
}

QByteArray MailServerAddress::pinFor(const QString& host, int port) const
{
    if (addresses.isEmpty() || isNumeric(host))
        return {};
    QStringList entries;
    for (const QString& a : addresses)
        entries << (a.contains(QLatin1Char(':')) ? QLatin1Char('[') + a + QLatin1Char(']') : a);
    return (host + QLatin1Char(':') + QString::number(port) + QLatin1Char(':') + entries.join(QLatin1Char(','))).toUtf8();
}

} // namespace vgn::report
