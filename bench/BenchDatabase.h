// The database a benchmark runs on: a fresh SQLite file by default, or a throwaway
// database on the PostgreSQL server named by `--postgres URL` (or VGN_BENCH_PG_URL),
// created for the run and dropped afterwards. The password comes from PGPASSWORD, read by
// libpq itself, as the URL may not hold one.
#pragma once

#include "server/ConnectionParams.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>

class BenchDatabase
{
public:
    BenchDatabase(int argc, char** argv)
    {
        QString url = qEnvironmentVariable("VGN_BENCH_PG_URL");
        for (int i = 1; i + 1 < argc; ++i)
            if (std::strcmp(argv[i], "--postgres") == 0)
                url = QString::fromLocal8Bit(argv[i + 1]);
        if (url.isEmpty()) {
            params_.database = dir_.filePath(QStringLiteral("bench.db"));
            return;
        }
        params_ = vgn::server::ConnectionParams::fromArgument(url);
        // Every run gets its own database, so a run never sees another's rows.
        maintenance_ = params_.database;
        params_.database = QStringLiteral("vgn_bench_%1").arg(QCoreApplication::applicationPid());
        if (!runOnMaintenance(QStringLiteral("CREATE DATABASE %1").arg(params_.database))) {
            std::fprintf(stderr, "could not create the benchmark database on %s\n", qPrintable(url));
            std::exit(1);
        }
        created_ = true;
    }
    ~BenchDatabase()
    {
        if (created_ && !runOnMaintenance(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(params_.database)))
            std::fprintf(stderr, "warning: the benchmark database %s was not dropped\n", qPrintable(params_.database));
    }
    BenchDatabase(const BenchDatabase&) = delete;
    BenchDatabase& operator=(const BenchDatabase&) = delete;

    const vgn::server::ConnectionParams& params() const { return params_; }
    bool isPostgres() const { return params_.dialect == vgn::server::Dialect::PostgreSQL; }
    const char* backendName() const { return isPostgres() ? "PostgreSQL" : "SQLite"; }

    // A connection of Qt's driver alone to the same database; the caller removes it.
    QSqlDatabase openDirect(const QString& name) const { return open(name, params_.database); }

private:
    QSqlDatabase open(const QString& name, const QString& database) const
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(isPostgres() ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                                    name);
        db.setDatabaseName(database);
        if (isPostgres()) {
            if (!params_.host.isEmpty())
                db.setHostName(params_.host);
            if (params_.port > 0)
                db.setPort(params_.port);
            if (!params_.user.isEmpty())
                db.setUserName(params_.user);
            db.setConnectOptions(params_.options);
        }
        if (!db.open())
            std::fprintf(stderr, "could not open %s: %s\n", qPrintable(database), qPrintable(db.lastError().text()));
        return db;
    }
    bool runOnMaintenance(const QString& statement) const
    {
        const QString name = QStringLiteral("bench-maintenance");
        bool ok = false;
        {
            QSqlDatabase db = open(name, maintenance_);
            QSqlQuery q(db);
            ok = db.isOpen() && q.exec(statement);
            if (!ok)
                std::fprintf(stderr, "%s: %s\n", qPrintable(statement), qPrintable(q.lastError().text()));
        }
        QSqlDatabase::removeDatabase(name);
        return ok;
    }

    QTemporaryDir dir_;
    vgn::server::ConnectionParams params_;
    QString maintenance_;
    bool created_ = false;
};
