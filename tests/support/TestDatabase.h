// Fresh databases for tests: a new SQLite file, or a new database on the PostgreSQL
// server the test command started (VGN_TEST_PG_URL). Test programs run their cases once
// per backend through QTest's global data.
#pragma once

#include "server/ApplicationServer.h"
#include "server/ConnectionParams.h"

#include <QTemporaryDir>
#include <memory>

namespace vgn::testing {

// Adds the column "backend" and one row per available backend; call it from
// initTestCase_data(). Without VGN_TEST_PG_URL only "sqlite" is added (a warning says so),
// and under CI the test program fails.
void addBackendRows();
bool postgresAvailable();

class TestDatabase
{
public:
    // `backend` is the global data column: QFETCH_GLOBAL(QString, backend). A SQLite file
    // is made in `folder` when one is given (a small file system, say).
    explicit TestDatabase(const QString& backend, const QString& folder = QString());
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    const server::ConnectionParams& params() const { return params_; }
    // An application server connected to this database (created on first use).
    std::shared_ptr<server::ApplicationServer> server();
    void createSchema();
    void seedDemo();
    // Runs a statement directly on the database (fixtures, checks), values bound in order.
    void exec(const QString& statement, const QVariantList& values = {});
    // The first column of the first row of a query (checks).
    QVariant scalar(const QString& statement, const QVariantList& values = {});
    // Takes the database away from the application server as a crash or a network cut
    // would (PostgreSQL: its sessions are terminated; SQLite: the file disappears), and
    // brings it back.
    void cutConnection();
    void restoreConnection();
    int count(const QString& table, const QString& where = QString(), const QVariantList& values = {});

private:
    QTemporaryDir dir_;
    server::ConnectionParams params_;
    server::ConnectionParams admin_;
    QString pgName_;
    std::shared_ptr<server::ApplicationServer> server_;
    std::unique_ptr<server::Database> direct_;
};

} // namespace vgn::testing
