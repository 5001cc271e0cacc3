// The application server: named providers over one database, the server methods
// called by name, and the transaction of the user action in progress. It knows nothing
// of client datasets; a separate process could host it unchanged.
#pragma once

#include "server/ConnectionParams.h"
#include "server/Database.h"
#include "server/ProviderCatalog.h"

#include <QDateTime>

namespace vgn::server {

class ApplicationServer
{
public:
    ApplicationServer();

    void connect(const ConnectionParams& params);
    void disconnect();
    bool isConnected() const { return db_.isOpen(); }
    Database& database() { return db_; }
    const ProviderCatalog& providers() const { return catalog_; }

    // Rows of a provider for a statement (empty: the provider's own) and parameters.
    ResultSet open(const QString& provider, const QString& statement, const QVariantMap& params, int company = -1);
    // Posted and deleted rows to the provider's table, in one transaction (joined to the
    // action in progress, if any). Throws ServerError; nothing is written then.
    void applyUpdates(const QString& provider, const QList<RowChange>& changes);
    // A server method by name: "BuscarFechaServidor", "EjecutarSQL". Arguments pass by
    // reference, as the methods' callers expect.
    QVariant callMethod(const QString& method, QVariantList& arguments);

    // The user action's transaction: everything between begin and commit writes together.
    void beginAction();
    void commitAction();
    void rollbackAction();

    QDateTime serverTime() const;

    // Creates every table and index (idempotent).
    void createSchema();

private:
    template <typename Fn>
    auto guarded(Fn fn) -> decltype(fn());

    Database db_;
    ProviderCatalog catalog_;
};

} // namespace vgn::server
