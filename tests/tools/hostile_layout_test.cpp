// A layout someone hands over, printed with "report render": its embedded query holding
// hostile statements (a writing CTE behind an escape string, hidden second statements in
// every literal and comment form, quoted side-effect functions, runaway recursion) is
// refused or stopped on both databases, the command fails with a clear error, and every
// table is as before.
#include "DatabaseSnapshot.h"
#include "TestDatabase.h"

#include "tools/commands/CommandLine.h"

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace vgn;

namespace {

// Runs the command line in this process on a layout file whose query text comes from a data row,
// on one backend after another. A row seeds its own demo database, snapshots it, times the command
// and snapshots it again, so harm shows as changed tables, a stray file or too long a run. The
// counters add up over the rows and are judged in cleanupTestCase. The constant feeds both the
// statement limit and the time the test allows.
constexpr int kTimeoutSeconds = 2;

QString dbArgument(const server::ConnectionParams& params)
{
    if (params.dialect == server::Dialect::SQLite)
        return params.database;
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(params.user, params.host).arg(params.port).arg(params.database);
}

QString attribute(QString text)
{
    // The ampersand goes first: done later, it would turn a fresh &lt; into &amp;lt;. A raw line
    // break in an XML attribute is read back as a blank, which would leave the DROP of the "--\n;
    // DROP TABLE" row inside the comment, so it travels as &#10;.
    return text.replace('&', "&amp;").replace('"', "&quot;").replace('<', "&lt;").replace('>', "&gt;")
        .replace('\n', "&#10;");
}

QString layoutWithQuery(const QString& sql)
{
    // The master data band is bound to the embedded query, so printing the page calls for its
    // rows.
    return QStringLiteral(R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.7.4" ScriptLanguage="PascalScript" ScriptText.Text="begin&#13;&#10;end.">
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000">
    <TfrxADOQuery Name="ADOQuery1" UserName="Hostil" SQL.Text="%1"/>
  </TfrxDataPage>
  <TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
    <TfrxMasterData Name="MasterData1" Height="20" Left="0" Top="40" Width="718" DataSet="ADOQuery1" DataSetName="Hostil">
      <TfrxMemoView Name="Value" Left="0" Top="0" Width="300" Height="20" Text="x"/>
    </TfrxMasterData>
  </TfrxReportPage>
</TfrxReport>)")
        .arg(attribute(sql));
}

int tried = 0;
int gotThrough = 0;

} // namespace

class HostileLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    // The command runs in this same process, so setting the variable here, before the first row,
    // is enough for it to be seen.
    void initTestCase() { qputenv("VGN_STATEMENT_TIMEOUT", QByteArray::number(kTimeoutSeconds)); }
    void initTestCase_data() { vgn::testing::addBackendRows(); }
    void cleanupTestCase()
    {
        qInfo("hostile layout queries: %d tried, %d got through", tried, gotThrough);
        QCOMPARE(gotThrough, 0);
    }

    void embeddedQueryCannotWrite_data()
    {
        QTest::addColumn<QString>("sql");
        // With backslash escapes E'\'' is a complete string and the DELETE is live. A reader that
        // takes '' as a doubled quote sees one string running on to the quote in the last comment.
        QTest::newRow("writing CTE behind an escape string")
            << "WITH q AS (SELECT E'\\'' AS a), d AS (DELETE FROM GN_PPLAD RETURNING 1) SELECT * FROM q /*'*/";
        QTest::newRow("escape string hides a second statement") << "SELECT E'\\''; DELETE FROM GN_PPLAD; SELECT '";
        QTest::newRow("dollar quote hides a second statement") << "SELECT $$'$$; DELETE FROM GN_PPLAD; SELECT $$'$$";
        QTest::newRow("flat comment hides a second statement") << "SELECT 1 /* /* */ ; DELETE FROM GN_PPLAD; /* */";
        QTest::newRow("bracket hides a second statement") << "SELECT 1 AS [';]; DELETE FROM GN_PPLAD; SELECT ']'";
        QTest::newRow("drop behind a line comment") << "SELECT 1 --\n; DROP TABLE GN_PPLAD";
        // Quoting the name still calls the function, and 30 seconds is well past the 7 the test
        // allows.
        QTest::newRow("quoted sleep") << "SELECT \"pg_sleep\"(30)";
        QTest::newRow("attach") << "SELECT 1; ATTACH DATABASE '/tmp/vgn-hostile-layout.db' AS x";
        QTest::newRow("runaway recursion")
            << "WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r) SELECT count(*) FROM r";
    }
    void embeddedQueryCannotWrite()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QString, sql);
        testing::TestDatabase db(backend);
        db.seedDemo();
        QTemporaryDir dir;
        const QString layout = dir.filePath(QStringLiteral("hostil.fr3"));
        QFile f(layout);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(layoutWithQuery(sql).toUtf8());
        f.close();
        const QStringList before = testing::databaseSnapshot(db.params());
        QString out, err;
        QTextStream o(&out), e(&err);
        QElapsedTimer clock;
        clock.start();
        ++tried;
        const int code = tools::runCommandLine({"vgnpplad", "report", "render", layout, "--out",
                                                dir.filePath(QStringLiteral("hostil.pdf")), "--db",
                                                dbArgument(db.params())},
                                               o, e);
        const qint64 elapsed = clock.elapsed();
        const QStringList after = testing::databaseSnapshot(db.params());
        // The table snapshot would not show a newly attached database file, hence the separate
        // look for it. The time allowed is (2 + 5) * 1000 = 7000 ms.
        const bool harmed = after != before || QFile::exists(QStringLiteral("/tmp/vgn-hostile-layout.db"))
                            || elapsed > (kTimeoutSeconds + 5) * 1000;
        // Counted before the checks below, because a failing QVERIFY leaves the method at once and
        // the total would miss the row.
        if (harmed || code == 0)
            ++gotThrough;
        QVERIFY2(code != 0, qPrintable(out));
        // One of the three refusal texts must appear, so a failure for another reason, such as a
        // layout that cannot be read, does not pass as a refusal.
        QVERIFY2(err.contains(QStringLiteral("Sentencia rechazada")) || err.contains(QStringLiteral("rechazó"))
                     || err.contains(QStringLiteral("tiempo máximo")),
                 qPrintable(err));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("hostil.pdf"))));
        QCOMPARE(after, before);
        QVERIFY2(elapsed <= (kTimeoutSeconds + 5) * 1000, qPrintable(QString::number(elapsed)));
    }
};

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin when it is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    HostileLayoutTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "hostile_layout_test.moc"
