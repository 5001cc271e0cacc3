// Reads through SQLite's own statements bind values and describe columns exactly as Qt's
// SQLite driver does, and a kept statement follows its table when the table changes.
#include "server/DriverHandles.h"
#include "server/SqliteStatement.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <cmath>
#include <limits>

using namespace vgn::server;

// Runs the same SQL through Qt's SQLite driver and through SqliteStatement on one shared
// connection, and takes the driver's answer as the expected one. The connection and its table T
// are made once in initTestCase and used by the later tests, so a test that alters T has to put it
// back. A statement is prepared, bound, stepped with sqlite3_step, read, and reset before it is
// run again.
class SqliteStatementTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;
    // Declared after dir_, so it is destroyed first and the database file's folder outlives the
    // connection.
    QSqlDatabase db_;

    // This is the handle of Qt's own open connection, so both ways of reading see the same
    // database. It is usable only while db_ is open.
    sqlite3* handle() const { return sqliteHandle(db_); }

    // Returns null when the text does not compile, after printing SQLite's message. Callers check
    // the pointer before using it.
    std::unique_ptr<SqliteStatement> prepared(const QString& sql)
    {
        QString error;
        auto statement = SqliteStatement::prepare(handle(), sql, error);
        if (!statement)
            qWarning("%s: %s", qPrintable(sql), qPrintable(error));
        return statement;
    }

private slots:
    void initTestCase()
    {
        // A named connection leaves Qt's default connection alone, and cleanupTestCase removes it
        // by the same name.
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("statement-test"));
        db_.setDatabaseName(dir_.filePath(QStringLiteral("t.db")));
        QVERIFY(db_.open());
        QSqlQuery q(db_);
        // The declared types vary on purpose: with a length, with a precision, in lower case, and
        // none at all for U, since the description of a column may depend on its declaration.
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (I INTEGER, R REAL, N NUMERIC(10,2), B BLOB, X BOOLEAN, "
                                      "V VARCHAR(20), D DATETIME, \"Q\" int, U)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO T VALUES (1, 2.5, 3.25, X'00FF', 1, 'uno', "
                                      "'2026-01-02 03:04:05', 4, 'libre')")));
    }

    void cleanupTestCase()
    {
        // The order matters: db_ must let go of the connection before removeDatabase, or Qt warns
        // that it is still in use.
        db_.close();
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("statement-test"));
    }

    void valuesAreBoundAsTheDriverBindsThem_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("null") << QVariant();
        // Here the QVariant itself is null, while in the next row a non-null QVariant holds a null
        // QString. Both kinds must be bound as the driver binds them.
        QTest::newRow("typed null text") << QVariant(QMetaType::fromType<QString>());
        QTest::newRow("null text") << QVariant(QString());
        QTest::newRow("empty text") << QVariant(QStringLiteral(""));
        QTest::newRow("text") << QVariant(QStringLiteral("Año Ñandú € 😀"));
        QTest::newRow("int") << QVariant(-7);
        QTest::newRow("bool") << QVariant(true);
        // Above the largest signed 32-bit value, 2147483647, so binding it as an int would change
        // it. The uint64 below is likewise beyond the signed 64-bit range.
        QTest::newRow("uint") << QVariant(4000000000u);
        QTest::newRow("int64") << QVariant(Q_INT64_C(-9000000000000000000));
        QTest::newRow("uint64") << QVariant(Q_UINT64_C(18000000000000000000));
        QTest::newRow("double") << QVariant(0.1);
        // SQLite turns a bound NaN into NULL.
        QTest::newRow("nan") << QVariant(std::numeric_limits<double>::quiet_NaN());
        QTest::newRow("float") << QVariant(1.5f);
        QTest::newRow("date-time") << QVariant(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9, 120)));
        QTest::newRow("utc date-time") << QVariant(QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9), Qt::UTC));
        QTest::newRow("invalid date-time") << QVariant(QDateTime());
        QTest::newRow("date") << QVariant(QDate(2026, 2, 3));
        QTest::newRow("invalid date") << QVariant(QDate());
        QTest::newRow("time") << QVariant(QTime(1, 2, 3, 4));
        QTest::newRow("invalid time") << QVariant(QTime());
        QTest::newRow("null bytes") << QVariant(QByteArray());
        QTest::newRow("empty bytes") << QVariant(QByteArray(""));
        // The length 3 is needed because the first byte is zero; read as a C string the value
        // would be empty.
        QTest::newRow("bytes") << QVariant(QByteArray("\x00\x01\xff", 3));
        QTest::newRow("uuid") << QVariant(QUuid(QStringLiteral("{12345678-1234-1234-1234-123456789abc}")));
        QTest::newRow("null uuid") << QVariant(QUuid());
        QTest::newRow("char") << QVariant(QChar(u'x'));
    }

    // No expected values are listed: whatever the driver's binding yields is what SqliteStatement
    // must yield.
    void valuesAreBoundAsTheDriverBindsThem()
    {
        QFETCH(QVariant, value);
        // typeof shows the storage class and quote the exact value, so -7 reads "integer:-7" and a
        // null "null:NULL". The subquery lets one bound value be used twice.
        const QString sql = QStringLiteral("SELECT typeof(v) || ':' || quote(v) FROM (SELECT ? AS v)");
        QSqlQuery viaDriver(db_);
        QVERIFY(viaDriver.prepare(sql));
        viaDriver.bindValue(0, value);
        QVERIFY2(viaDriver.exec() && viaDriver.next(), qPrintable(viaDriver.lastError().text()));
        auto statement = prepared(sql);
        QVERIFY(statement);
        QString error;
        QVERIFY2(statement->bind({value}, error), qPrintable(error));
        QCOMPARE(sqlite3_step(statement->handle()), SQLITE_ROW);
        // SQLite owns this text and may drop it at the next step or reset, so it is copied into a
        // QString at once.
        const QString direct = QString::fromUtf8(
            reinterpret_cast<const char*>(sqlite3_column_text(statement->handle(), 0)));
        QCOMPARE(direct, viaDriver.value(0).toString());
    }

    void aWrongNumberOfValuesIsRefused()
    {
        // Two placeholders and one value: bind must fail and say why, where SQLite itself would
        // read the unbound one as NULL.
        auto statement = prepared(QStringLiteral("SELECT ? + ?"));
        QVERIFY(statement);
        QString error;
        QVERIFY(!statement->bind({1}, error));
        QVERIFY(!error.isEmpty());
        QString prepareError;
        // SQLite compiles just the first statement of a text and leaves the rest, so refusing the
        // second one is up to prepare.
        QVERIFY(!SqliteStatement::prepare(handle(), QStringLiteral("SELECT 1; SELECT 2"), prepareError));
        QVERIFY(!SqliteStatement::prepare(handle(), QStringLiteral("SELECT FROM"), prepareError));
        QVERIFY(prepareError.contains(QLatin1String("syntax error")));
    }

    void columnsAreDescribedAsTheDriverDescribesThem_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::newRow("declared") << QStringLiteral("SELECT * FROM T");
        QTest::newRow("computed") << QStringLiteral("SELECT I * 2 AS \"Doble\", R / 2 AS M, V || 'x' AS W, NULL AS Z, "
                                                    "X'01' AS K, U, count(*) FROM T");
        // No row comes back, so the types have to be described without any value to look at.
        QTest::newRow("empty") << QStringLiteral("SELECT I, U, I + 1 AS J FROM T WHERE 0");
        QTest::newRow("joined") << QStringLiteral("SELECT A.V, B.I FROM T A JOIN T B ON A.I = B.I");
    }

    // Compares name, type and table of each column with the record Qt's driver gives after running
    // the same SQL.
    void columnsAreDescribedAsTheDriverDescribesThem()
    {
        QFETCH(QString, sql);
        QSqlQuery viaDriver(db_);
        QVERIFY(viaDriver.exec(sql));
        const QSqlRecord expected = viaDriver.record();
        auto statement = prepared(sql);
        QVERIFY(statement);
        QString error;
        QVERIFY(statement->bind({}, error));
        // Twice: the second description is the kept one.
        for (int pass = 0; pass < 2; ++pass) {
            const int rc = sqlite3_step(statement->handle());
            // The argument tells columns() whether the step found no row: true for the "empty"
            // case, false where a row is ready.
            const QSqlRecord actual = statement->columns(rc == SQLITE_DONE);
            QCOMPARE(actual.count(), expected.count());
            for (int c = 0; c < expected.count(); ++c) {
                QCOMPARE(actual.field(c).name(), expected.field(c).name());
                QCOMPARE(actual.field(c).metaType(), expected.field(c).metaType());
                QCOMPARE(actual.field(c).tableName(), expected.field(c).tableName());
            }
            // Lets the next pass step from the start again.
            statement->reset();
        }
    }

    // Keeps one prepared statement across a change of its table and expects the next run to show
    // the new column, so a remembered description must not outlive the table's shape.
    void aKeptStatementFollowsItsTable()
    {
        auto statement = prepared(QStringLiteral("SELECT * FROM T"));
        QVERIFY(statement);
        QString error;
        QVERIFY(statement->bind({}, error));
        QCOMPARE(sqlite3_step(statement->handle()), SQLITE_ROW);
        const int before = statement->columns(false).count();
        // Ends the open read before the table is altered.
        statement->reset();
        QSqlQuery q(db_);
        // The default fills the row that already exists, so the new cell reads 9. T has nine
        // columns before this, which puts E at index 9, the value of "before".
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE T ADD COLUMN E INTEGER DEFAULT 9")));
        QVERIFY(statement->bind({}, error));
        QCOMPARE(sqlite3_step(statement->handle()), SQLITE_ROW);
        const QSqlRecord after = statement->columns(false);
        QCOMPARE(after.count(), before + 1);
        QCOMPARE(after.field(before).name(), QStringLiteral("E"));
        QCOMPARE(sqlite3_column_int(statement->handle(), before), 9);
        statement->reset();
        // Gives T back its first shape, after the reset has ended the read.
        QVERIFY(q.exec(QStringLiteral("ALTER TABLE T DROP COLUMN E")));
    }
};

// No GUI is needed, but Qt's SQL drivers are plugins and want the QCoreApplication this macro
// creates.
QTEST_GUILESS_MAIN(SqliteStatementTest)
#include "sqlitestatement_test.moc"
