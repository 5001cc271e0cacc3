/*
 * Turns login values or a command-line argument into a ConnectionParams, which Database::open
 * later hands to the Qt driver. Both factories pick the dialect first, fill in the fields that
 * dialect uses, and throw ServerError instead of returning a partial result. What they return
 * therefore has a non-empty database name, which Database::ensureOpen tests before it reopens a
 * lost connection. The helpers split host from port and build the conninfo text kept in options.
 */
#include "server/ConnectionParams.h"

#include "server/ServerError.h"

#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace vgn::server {

namespace {
// Cuts at the last colon: "db1:5433" gives host db1 and port 5433, while "db1" leaves port at -1.
// Blank text changes nothing, and "db1:" throws because an empty port is not a number.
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
// libpq's connection keywords a URL may carry besides host, port, user and dbname.
// Secrets (password, sslpassword) are not among them.
const QSet<QString>& urlKeywords()
{
    // Built on the first call and shared afterwards. Keys must be lower case here, since
    // fromArgument lowers the keyword before looking it up.
    static const QSet<QString> keywords = [] {
        QSet<QString> k;
        for (const char* word :
             {"application_name", "fallback_application_name", "connect_timeout", "options", "sslmode",
              "sslrootcert", "sslcert", "sslkey", "sslcrl", "sslcrldir", "sslsni", "sslcompression",
              "ssl_min_protocol_version", "ssl_max_protocol_version", "requiressl", "gssencmode", "krbsrvname",
              "gsslib", "channel_binding", "target_session_attrs", "load_balance_hosts", "keepalives",
              "keepalives_idle", "keepalives_interval", "keepalives_count", "tcp_user_timeout", "passfile",
              "service", "hostaddr", "requirepeer", "require_auth"})
            k.insert(QString::fromLatin1(word));
        return k;
    }();
    return keywords;
}

// A conninfo value: quoted, with \ and \' escaped, as libpq reads it.
QString conninfoValue(const QString& value)
{
    QString v = value;
    // Backslashes go first; in the other order, the ones added before quotes would be doubled in
    // turn. The value it's becomes 'it\'s'.
    v.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    v.replace(QLatin1Char('\''), QLatin1String("\\'"));
    return QLatin1Char('\'') + v + QLatin1Char('\'');
}

} // namespace

ConnectionParams ConnectionParams::fromLogin(const QString& protocol, const QString& alias, const QString& server,
                                         const QString& user, const QString& password)
{
    ConnectionParams params;
    const QString p = protocol.trimmed().toUpper();
    if (p == QLatin1String("SQLITE")) {
        // Server, user and password are ignored for SQLite.
        params.dialect = Dialect::SQLite;
        params.database = alias.trimmed();
    } else if (p == QLatin1String("PGSQL")) {
        params.dialect = Dialect::PostgreSQL;
        params.database = alias.trimmed();
        splitHostPort(server, params);
        params.user = user.trimmed();
        // Kept untrimmed, unlike the other values, because blanks can be part of a password.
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
    // The prefix test is case-sensitive, and text without either prefix is taken as a file path.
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
    // Without a port this stays -1, and Database::open then sets none.
    params.port = url.port(-1);
    params.user = url.userName(QUrl::FullyDecoded);
    const QString authority = a.mid(a.indexOf(QLatin1String("://")) + 3).section(QLatin1Char('/'), 0, 0)
                                  .section(QLatin1Char('?'), 0, 0);
    if (authority.contains(QLatin1Char('@')) && authority.section(QLatin1Char('@'), 0, -2).contains(QLatin1Char(':')))
        throw ServerError(QStringLiteral("La URL de PostgreSQL no puede llevar la contraseña: se toma de la "
                                         "variable PGPASSWORD o del archivo ~/.pgpass"));
    // Drops the leading slash: "/ventas" gives "ventas".
    params.database = url.path(QUrl::FullyDecoded).mid(1);
    const QUrlQuery query(url);
    QStringList options;
    // Runs after the URL's own parts are stored, so "?host=db2" replaces the host before the path.
    for (const auto& [rawKey, rawValue] : query.queryItems(QUrl::FullyDecoded)) {
        const QString key = rawKey.trimmed().toLower();
        const QString value = rawValue;
        if (key == QLatin1String("host")) {
            params.host = value;
        } else if (key == QLatin1String("port")) {
            bool ok = false;
            params.port = value.toInt(&ok);
            if (!ok || params.port <= 0 || params.port > 65535)
                throw ServerError(QStringLiteral("Puerto no válido en la URL de PostgreSQL"));
        } else if (key == QLatin1String("user")) {
            params.user = value;
        } else if (key == QLatin1String("dbname")) {
            params.database = value;
        } else if (key == QLatin1String("password") || key == QLatin1String("sslpassword")) {
            throw ServerError(QStringLiteral("La URL de PostgreSQL no puede llevar la contraseña: se toma de la "
                                             "variable PGPASSWORD o del archivo ~/.pgpass"));
        } else if (urlKeywords().contains(key)) {
            // The driver splits its options at ";": a value holding one cannot pass whole.
            if (value.contains(QLatin1Char(';')))
                throw ServerError(QStringLiteral("Valor no válido para %1 en la URL de PostgreSQL").arg(key));
            // connect_timeout=5 is stored as connect_timeout='5'; Database::open finds that
            // keyword and does not add its default of 10.
            options << key + QLatin1Char('=') + conninfoValue(value);
        } else {
            throw ServerError(QStringLiteral("Opción desconocida en la URL de PostgreSQL: %1").arg(rawKey));
        }
    }
    params.options = options.join(QLatin1Char(' '));
    // Checked only now, because dbname in the query may supply a name the path lacks.
    if (params.database.isEmpty())
        throw ServerError(QStringLiteral("La URL de PostgreSQL no nombra la base de datos"));
    return params;
}

QString ConnectionParams::describe() const
{
    if (dialect == Dialect::SQLite)
        return QStringLiteral("sqlite:%1").arg(database);
    // localhost and 5432 are filled in for display only; the fields keep their empty host and -1.
    return QStringLiteral("postgresql://%1@%2:%3/%4")
        .arg(user, host.isEmpty() ? QStringLiteral("localhost") : host)
        .arg(port > 0 ? port : 5432)
        .arg(database);
}

} // namespace vgn::server
