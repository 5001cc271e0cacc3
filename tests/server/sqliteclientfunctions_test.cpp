// The checked versions of SQLite's functions that a client's statement calls give what
// SQLite's own give: the same expression through a client read and on a plain
// connection.
#include "TestDatabase.h"

#include "server/ApplicationServer.h"
#include "server/ServerError.h"

#include <sqlite3.h>

#include <QTest>

using namespace vgn::server;
using vgn::testing::TestDatabase;

namespace {

// The value of `expression` on a connection with SQLite's own functions, as text.
QString builtIn(const QString& expression)
{
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
    sqlite3_stmt* stmt = nullptr;
    // Stays in place when the statement fails to prepare or gives no row. quote() never returns
    // this text, so a failure here cannot pass for a value.
    QString out = QStringLiteral("<error>");
    // quote() writes the value as an SQL literal, so a difference in type shows as well as one in
    // content: the integer 3 comes back as 3, the text as '3', and NULL as the word NULL.
    if (sqlite3_prepare_v2(db, ("SELECT quote(" + expression + ")").toUtf8().constData(), -1, &stmt, nullptr)
            == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        out = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    // The text is already copied into out, because finalizing frees SQLite's buffer. Finalizing
    // comes before closing, since sqlite3_close refuses a connection that still has statements; on
    // a null stmt it does nothing.
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return out;
}

} // namespace

class SqliteClientFunctionsTest : public QObject
{
    Q_OBJECT
private slots:
    void sameAsSqlitesOwn_data()
    {
        QTest::addColumn<QString>("expression");
        // The rows with ñ and € tell characters from bytes: instr('ñañb', 'b') is 4, while the
        // byte position would be 6. randomblob gives other bytes on each call, so its rows compare
        // length and type, not content.
        for (const char* e :
             {"instr('abc', 'c')", "instr('ñañb', 'b')", "instr('aXa', 'a')", "instr(x'010203', x'0203')",
              "instr(x'616263', 'c')", "instr(12345, 34)", "instr('abc', '')", "instr('', 'a')", "instr(NULL, 'a')",
              "instr('abc', NULL)", "instr('abc', 'd')", "instr('€€x€', '€')", "instr('€€x€', 'x€')",
              "replace('aaa', 'a', 'bb')", "replace('abc', '', 'x')", "replace(NULL, 'a', 'b')",
              "replace('abc', NULL, 'b')", "replace('abc', 'b', NULL)", "replace('a.b.c', '.', '')",
              "replace(123, 2, 9)", "replace('ñaña', 'ña', 'n')", "replace('aaaa', 'aa', 'a')",
              "printf('%d-%s', 3, 'x')", "printf('%.*c', 3, 'z')", "format('%5.2f', 3.14159)", "printf('%q', 'it''s')",
              "printf('%-5s|', 'ab')", "printf('%*d', -4, 7)", "printf('%%')", "printf('%s')", "printf(NULL)",
              "length(randomblob(0))", "length(randomblob(10))", "typeof(randomblob(3))"})
            QTest::newRow(e) << QString::fromUtf8(e);
    }
    void sameAsSqlitesOwn()
    {
        QFETCH(QString, expression);
        TestDatabase db(QStringLiteral("sqlite"));
        const ResultSet rs = db.server()->open(QStringLiteral("DtsPTemporal"),
                                               QStringLiteral("SELECT quote(%1) AS V").arg(expression), {});
        QCOMPARE(rs.rows.front().front().toString(), builtIn(expression));
    }
};

QTEST_GUILESS_MAIN(SqliteClientFunctionsTest)
#include "sqliteclientfunctions_test.moc"
