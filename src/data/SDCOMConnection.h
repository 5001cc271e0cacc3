// The connection to the application server. Datasets send their opens and changes
// through it; the server methods are called on it by name. It counts every request
// (round trip) and opens the transaction of a user action.
#pragma once

#include "server/ApplicationServer.h"

#include <QObject>
#include <functional>
#include <memory>
#include <vector>

namespace vgn::data {

class SDCOMConnection : public QObject
{
    Q_OBJECT
public:
    explicit SDCOMConnection(QObject* parent = nullptr);
    ~SDCOMConnection() override;

    // Identities of the application server, as the stored definitions name them.
    QString serverGUID() const { return serverGUID_; }
    void setServerGUID(const QString& guid) { serverGUID_ = guid; }
    QString serverName() const { return serverName_; }
    void setServerName(const QString& name) { serverName_ = name; }

    // Connects to a database through a new in-process application server.
    void open(const server::ConnectionParams& params);
    // Uses an application server that someone else owns (tests, a shared server).
    void attach(std::shared_ptr<server::ApplicationServer> server);
    void close();
    bool isConnected() const;
    server::ApplicationServer& appServer(); // throws DataError when not connected

    // The company the requests speak for; providers limited by company use it. -1: none.
    std::function<int()> currentCompany;

    server::ResultSet open(const QString& provider, const QString& statement, const QVariantMap& params);
    void applyUpdates(const QString& provider, const QList<server::RowChange>& changes);
    // Late-bound call of a server method by name; arguments pass by reference.
    QVariant call(const QString& method, QVariantList& arguments);
    QVariant call(const QString& method);

    int roundTrips() const { return roundTrips_; }
    void resetRoundTrips() { roundTrips_ = 0; }
    // Called once per request with the provider or method name (tests count them).
    std::function<void(const QString&)> onRequest;

    // Client state that a user action changes ahead of its commit (a row taken out of a
    // list, say) registers how to put it back: the undos run, newest first, when the
    // outermost action ends without committing, and are dropped when it commits.
    void onActionRollback(std::function<void()> undo);
    // Whether a user action's transaction is open: a change committed inside it is written
    // for good only when the outermost action commits.
    bool inAction() const { return actionDepth_ > 0; }

    // The transaction of one user action. Nested scopes join the outermost one.
    class ActionScope
    {
    public:
        explicit ActionScope(SDCOMConnection* connection);
        ~ActionScope();
        ActionScope(const ActionScope&) = delete;
        ActionScope& operator=(const ActionScope&) = delete;
        void commit();

    private:
        SDCOMConnection* connection_;
        bool done_ = false;
    };

private:
    void request(const QString& what);
    void endAction(bool committed);

    QString serverGUID_;
    QString serverName_;
    std::shared_ptr<server::ApplicationServer> server_;
    int roundTrips_ = 0;
    int actionDepth_ = 0;
    bool actionFailed_ = false;
    std::vector<std::function<void()>> undos_;
};

} // namespace vgn::data
