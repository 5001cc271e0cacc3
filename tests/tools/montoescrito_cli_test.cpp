// "vgnpplad words ...": what the command prints (exactly, trailing blanks included) and
// its exit code, run as a separate process on a fresh demo database.
#include "DemoDatabaseProcess.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Each row starts the words command as its own process, with an environment pointing at the demo
// database that initTestCase created. Standard output is compared whole, while the error text is
// matched by its start, since some messages go on with details. Sharing one database is enough
// because the rows just convert values to text.
class MontoEscritoCliTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(tmp.create());
    }

    void words_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err"); // the start of the error output
        // --db defaults to the demo database (VGN_DEMO_DB here).
        QTest::newRow("monto") << QStringList{"monto", "1"} << 0 << "UN PESOS  MCTE\n"
                               << "";
        // 1234.56 splits into 1234, written in words, and the cents, written as 56/100. Company 2
        // brings the dollar wording, and --filler the closing asterisks.
        QTest::newRow("monto filler company 2")
            << QStringList{"monto", "1234.56", "--filler", "--company", "2"} << 0
            << "UN MIL DOSCIENTOS TREINTA Y CUATRO DOLARES CON 56/100 CENTAVOS  USD *****\n"
            << "";
        // The sign becomes MENOS, and the single decimal of 15.5 counts as tenths: fifty cents,
        // not five.
        QTest::newRow("monto negative")
            << QStringList{"monto", "-15.5"} << 0 << "MENOS QUINCE PESOS CON CINCUENTA CENTAVOS  MCTE\n"
            << "";
        QTest::newRow("numero keeps the trailing blank")
            << QStringList{"numero", "1234"} << 0 << "UN MIL DOSCIENTOS TREINTA Y CUATRO \n"
            << "";
        // The option changes the spoken word to COMA; the amount itself is still typed with a
        // point.
        QTest::newRow("numero comma")
            << QStringList{"numero", "2.25", "--decimal-separator", ","} << 0 << "DOS COMA VEINTICINCO\n"
            << "";
        // Works on the characters as typed, so the last zero of 1.50 is spelled too; the second
        // argument joins the words.
        QTest::newRow("deletrear") << QStringList{"deletrear", "1.50", "-"} << 0 << "UNO-PUNTO-CINCO-CERO\n"
                                   << "";
        QTest::newRow("deletrear refused") << QStringList{"deletrear", "1-2", "-"} << 1 << ""
                                           << "vgnpplad: Caractér no permitido\n";
        // The exponent form is accepted as a number, and the message shows it written out in full:
        // one followed by fifteen zeros.
        QTest::newRow("out of range") << QStringList{"monto", "1e15"} << 1 << ""
                                      << "vgnpplad: El valor 1000000000000000";
        QTest::newRow("not a number") << QStringList{"monto", "1,234"} << 1 << ""
                                      << "vgnpplad: AMOUNT is not a number: '1,234'";
        QTest::newRow("two-character separator")
            << QStringList{"numero", "2.5", "--decimal-separator", "::"} << 1 << ""
            << "vgnpplad: --decimal-separator needs one character";
        // The explicit --db wins over the VGN_DEMO_DB variable, which still names a good database.
        QTest::newRow("missing database")
            << QStringList{"monto", "1", "--db", tmp.filePath("nada.db")} << 1 << ""
            << "vgnpplad: no database at";
    }
    void words()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The variables go into a copy of the environment, so the child process sees them and this
        // one is unchanged.
        env.insert("VGN_DEMO_DB", tmp.filePath("demo.db"));
        env.insert("VGN_TEXTOS_INI", tmp.filePath("textos.ini")); // absent
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VGNPPLAD_PATH), QStringList{"words"} + args);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), out);
        const QString error = QString::fromUtf8(p.readAllStandardError());
        // Any text starts with an empty string, so rows that expect no error need their own test
        // that nothing at all was printed.
        QVERIFY2(err.isEmpty() ? error.isEmpty() : error.startsWith(err), qPrintable(error));
        QCOMPARE(p.exitCode(), exitCode);
    }

private:
    vgn::testing::DemoDatabaseProcess tmp{QStringLiteral(VGNPPLAD_PATH)};
};

QTEST_GUILESS_MAIN(MontoEscritoCliTest)
#include "montoescrito_cli_test.moc"
