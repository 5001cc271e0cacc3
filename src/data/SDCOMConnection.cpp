/*
 * Forwards opens, row changes and named method calls to one shared application server, counting
 * each as a round trip before it is sent. Action scopes bracket the server's transaction and keep
 * a nesting depth here, so registered undos wait for the outermost scope to end.
 */
#include "data/SDCOMConnection.h"

#include "data/DataError.h"

namespace vgn::data {

SDCOMConnection::SDCOMConnection(QObject* parent) : QObject(parent) {}

SDCOMConnection::~SDCOMConnection() = default;

void SDCOMConnection::open(const server::ConnectionParams& params)
{
    // The new server is stored only after connect returns, so a connect that throws leaves the
    // previous one in place.
    auto server = std::make_shared<server::ApplicationServer>();
    server->connect(params);
    server_ = std::move(server);
}

void SDCOMConnection::attach(std::shared_ptr<server::ApplicationServer> server) { server_ = std::move(server); }

void SDCOMConnection::close() { server_.reset(); }

bool SDCOMConnection::isConnected() const { return server_ && server_->isConnected(); }

server::ApplicationServer& SDCOMConnection::appServer()
{
    if (!server_)
        throw DataError(QStringLiteral("No hay conexión con el servidor de aplicaciones %1").arg(serverName_));
    return *server_;
}

void SDCOMConnection::request(const QString& what)
{
    ++roundTrips_;
    if (onRequest)
        onRequest(what);
}

server::ResultSet SDCOMConnection::open(const QString& provider, const QString& statement, const QVariantMap& params)
{
    // Resolving the server first means a call without one throws before it is counted or
    // announced.
    server::ApplicationServer& s = appServer();
    request(provider);
    return s.open(provider, statement, params, currentCompany ? currentCompany() : -1);
}

void SDCOMConnection::applyUpdates(const QString& provider, const QList<server::RowChange>& changes)
{
    server::ApplicationServer& s = appServer();
    request(provider);
    s.applyUpdates(provider, changes);
}

QVariant SDCOMConnection::call(const QString& method, QVariantList& arguments)
{
    server::ApplicationServer& s = appServer();
    request(method);
    return s.callMethod(method, arguments);
}

QVariant SDCOMConnection::call(const QString& method)
{
    QVariantList none;
    return call(method, none);
}

void SDCOMConnection::onActionRollback(std::function<void()> undo)
{
    // Outside an action the undo is dropped, not run.
    if (actionDepth_ > 0 && undo)
        undos_.push_back(std::move(undo));
}

void SDCOMConnection::endAction(bool committed)
{
    // One failure marks the whole action: if an inner scope fails and the outer one commits, depth
    // goes 2, 1, 0 and the undos still run.
    if (!committed)
        actionFailed_ = true;
    if (--actionDepth_ > 0)
        return;
    const bool failed = actionFailed_;
    actionFailed_ = false;
    std::vector<std::function<void()>> undos;
    // Emptying the member first lets an undo start another action with a clean list.
    undos.swap(undos_);
    if (!failed)
        return;
    for (auto it = undos.rbegin(); it != undos.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
            // An undo runs while the action's own failure is on its way to the person; it
            // must not replace that failure.
        }
    }
}

SDCOMConnection::ActionScope::ActionScope(SDCOMConnection* connection) : connection_(connection)
{
    if (connection_) {
        // If this throws, the depth is untouched, which matters because the destructor won't run.
        connection_->appServer().beginAction();
        ++connection_->actionDepth_;
    }
}

SDCOMConnection::ActionScope::~ActionScope()
{
    if (!connection_ || done_)
        return;
    // The connection may have been closed meanwhile; the depth must drop regardless.
    if (connection_->server_)
        connection_->server_->rollbackAction();
    connection_->endAction(false);
}

void SDCOMConnection::ActionScope::commit()
{
    // Set before committing so that the destructor won't end the action a second time when the
    // commit throws.
    done_ = true;
    if (!connection_)
        return;
    try {
        connection_->appServer().commitAction();
    } catch (...) {
        connection_->endAction(false);
        throw;
    }
    connection_->endAction(true);
}

} // namespace vgn::data
