/*
 * Gives each test its own database on SQLite or PostgreSQL, with two ways into it. The constructor
 * makes the database and opens `direct_`, through which exec(), scalar() and count() work.
 * server() connects an application server to the same `params_` on first use, and createSchema()
 * and seedDemo() go through that one. cutConnection() and restoreConnection() work as a pair, and
 * the destructor closes both connections before it drops a PostgreSQL database.
 */
#include "TestDatabase.h"

#include "SkipMissing.h"

#include "server/DemoData.h"
#include "server/ServerError.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QSqlQuery>
#include <QTest>

namespace vgn::testing {

namespace {
// Shared by both backends and by every TestDatabase of the process. With the process id it keeps
// names apart on a common server: the first database of process 4242 is vgn_t_4242_0.
QAtomicInt counter;
bool warned = false;
} // namespace

bool postgresAvailable() { return !qgetenv("VGN_TEST_PG_URL").isEmpty(); }

void addBackendRows()
{
    QTest::addColumn<QString>("backend");
    QTest::newRow("sqlite") << QStringLiteral("sqlite");
    if (postgresAvailable())
        QTest::newRow("postgres") << QStringLiteral("postgres");
    else if (runsUnderCi())
        // Under CI the PostgreSQL rows are part of what the run claims, so their absence fails it.
        QTest::qFail(missingText("the PostgreSQL server of scripts/with-postgres.sh (VGN_TEST_PG_URL)").constData(),
                     __FILE__, __LINE__);
    else if (!warned) {
        warned = true;
        qWarning("VGN_TEST_PG_URL is not set: the PostgreSQL rows are not run");
    }
}

TestDatabase::TestDatabase(const QString& backend, const QString& folder)
{
    if (backend == QLatin1String("postgres")) {
        admin_ = server::ConnectionParams::fromArgument(QString::fromLocal8Bit(qgetenv("VGN_TEST_PG_URL")));
        pgName_ = QStringLiteral("vgn_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddRelaxed(1));
        server::Database admin;
        admin.open(admin_);
        admin.executePlain(QStringLiteral("CREATE DATABASE %1").arg(pgName_));
        params_ = admin_;
        params_.database = pgName_;
    } else {
        params_.dialect = server::Dialect::SQLite;
        const QString name = QStringLiteral("test-%1.db").arg(counter.fetchAndAddRelaxed(1));
        params_.database = folder.isEmpty() ? dir_.filePath(name) : QDir(folder).filePath(name);
    }
    direct_ = std::make_unique<server::Database>();
    direct_->open(params_);
}

TestDatabase::~TestDatabase()
{
    // Both connections go before the drop, and FORCE ends sessions that are still open. A failed
    // drop is just a warning, because an exception leaving a destructor would end the test
    // program.
    direct_.reset();
    if (server_) {
        server_->disconnect();
        server_.reset();
    }
    if (!pgName_.isEmpty()) {
        try {
            server::Database admin;
            admin.open(admin_);
            admin.executePlain(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName_));
        } catch (const std::exception& e) {
            qWarning("could not drop test database: %s", e.what());
        }
    }
}

std::shared_ptr<server::ApplicationServer> TestDatabase::server()
{
    if (!server_) {
        server_ = std::make_shared<server::ApplicationServer>();
        server_->connect(params_);
    }
    return server_;
}

void TestDatabase::createSchema() { server()->createSchema(); }

void TestDatabase::seedDemo() { server::createDemoData(*server()); }

void TestDatabase::exec(const QString& statement, const QVariantList& values)
{
    // On PostgreSQL cutConnection() ends this connection's session too, so it gets a chance to
    // recover before each statement.
    direct_->recoverIfBroken();
    direct_->executePositional(statement, values);
}

QVariant TestDatabase::scalar(const QString& statement, const QVariantList& values)
{
    direct_->recoverIfBroken();
    QSqlQuery& q = direct_->executePositional(statement, values);
    // A query without rows gives an invalid QVariant, which count() would turn into 0.
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish(); // an unfinished SQLite statement would keep its read snapshot open
    return v;
}

void TestDatabase::cutConnection()
{
    if (params_.dialect == server::Dialect::PostgreSQL) {
        server::Database admin;
        admin.open(admin_);
        admin.executePositional(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                               "WHERE datname = :DB AND pid <> pg_backend_pid()"),
                                {params_.database});
        return;
    }
    // Closed before the rename, since an open file stays usable under its new name.
    if (server_)
        server_->database().close();
    QDir().rename(params_.database, params_.database + QStringLiteral(".away"));
    QDir().mkdir(params_.database); // a folder where the file was: opening it fails
}

void TestDatabase::restoreConnection()
{
    if (params_.dialect == server::Dialect::PostgreSQL)
        return;
    // The folder has to go first: QDir::rename() does not replace something that exists.
    QDir().rmdir(params_.database);
    QDir().rename(params_.database + QStringLiteral(".away"), params_.database);
}

int TestDatabase::count(const QString& table, const QString& where, const QVariantList& values)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM %1").arg(table);
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    return scalar(sql, values).toInt();
}

} // namespace vgn::testing
