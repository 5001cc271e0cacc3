/*
 * Routes a client's requests to one database connection, which all calls share. Reads and row
 * updates find their provider in the catalog and hand it that connection; calls by name are
 * matched against a short fixed list. These paths run their database work through one wrapper that
 * lets the connection recover after a ServerError, so connect has to come first.
 */
#include "server/ApplicationServer.h"

#include "base/TransactionGuard.h"

#include "server/Schema.h"
#include "server/ServerError.h"
#include "server/SqlText.h"

#include <QFileInfo>

namespace vgn::server {

ApplicationServer::ApplicationServer()
{
    // Without TZ the C library looks at /etc/localtime again for every local date-time it
    // converts, which dominates reading large results. Naming the same zone file keeps
    // the zone and drops the repeated look-ups.
    if (qEnvironmentVariableIsEmpty("TZ") && QFileInfo::exists(QStringLiteral("/etc/localtime")))
        qputenv("TZ", ":/etc/localtime");
}

void ApplicationServer::connect(const ConnectionParams& params) { db_.open(params); }

void ApplicationServer::disconnect() { db_.close(); }

// Only ServerError triggers the recovery; other exceptions pass straight through. The return type
// follows the callable, so the same wrapper serves open, which yields rows, and the updates, which
// yield nothing.
template <typename Fn>
auto ApplicationServer::guarded(Fn fn) -> decltype(fn())
{
    try {
        return fn();
    } catch (const ServerError&) {
        db_.recoverIfBroken();
        throw;
    }
}

ResultSet ApplicationServer::open(const QString& provider, const QString& statement, const QVariantMap& params,
                                  int company)
{
    const Provider& p = catalog_.provider(provider);
    return guarded([&] { return p.open(db_, statement, params, company); });
}

void ApplicationServer::applyUpdates(const QString& provider, const QList<RowChange>& changes)
{
    const Provider& p = catalog_.provider(provider);
    if (changes.isEmpty())
        return;
    guarded([&] {
        // Declared inside the lambda so that, on a throw, the guard is destroyed before guarded's
        // handler calls recoverIfBroken. Outside it, that order would be reversed.
        TransactionGuard transaction(db_);
        p.apply(db_, changes);
        transaction.commit();
    });
}

QDateTime ApplicationServer::serverTime() const
{
    // Whole milliseconds survive every driver's round trip unchanged.
    return QDateTime::currentDateTime();
}

QVariant ApplicationServer::callMethod(const QString& method, QVariantList& arguments)
{
    if (method.compare(QLatin1String("BuscarFechaServidor"), Qt::CaseInsensitive) == 0)
        return QVariant(serverTime());
    if (method.compare(QLatin1String("EjecutarSQL"), Qt::CaseInsensitive) == 0) {
        if (arguments.size() != 3)
            throw ServerError(QStringLiteral("EjecutarSQL espera tres argumentos"));
        // The first argument is itself a list, the statement followed by its values in order:
        // [sql, 5, 7] runs sql with [5, 7]. executeClient throws if the count differs from the
        // statement's parameters.
        const QVariantList call = arguments[0].toList();
        if (call.isEmpty() || call.first().toString().trimmed().isEmpty())
            throw ServerError(QStringLiteral("EjecutarSQL: falta la sentencia"));
        const QString statement = call.first().toString();
        const QVariantList values = call.mid(1);
        guarded([&] { db_.executeClient(statement, values); });
        // Reached only after success; a failed statement leaves the caller's arguments untouched.
        arguments[1] = QVariantList();
        arguments[2] = QString();
        return QVariant();
    }
    throw ServerError(QStringLiteral("El servidor de aplicaciones no tiene el método %1").arg(method));
}

void ApplicationServer::beginAction() { db_.begin(); }
void ApplicationServer::commitAction() { db_.commit(); }
void ApplicationServer::rollbackAction() { db_.rollback(); }

void ApplicationServer::createSchema()
{
    TransactionGuard transaction(db_);
    for (const QString& statement : Schema::instance().createStatements(db_.dialect()))
        db_.executePlain(statement);
    QStringList tables;
    for (const TableDef& table : Schema::instance().tables())
        tables << table.name;
    // Granted before the commit, so the tables and the client role's rights on them belong to one
    // transaction.
    db_.grantClientRole(tables);
    transaction.commit();
}

} // namespace vgn::server
