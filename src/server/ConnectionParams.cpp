#include "server/ConnectionParams.h"

#include "server/ServerError.h"

#include <QUrl>
#include <QUrlQuery>

namespace vgn::server {

namespace {
void splitHostPort(const QString& text, ConnectionParams& spec)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        spec.host = t;
        return;
    }
    bool ok = false;
    const int port = t.mid(colon + 1).toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        throw ServerError(QStringLiteral("Servidor de base de datos no válido: %1").arg(t));
    spec.host = t.left(colon);
    spec.port = port;
}
} // namespace

ConnectionParams ConnectionParams::fromLogin(const QString& protocol, const QString& alias, const QString& server,
                                         const QString& user, const QString& password)
{
    ConnectionParams spec;
    const QString p = protocol.trimmed().toUpper();
    if (p == QLatin1String("SQLITE")) {
        spec.dialect = Dialect::SQLite;
        spec.database = alias.trimmed();
    } else if (p == QLatin1String("PGSQL")) {
        spec.dialect = Dialect::PostgreSQL;
        spec.database = alias.trimmed();
        splitHostPort(server, spec);
        spec.user = user.trimmed();
        spec.password = password;
    } else {
        throw ServerError(QStringLiteral("Protocolo de conexión no soportado: %1").arg(protocol));
    }
    if (spec.database.isEmpty())
        throw ServerError(QStringLiteral("No se indicó la base de datos (alias de conexión vacío)"));
    return spec;
}

ConnectionParams ConnectionParams::fromArgument(const QString& argument)
{
    ConnectionParams spec;
    const QString a = argument.trimmed();
    if (a.isEmpty())
        throw ServerError(QStringLiteral("No se indicó la base de datos"));
    if (!a.startsWith(QLatin1String("postgresql://")) && !a.startsWith(QLatin1String("postgres://"))) {
        spec.dialect = Dialect::SQLite;
        spec.database = a;
        return spec;
    }
    const QUrl url(a, QUrl::StrictMode);
    if (!url.isValid())
        throw ServerError(QStringLiteral("URL de PostgreSQL no válida"));
    spec.dialect = Dialect::PostgreSQL;
    spec.host = url.host();
    spec.port = url.port(-1);
    spec.user = url.userName();
    spec.password = url.password();
    spec.database = url.path().mid(1);
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("host")))
        spec.host = query.queryItemValue(QStringLiteral("host"));
    if (query.hasQueryItem(QStringLiteral("port"))) {
        bool ok = false;
        spec.port = query.queryItemValue(QStringLiteral("port")).toInt(&ok);
        if (!ok)
            throw ServerError(QStringLiteral("Puerto no válido en la URL de PostgreSQL"));
    }
    if (spec.database.isEmpty())
        throw ServerError(QStringLiteral("La URL de PostgreSQL no nombra la base de datos"));
    return spec;
}

QString ConnectionParams::describe() const
{
    if (dialect == Dialect::SQLite)
        return QStringLiteral("sqlite:%1").arg(database);
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(user, host.isEmpty() ? QStringLiteral("localhost") : host)
        .arg(port > 0 ? port : 5432)
        .arg(database);
}

} // namespace vgn::server
