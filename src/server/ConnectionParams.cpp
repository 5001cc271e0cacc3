#include "server/ConnectionParams.h"

#include "server/ServerError.h"

#include <QUrl>
#include <QUrlQuery>

namespace vgn::server {

namespace {
void splitHostPort(const QString& text, ConnectionParams& params)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return;
    const int colon = t.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) {
        params.host = t;
        return;
    }
    bool ok = false;
    const int port = t.mid(colon + 1).toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        throw ServerError(QStringLiteral("Servidor de base de datos no válido: %1").arg(t));
    params.host = t.left(colon);
    params.port = port;
}
} // namespace

ConnectionParams ConnectionParams::fromLogin(const QString& protocol, const QString& alias, const QString& server,
                                         const QString& user, const QString& password)
{
    ConnectionParams params;
    const QString p = protocol.trimmed().toUpper();
    if (p == QLatin1String("SQLITE")) {
        params.dialect = Dialect::SQLite;
        params.database = alias.trimmed();
    } else if (p == QLatin1String("PGSQL")) {
        params.dialect = Dialect::PostgreSQL;
        params.database = alias.trimmed();
        splitHostPort(server, params);
        params.user = user.trimmed();
        params.password = password;
    } else {
        throw ServerError(QStringLiteral("Protocolo de conexión no soportado: %1").arg(protocol));
    }
    if (params.database.isEmpty())
        throw ServerError(QStringLiteral("No se indicó la base de datos (alias de conexión vacío)"));
    return params;
}

ConnectionParams ConnectionParams::fromArgument(const QString& argument)
{
    ConnectionParams params;
    const QString a = argument.trimmed();
    if (a.isEmpty())
        throw ServerError(QStringLiteral("No se indicó la base de datos"));
    if (!a.startsWith(QLatin1String("postgresql://")) && !a.startsWith(QLatin1String("postgres://"))) {
        params.dialect = Dialect::SQLite;
        params.database = a;
        return params;
    }
    const QUrl url(a, QUrl::StrictMode);
    if (!url.isValid())
        throw ServerError(QStringLiteral("URL de PostgreSQL no válida"));
    params.dialect = Dialect::PostgreSQL;
    params.host = url.host();
    params.port = url.port(-1);
    params.user = url.userName();
    params.password = url.password();
    params.database = url.path().mid(1);
    const QUrlQuery query(url);
    if (query.hasQueryItem(QStringLiteral("host")))
        params.host = query.queryItemValue(QStringLiteral("host"));
    if (query.hasQueryItem(QStringLiteral("port"))) {
        bool ok = false;
        params.port = query.queryItemValue(QStringLiteral("port")).toInt(&ok);
        if (!ok)
            throw ServerError(QStringLiteral("Puerto no válido en la URL de PostgreSQL"));
    }
    if (params.database.isEmpty())
        throw ServerError(QStringLiteral("La URL de PostgreSQL no nombra la base de datos"));
    return params;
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
