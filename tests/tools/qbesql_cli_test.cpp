// "vgnpplad qbe-sql ...": the text the query memo would show for a template's field rows
// or a list of catalogue entries, byte for byte, and the one-line refusals; run as a
// separate process on a fresh demo database.
#include "DemoDatabaseProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class QbeSqlCliTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(tmp.create());
    }

    void generates_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out");
        QTest::addColumn<QByteArray>("err");
        // Template 2 has the field rows 111, 112 and 121 in the demo data.
        QTest::newRow("template") << QStringList{"--company", "1", "--template", "2"} << 0
                                  << QByteArray("SELECT \r\nA.COD_EMPL,\r\nA.APE_EMPL,\r\nB.NRO_CONT\r\n FROM \r\n"
                                                "BI_EMPLE A,\r\nNM_CONTR B\r\n WHERE A.COD_EMPR = B.COD_EMPR AND "
                                                "A.COD_EMPL = B.COD_EMPL\r\n")
                                  << QByteArray();
        // No conditions: the memo ends in the single joining blank, without a line break.
        QTest::newRow("no conditions") << QStringList{"--company", "1", "--opci", "111,113"} << 0
                                       << QByteArray("SELECT \r\nA.COD_EMPL,\r\nA.NOM_EMPL\r\n FROM \r\nBI_EMPLE A\r\n ")
                                       << QByteArray();
        QTest::newRow("nothing to generate") << QStringList{"--company", "1", "--template", "4"} << 1 << QByteArray()
                                             << QByteArray("vgnpplad: Sentencia SQL no Definida.\n");
        QTest::newRow("unknown entries only") << QStringList{"--company", "1", "--opci", "999999"} << 1
                                              << QByteArray() << QByteArray("vgnpplad: Sentencia SQL no Definida.\n");
        QTest::newRow("bad code") << QStringList{"--company", "1", "--opci", "12x"} << 1 << QByteArray()
                                  << QByteArray("vgnpplad: ");
        QTest::newRow("neither template nor entries") << QStringList{"--company", "1"} << 1 << QByteArray()
                                                      << QByteArray("vgnpplad: ");
    }
    void generates()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QProcess p;
        p.start(QStringLiteral(VGNPPLAD_PATH), QStringList{"qbe-sql", "--db", tmp.filePath("demo.db")} + args);
        QVERIFY(p.waitForFinished(60000));
        const QByteArray stdoutText = p.readAllStandardOutput();
        const QByteArray stderrText = p.readAllStandardError();
        QCOMPARE(p.exitCode(), exitCode);
        if (exitCode == 0)
            QCOMPARE(stdoutText, out);
        else {
            QVERIFY2(stderrText.startsWith(err), stderrText.constData());
            QCOMPARE(stderrText.count('\n'), 1);
        }
    }

private:
    vgn::testing::DemoDatabaseProcess tmp{QStringLiteral(VGNPPLAD_PATH)};
};

QTEST_GUILESS_MAIN(QbeSqlCliTest)
#include "qbesql_cli_test.moc"
