// Statement texts: named parameters, the single-statement and read-only checks, and
// the login values that choose a connection.
#include "server/ConnectionParams.h"
#include "server/ServerError.h"
#include "server/SqlText.h"

#include <QTest>

using namespace vgn::server;

class SqlTextTest : public QObject
{
    Q_OBJECT
private slots:
    void parametersInOrderOfAppearance_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("two") << "Delete from GN_DFADC WHERE (COD_EMPR = :P_COD_EMPR) AND (COD_PPLA = :P_COD_PPLA)"
                             << "Delete from GN_DFADC WHERE (COD_EMPR = ?) AND (COD_PPLA = ?)"
                             << QStringList{"P_COD_EMPR", "P_COD_PPLA"};
        QTest::newRow("repeated") << "a = :X or b = :X" << "a = ? or b = ?" << QStringList{"X", "X"};
        QTest::newRow("inside literal") << "x = ':NOPE' and y = :YES" << "x = ':NOPE' and y = ?"
                                        << QStringList{"YES"};
        QTest::newRow("cast kept") << "select a::text from t where b = :B" << "select a::text from t where b = ?"
                                   << QStringList{"B"};
        QTest::newRow("comment") << "select 1 -- :C\nwhere d = :D" << "select 1 -- :C\nwhere d = ?"
                                 << QStringList{"D"};
        QTest::newRow("time literal") << "select '10:30' from t" << "select '10:30' from t" << QStringList{};
        QTest::newRow("colon alone") << "a : b" << "a : b" << QStringList{};
    }
    void parametersInOrderOfAppearance()
    {
        QFETCH(QString, statement);
        QFETCH(QString, sql);
        QFETCH(QStringList, names);
        const ParsedStatement p = parseParameters(statement);
        QCOMPARE(p.sql, sql);
        QCOMPARE(p.parameters, names);
    }

    void readOnlyCheck_data()
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("select") << "SELECT NOM_TIPO FROM GN_DETID WHERE COD_EMPR = :COD_EMPR" << true;
        QTest::newRow("trailing semicolon") << "select 1;  " << true;
        QTest::newRow("with") << "WITH a AS (SELECT 1 AS X) SELECT X FROM a" << true;
        QTest::newRow("keyword in literal") << "SELECT 'DELETE; DROP' FROM GN_EMPRE" << true;
        QTest::newRow("second statement") << "SELECT 1; DELETE FROM GN_PPLAD" << false;
        QTest::newRow("second select") << "SELECT 1; SELECT 2" << false;
        QTest::newRow("delete") << "DELETE FROM GN_PPLAD" << false;
        QTest::newRow("update") << "update GN_PPLAD set NOM_PPLA = 'x'" << false;
        QTest::newRow("cte that writes") << "WITH d AS (DELETE FROM GN_PPLAD RETURNING *) SELECT * FROM d" << false;
        QTest::newRow("select into") << "SELECT * INTO copia FROM GN_PPLAD" << false;
        QTest::newRow("pragma") << "PRAGMA writable_schema = 1" << false;
        QTest::newRow("empty") << "  " << false;
        QTest::newRow("comment hides nothing") << "SELECT 1 /* ; */ ; DROP TABLE GN_PPLAD" << false;
    }
    void readOnlyCheck()
    {
        QFETCH(QString, statement);
        QFETCH(bool, accepted);
        bool ok = true;
        try {
            requireSingleReadOnlyStatement(statement);
        } catch (const ServerError&) {
            ok = false;
        }
        QCOMPARE(ok, accepted);
    }

    void loginChoosesConnection()
    {
        ConnectionParams s = ConnectionParams::fromLogin("SQLITE", "/tmp/x.db", "ignored", "u", "p");
        QCOMPARE(s.dialect, Dialect::SQLite);
        QCOMPARE(s.database, QString("/tmp/x.db"));
        s = ConnectionParams::fromLogin("PGSQL", "vgnpplad", "db.local:5433", "ana", "secreto");
        QCOMPARE(s.dialect, Dialect::PostgreSQL);
        QCOMPARE(s.host, QString("db.local"));
        QCOMPARE(s.port, 5433);
        QCOMPARE(s.user, QString("ana"));
        QCOMPARE(s.password, QString("secreto"));
        QVERIFY(!s.describe().contains("secreto"));
        QVERIFY_THROWS_EXCEPTION(ServerError, ConnectionParams::fromLogin("DCOM", "x", "", "", ""));
        QVERIFY_THROWS_EXCEPTION(ServerError, ConnectionParams::fromLogin("PGSQL", "x", "h:notaport", "", ""));
        s = ConnectionParams::fromArgument("postgresql://vgn@127.0.0.1:6543/demo");
        QCOMPARE(s.port, 6543);
        QCOMPARE(s.database, QString("demo"));
        QVERIFY(s.password.isEmpty());
    }
};

QTEST_GUILESS_MAIN(SqlTextTest)
#include "sqltext_test.moc"
