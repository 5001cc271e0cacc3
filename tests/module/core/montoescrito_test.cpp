// Amounts and numbers in words (UMontoEscrito) against a real demo database: the
// wording tables, the company's currency words read on every call, the fallback file
// and what each bad value gives.
#include "TestDatabase.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/MontoError.h"
#include "module/core/MontoSettings.h"
#include "module/core/UMontoEscrito.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <functional>
#include <random>

using namespace vgn::module;
using vgn::data::ParamType;
using vgn::data::SClientDataSet;
using vgn::data::SDCOMConnection;
using vgn::testing::TestDatabase;

namespace {

// The text is matched exactly, double blank before FROM included: readsTheCompanyRowOnEveryCall
// expects the dataset's command text to be this plus the company number.
const QString kSentencia = QStringLiteral(
    "SELECT UNI_DADE, UNI_DADS, CEN_TAVO, TER_MINA, FOR_CTVO  FROM GN_EMPRE WHERE COD_EMPR = ");

// The demo database with the data module's scratch dataset, counting its queries.
struct Fixture
{
    // A fresh fixture has made no request yet, so consultas starts at 0. The request callback
    // keeps this pointer, so a fixture has to stay where it was built; the tests hold it as a
    // local variable.
    explicit Fixture(const QString& backend) : db(backend)
    {
        db.seedDemo();
        connection.attach(db.server());
        connection.currentCompany = [] { return 1; };
        // Requests under other provider names are left out, so consultas shows how often the
        // company's words were asked for.
        connection.onRequest = [this](const QString& what) {
            if (what == QLatin1String("DtsPTemporal"))
                ++consultas;
        };
        qry.setProviderName(QStringLiteral("DtsPTemporal"));
        qry.setRemoteServer(&connection);
        qry.params().add(QStringLiteral("PSM_COD_EMPR"), ParamType::SmallInt).setAsSmallInt(1);
    }

    // A column name cannot be a bound parameter, so it is put into the statement text, while the
    // value and the company are bound in the order of the placeholders. A null QVariant and an
    // empty string are different cases here: the first leaves the column's default wording in
    // force, the second is used as an empty word.
    void setColumn(int empresa, const QString& columna, const QVariant& valor)
    {
        db.exec(QStringLiteral("UPDATE GN_EMPRE SET %1 = :VALOR WHERE COD_EMPR = :EMPRESA").arg(columna),
                {valor, empresa});
    }

    // "monto", "monto*" (with the filler), "letras", "numero" (`extra` is the decimal
    // separator) or "deletrear" (`extra` is the separator).
    QString run(const QString& rutina, const QString& entrada, const QString& extra, int empresa = 1)
    {
        if (rutina == QLatin1String("monto"))
            return MontoEnLetras(empresa, &qry, false, entrada.toDouble());
        if (rutina == QLatin1String("monto*"))
            return MontoEnLetras(empresa, &qry, true, entrada.toDouble());
        if (rutina == QLatin1String("letras"))
            return LetrasEntero(entrada.toLongLong());
        if (rutina == QLatin1String("numero")) {
            // The separator is a setting of the whole module, not an argument of the call, so it
            // outlives this fixture; init() puts the point back before the next case. Only the
            // first character of extra counts.
            MontoSettings::setDecimalSeparator(extra.isEmpty() ? QChar(u'.') : extra.at(0));
            return NumeroConDecimales(empresa, &qry, entrada.toDouble());
        }
        if (rutina == QLatin1String("deletrear"))
            return DeletrearDigitos(entrada, extra);
        // qFatal ends the program and does not return, so no return value is needed after it, and
        // a mistyped routine name in a row cannot pass for a wrong conversion.
        qFatal("unknown routine %s", qPrintable(rutina));
    }

    // Members are destroyed in reverse order: the dataset goes before the connection it was given,
    // and the connection before the database whose server it is attached to. Keep this order when
    // adding members.
    TestDatabase db;
    SDCOMConnection connection;
    SClientDataSet qry{nullptr, QStringLiteral("QryTemporal")};
    int consultas = 0;
};

// Only a MontoError is turned into text. Another exception type passes through and fails the test,
// so a conversion that lets a database error escape is noticed.
QString errorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const MontoError& e) {
        return QString::fromStdString(e.what());
    }
    return QStringLiteral("(no error)");
}

void writeFile(const QString& path, const QByteArray& text)
{
    // The file closes when f leaves scope, which flushes the text before the caller starts the
    // conversion that reads it.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

} // namespace

// Each test slot runs once per row of the global table, so once per backend, and again for each
// row of its own _data slot. The module keeps its words and settings for the whole process, so the
// cases stay independent only because init() resets them.
class MontoEscritoTest : public QObject
{
    Q_OBJECT
private slots:
    // This is the global data table; QFETCH_GLOBAL(QString, backend) in the tests relies on the
    // column that addBackendRows() sets up.
    void initTestCase_data() { vgn::testing::addBackendRows(); }

    void init()
    {
        // Each case starts as the module does when loaded: no words held, no fallback file.
        releaseAmountWords();
        MontoSettings::setTextosIniPath(tmp.filePath(QStringLiteral("textos.ini")));
        // This comes after the path is set, because wordsFilePath() answers with the path in
        // force: without the line above it could name the file from the environment variable or
        // the installed default, and that one would be removed.
        QFile::remove(MontoSettings::wordsFilePath());
        MontoSettings::setSeccion(0);
        MontoSettings::setDecimalSeparator(QLatin1Char('.'));
    }

    void workedExamples_data()
    {
        columns();
        // Amounts, default currency words.
        row("0", "monto", "0", "", "CERO PESOS MCTE");
        // The two blanks before MCTE belong to the result: the number words, the unit and the
        // cents each end in a blank and the terminal word gets another in front. Only a zero
        // amount has a text of its own, with one blank.
        row("1", "monto", "1", "", "UN PESOS  MCTE");
        row("21", "monto", "21", "", "VEINTIUN PESOS  MCTE");
        row("101", "monto", "101", "", "CIENTO  UN PESOS  MCTE");
        row("1000", "monto", "1000", "", "UN MIL PESOS  MCTE");
        row("1234.56", "monto", "1234.56", "",
            "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON CINCUENTA Y SEIS CENTAVOS  MCTE");
        row("1234.56 filler", "monto*", "1234.56", "",
            "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON CINCUENTA Y SEIS CENTAVOS  MCTE *****");
        // DE is added when the last six digits of the whole part are zero, so 1000000 gives "UN
        // MILLON DE PESOS" while 1500000.75 below goes straight from MIL to PESOS.
        row("1000000", "monto", "1000000", "", "UN MILLON DE PESOS  MCTE");
        row("1500000.75", "monto", "1500000.75", "",
            "UN MILLON QUINIENTOS MIL PESOS CON SETENTA Y CINCO CENTAVOS  MCTE");
        row("2000000", "monto", "2000000", "", "DOS MILLONES DE PESOS  MCTE");
        row("1000000000", "monto", "1000000000", "", "UN MIL MILLONES DE PESOS  MCTE");
        row("-15.5", "monto", "-15.5", "", "MENOS QUINCE PESOS CON CINCUENTA CENTAVOS  MCTE");
        // A whole part of zero gives no words at all, so the text begins with the currency unit.
        row("0.5", "monto", "0.5", "", "PESOS CON CINCUENTA CENTAVOS  MCTE");
        row("0.01", "monto", "0.01", "", "PESOS CON UN CENTAVOS  MCTE");
        // For amounts the fourth value is the cents format, which runCase() stores in company 1's
        // FOR_CTVO before converting. The cents then appear as digits in place of the U: 56 with
        // "U/100" gives "56/100".
        row("1234.56 U/100", "monto", "1234.56", "U/100",
            "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON 56/100 CENTAVOS  MCTE");
        // Whole numbers.
        row("letras 123456789", "letras", "123456789", "",
            "CIENTO  VEINTITRES MILLONES CUATROCIENTOS CINCUENTA Y SEIS MIL SETECIENTOS OCHENTA Y NUEVE ");
        row("letras 10001000000", "letras", "10001000000", "", "DIEZ MIL UN MILLONES DE ");
        // A BILLON is 10^12, so 1000001000000 is one BILLON and one MILLON, and the thousand
        // millions in the next row are still counted in MILLONES.
        row("letras 1000001000000", "letras", "1000001000000", "", "UN BILLON UN MILLON DE ");
        row("letras 1500000000000", "letras", "1500000000000", "", "UN BILLON QUINIENTOS MIL MILLONES DE ");
        // Numbers with decimals.
        row("numero 1234.56 .", "numero", "1234.56", ".",
            "UN MIL DOSCIENTOS TREINTA Y CUATRO PUNTO CINCUENTA Y SEIS");
        row("numero 1234.56 ,", "numero", "1234.56", ",",
            "UN MIL DOSCIENTOS TREINTA Y CUATRO COMA CINCUENTA Y SEIS");
        // A number without decimals keeps the blank that follows its last word, and no separator
        // word is written.
        row("numero 1234", "numero", "1234", ".", "UN MIL DOSCIENTOS TREINTA Y CUATRO ");
        row("numero 0.5", "numero", "0.5", ".", "CERO PUNTO CINCO");
        row("numero 2.25", "numero", "2.25", ".", "DOS PUNTO VEINTICINCO");
        row("numero -5.5", "numero", "-5.5", ".", "MENOS CINCO PUNTO CINCO");
        row("numero 1000000.1", "numero", "1000000.1", ".", "UN MILLON PUNTO UN");
        // Digit by digit.
        row("deletrear 1.50", "deletrear", "1.50", "-", "UNO-PUNTO-CINCO-CERO");
        // The input stays text from start to end, so the final zero of "1.50" above is spoken,
        // whereas the same value as a double would lose it. The separator goes between words only,
        // not after the last.
        row("deletrear 905", "deletrear", "905", " ", "NUEVE CERO CINCO");
    }
    void workedExamples() { runCase(); }

    void edgeCases_data()
    {
        columns();
        row("zero ignores the filler", "monto*", "0", "", "CERO PESOS MCTE");
        // The value is not zero, so it does not take the zero text: the sign gives MENOS, the
        // whole part 0 gives no words, and 0.4 cents round to 0, which drops the cents part.
        row("negative, cents round to 0", "monto", "-0.004", "", "MENOS PESOS  MCTE");
        row("100", "monto", "100", "", "CIEN PESOS  MCTE");
        row("199", "monto", "199", "", "CIENTO  NOVENTA Y NUEVE PESOS  MCTE");
        row("200", "monto", "200", "", "DOSCIENTOS PESOS  MCTE");
        row("21000", "monto", "21000", "", "VEINTIUN MIL PESOS  MCTE");
        row("2500000 has no DE", "monto", "2500000", "", "DOS MILLONES QUINIENTOS MIL PESOS  MCTE");
        row("3000000000", "monto", "3000000000", "", "TRES MIL MILLONES DE PESOS  MCTE");
        row("largest", "monto", "999999999999999", "",
            "NOVECIENTOS NOVENTA Y NUEVE BILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y "
            "NUEVE "
            "MILLONES NOVECIENTOS NOVENTA Y NUEVE MIL NOVECIENTOS NOVENTA Y NUEVE PESOS  MCTE");
        // 0.125 and 0.375 are exact in binary, so these are true ties: 12.5 cents go to the even
        // 12 and 37.5 to the even 38.
        row("cents tie to even, down", "monto", "0.125", "", "PESOS CON DOCE CENTAVOS  MCTE");
        row("cents tie to even, up", "monto", "0.375", "", "PESOS CON TREINTA Y OCHO CENTAVOS  MCTE");
        // Cents that round to a hundred are one more unit.
        row("1.999 carries", "monto", "1.999", "", "DOS PESOS  MCTE");
        row("0.996 carries", "monto", "0.996", "", "UN PESOS  MCTE");
        row("-999.996 carries", "monto", "-999.996", "", "MENOS UN MIL PESOS  MCTE");
        // The carry has to happen before the words are chosen: 99.9 cents round to 100, the whole
        // part becomes 2000000, and only then is it known that DE is needed.
        row("1999999.999 carries", "monto", "1999999.999", "", "DOS MILLONES DE PESOS  MCTE");
        // Cents written as digits are not padded: 5 cents give "5/100", not "05/100".
        row("U/100 one-digit cents", "monto", "1234.05", "U/100",
            "UN MIL DOSCIENTOS TREINTA Y CUATRO PESOS CON 5/100 CENTAVOS  MCTE");
        // With no U in the format there is no place for the digits, and the format's own letters
        // are not written: "ctvs" leaves just 56.
        row("format without U", "monto", "7.56", "ctvs", "SIETE PESOS CON 56 CENTAVOS  MCTE");
        row("format $U/100", "monto", "7.56", "$U/100", "SIETE PESOS CON $56/100 CENTAVOS  MCTE");
        row("longest group of three", "monto", "454454.454", "",
            "CUATROCIENTOS CINCUENTA Y CUATRO MIL CUATROCIENTOS CINCUENTA Y CUATRO PESOS CON CUARENTA Y CINCO "
            "CENTAVOS  MCTE");
        row("only the first U", "monto", "7.56", "U de U", "SIETE PESOS CON 56 de U CENTAVOS  MCTE");
        // The format is checked only when there are cents to write. The same "U%" with 5.5 is
        // refused in errors_data.
        row("percent without cents", "monto", "7", "U%", "SIETE PESOS  MCTE");
        row("letras 0", "letras", "0", "", "");
        row("letras 1000000000000", "letras", "1000000000000", "", "UN BILLON DE ");
        row("letras 2000000000000", "letras", "2000000000000", "", "DOS BILLONES DE ");
        row("numero 0", "numero", "0", ".", "CERO ");
        // Only the point and the comma have a word. Another separator is left out, and the
        // decimals follow the whole part directly.
        row("numero other separator", "numero", "2.25", ";", "DOS VEINTICINCO");
        // The double lies just below 3, but with 15 significant digits it is written as 3, so the
        // whole part has to come from the written number and not from cutting off the decimals.
        row("numero whole part as written", "numero", "2.9999999999999996", ".", "TRES ");
        row("deletrear empty", "deletrear", "", "-", "");
        row("deletrear comma", "deletrear", "3,1", "", "TRESCOMAUNO");
    }
    void edgeCases() { runCase(); }

    // Numbers with decimals say the number they mean: the value's decimals as written with 15
    // significant digits and no trailing zeros (10.50 is the value 10.5), the zeros leading
    // them spoken, the sign of a value between -1 and 0 kept, and no "DE" left by the currency
    // words taken out.
    void numbersWithDecimals_data()
    {
        columns();
        row("10.05", "numero", "10.05", ".", "DIEZ PUNTO CERO CINCO");
        row("10.5", "numero", "10.5", ".", "DIEZ PUNTO CINCO");
        row("10.50", "numero", "10.50", ".", "DIEZ PUNTO CINCO");
        row("100.01", "numero", "100.01", ".", "CIEN PUNTO CERO UN");
        row("0.05", "numero", "0.05", ".", "CERO PUNTO CERO CINCO");
        row("0.000001", "numero", "0.000001", ".", "CERO PUNTO CERO CERO CERO CERO CERO UN");
        // Only zeros in front of the decimals are spoken one by one. What follows is read as a
        // whole number, so the decimals 1001 give UN MIL UN, while 05 in the first row gives CERO
        // CINCO.
        row("zeros inside the decimals", "numero", "0.1001", ".", "CERO PUNTO UN MIL UN");
        row("15 significant digits", "numero", "0.30000000000000004", ".", "CERO PUNTO TRES");
        row("10.05 comma", "numero", "10.05", ",", "DIEZ COMA CERO CINCO");
        row("10.05 other separator", "numero", "10.05", ";", "DIEZ CERO CINCO");
        // The whole part here is 0 and carries no sign, so MENOS has to come from the value
        // itself. Negative zero, below, counts as plain zero.
        row("-0.5", "numero", "-0.5", ".", "MENOS CERO PUNTO CINCO");
        row("-0.05", "numero", "-0.05", ".", "MENOS CERO PUNTO CERO CINCO");
        row("-1.5", "numero", "-1.5", ".", "MENOS UN PUNTO CINCO");
        row("negative zero", "numero", "-0", ".", "CERO ");
        row("1000000.05", "numero", "1000000.05", ".", "UN MILLON PUNTO CERO CINCO");
        // The whole part 2000000 on its own ends in DE, which belongs before a currency unit; it
        // has to go along with the currency words, or the text would read MILLONES DE PUNTO.
        row("2000000.5", "numero", "2000000.5", ".", "DOS MILLONES PUNTO CINCO");
        row("-3000000.5", "numero", "-3000000.5", ".", "MENOS TRES MILLONES PUNTO CINCO");
        row("1000000000000.5", "numero", "1000000000000.5", ".", "UN BILLON PUNTO CINCO");
        row("1000000 keeps its blank", "numero", "1000000", ".", "UN MILLON ");
        row("2500000.5 never had a DE", "numero", "2500000.5", ".",
            "DOS MILLONES QUINIENTOS MIL PUNTO CINCO");
    }
    void numbersWithDecimals() { runCase(); }

    void companyWords_data()
    {
        QTest::addColumn<int>("empresa");
        QTest::addColumn<QString>("columna");
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("rutina");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("esperado");
        const QVariant none;
        // An empty column name means the demo row is used as seeded. Company 2 has its own unit,
        // terminal word and a digit format for the cents, so a mix-up with the defaults shows in
        // each part of the text.
        QTest::newRow("company 2") << 2 << "" << none << "monto"
                                   << "1234.56"
                                   << "UN MIL DOSCIENTOS TREINTA Y CUATRO DOLARES CON 56/100 CENTAVOS  USD";
        QTest::newRow("company 2 number") << 2 << "" << none << "numero"
                                          << "1.5"
                                          << "UN PUNTO CINCO";
        // A company that is not in the table is no error: the amount comes out in the default
        // words.
        QTest::newRow("company without a row") << 9 << "" << none << "monto"
                                               << "1.5"
                                               << "UN PESOS CON CINCUENTA CENTAVOS  MCTE";
        // A null column falls back alone: the terminal word becomes the default MCTE while the
        // unit stays DOLARES.
        QTest::newRow("null column keeps its default") << 2 << "TER_MINA" << none << "monto"
                                                       << "3"
                                                       << "TRES DOLARES  MCTE";
        // An empty text is not null and is used as it is. The blanks around the missing unit
        // remain: "UN ", the unit's own blank and the one before MCTE make three.
        QTest::newRow("empty plural unit") << 1 << "UNI_DADS" << QVariant(QString("")) << "monto"
                                           << "1"
                                           << "UN   MCTE";
        QTest::newRow("empty terminal word") << 2 << "TER_MINA" << QVariant(QString("")) << "monto"
                                             << "1"
                                             << "UN DOLARES  ";
        // An empty format does not mean the default one: the cents come out as bare digits, 50,
        // and not in words.
        QTest::newRow("empty cents format") << 1 << "FOR_CTVO" << QVariant(QString("")) << "monto"
                                            << "1.5"
                                            << "UN PESOS CON 50 CENTAVOS  MCTE";
        // Currency words are stripped by plain replacement, inside number words too.
        QTest::newRow("terminal word inside number words")
            << 1 << "TER_MINA" << QVariant(QString("MIL")) << "numero"
            << "1000.5"
            << "UN PUNTO CINCO";
    }
    void companyWords()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(int, empresa);
        QFETCH(QString, columna);
        QFETCH(QVariant, valor);
        QFETCH(QString, rutina);
        QFETCH(QString, entrada);
        QFETCH(QString, esperado);
        Fixture f(backend);
        if (!columna.isEmpty())
            f.setColumn(empresa, columna, valor);
        // The point passed here matters only to the "numero" rows; run() ignores it for amounts.
        QCOMPARE(f.run(rutina, entrada, QStringLiteral("."), empresa), esperado);
    }

    void readsTheCompanyRowOnEveryCall()
    {
        QFETCH_GLOBAL(QString, backend);
        Fixture f(backend);
        QCOMPARE(MontoEnLetras(1, &f.qry, false, 1), QStringLiteral("UN PESOS  MCTE"));
        QCOMPARE(f.consultas, 1);
        f.setColumn(1, QStringLiteral("UNI_DADS"), QStringLiteral("PESITOS"));
        // ValorEscrito takes the amount first and the company second, the reverse of
        // MontoEnLetras; both are 1 here. The changed unit must appear, so words loaded by the
        // first call may not be reused.
        QCOMPARE(ValorEscrito(1, 1, &f.qry), QStringLiteral("UN PESITOS  MCTE"));
        QCOMPARE(f.consultas, 2);
        QCOMPARE(NumeroConDecimales(2, &f.qry, 1.5), QStringLiteral("UN PUNTO CINCO"));
        // One number with decimals costs three requests (2 to 5) and a whole number, below, costs
        // two (5 to 7). A change in how often the row is read shows up here even when the text
        // stays right.
        QCOMPARE(f.consultas, 5);
        QCOMPARE(NumeroConDecimales(2, &f.qry, 7), QStringLiteral("SIETE "));
        QCOMPARE(f.consultas, 7);
        // The scratch dataset stays open on the company query.
        QVERIFY(f.qry.isActive());
        QCOMPARE(f.qry.commandText(), kSentencia + QStringLiteral("2"));
        // Leaving the dataset open on the row is part of the behaviour checked: its fields can
        // still be read after the conversion.
        QCOMPARE(f.qry.fieldByName(QStringLiteral("UNI_DADS")).asString(), QStringLiteral("DOLARES"));
        // Converting with the words already loaded asks nothing.
        QCOMPARE(MontoEnLetras(loadedAmountWords(), true, 2.5),
                 QStringLiteral("DOS DOLARES CON 50/100 CENTAVOS  USD *****"));
        QCOMPARE(f.consultas, 7);
    }

    void fallbackFile_data()
    {
        QTest::addColumn<QByteArray>("archivo"); // empty: no file
        QTest::addColumn<int>("seccion");
        QTest::addColumn<QString>("falla");
        QTest::addColumn<int>("previa"); // company of a good call before the failing one, 0: none
        QTest::addColumn<QString>("esperado");
        // Section 0 reads [MONTO0] and section 1 reads [MONTO]. Neither lists all the keys, so the
        // rows also show that a missing key takes its default word.
        const QByteArray ini = "[MONTO]\nunidades=SOLES\n[MONTO0]\nunidades=EUROS\nterminal=EUR\n";
        const QString held = QStringLiteral("SIETE DOLARES CON 56/100 CENTAVOS  USD");
        QTest::newRow("no dataset, no file: words held") << QByteArray() << 0 << "dataset" << 2 << held;
        // After releaseAmountWords() the held words are empty, not the defaults. With nothing to
        // load from, only the number, CON, the digits and the blanks between the parts are left.
        QTest::newRow("no dataset, no file, first call: empty words")
            << QByteArray() << 0 << "dataset" << 0 << "SIETE  CON 56   ";
        QTest::newRow("no dataset, file")
            << ini << 0 << "dataset" << 2 << "SIETE EUROS CON CINCUENTA Y SEIS CENTAVOS  EUR";
        QTest::newRow("section 1 reads MONTO")
            << ini << 1 << "dataset" << 0 << "SIETE SOLES CON CINCUENTA Y SEIS CENTAVOS  MCTE";
        // Once the file exists it replaces the held words completely: an absent section gives the
        // defaults, not the company 2 words from the earlier call.
        QTest::newRow("section absent: defaults")
            << ini << 3 << "dataset" << 2 << "SIETE PESOS CON CINCUENTA Y SEIS CENTAVOS  MCTE";
        // Section and key names match whatever their letter case, and a comma in a value stays
        // part of the text instead of splitting it into a list.
        QTest::newRow("letter case and commas")
            << QByteArray("[monto0]\nUNIDADES=EUROS\nTerminal=M, CTE\n") << 0 << "dataset" << 0
            << "SIETE EUROS CON CINCUENTA Y SEIS CENTAVOS  M, CTE";
        QTest::newRow("refused statement, no file") << QByteArray() << 0 << "provider" << 2 << held;
        QTest::newRow("refused statement, file")
            << ini << 0 << "provider" << 2 << "SIETE EUROS CON CINCUENTA Y SEIS CENTAVOS  EUR";
        QTest::newRow("lost connection, file")
            << ini << 0 << "connection" << 2 << "SIETE EUROS CON CINCUENTA Y SEIS CENTAVOS  EUR";
        // Company 2's first four words are read, the cents format takes its default and the
        // missing field stops the load: nothing else changes them.
        QTest::newRow("missing field, no file")
            << QByteArray() << 0 << "field" << 1 << "SIETE DOLARES CON CINCUENTA Y SEIS CENTAVOS  USD";
    }
    void fallbackFile()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QByteArray, archivo);
        QFETCH(int, seccion);
        QFETCH(QString, falla);
        QFETCH(int, previa);
        QFETCH(QString, esperado);
        Fixture f(backend);
        // The good call comes first, while the dataset and the connection still work, so that the
        // failing call below has known words to keep or replace.
        if (previa)
            MontoEnLetras(previa, &f.qry, false, 1);
        if (!archivo.isEmpty())
            writeFile(MontoSettings::wordsFilePath(), archivo);
        MontoSettings::setSeccion(static_cast<qint16>(seccion));

        // This dataset has a server but no provider yet. Each kind of failure either completes it
        // in its own way or uses another dataset.
        SClientDataSet other(nullptr, QStringLiteral("QryOtro"));
        other.setRemoteServer(&f.connection);
        SClientDataSet* ds = &other;
        if (falla == QLatin1String("dataset")) {
            ds = nullptr;
        } else if (falla == QLatin1String("provider")) {
            other.setProviderName(QStringLiteral("DtsPNoExiste"));
        } else if (falla == QLatin1String("connection")) {
            // The dataset itself is sound here; only the connection is cut, and it is restored
            // after the comparison.
            ds = &f.qry;
            f.db.cutConnection();
        } else if (falla == QLatin1String("field")) {
            other.setProviderName(QStringLiteral("DtsPTemporal"));
            // The field list leaves out FOR_CTVO, the fifth column of the statement, so reading it
            // fails after the first four words have been taken.
            for (const char* c : {"UNI_DADE", "UNI_DADS", "CEN_TAVO", "TER_MINA"})
                other.addField(QLatin1String(c), vgn::server::ColumnType::String, 30);
        }
        // The earlier call in the missing field case was for company 1, so DOLARES and USD in the
        // result can only come from this unfinished load of company 2.
        const int empresa = falla == QLatin1String("field") ? 2 : 1;
        QCOMPARE(MontoEnLetras(empresa, ds, false, 7.56), esperado);
        if (falla == QLatin1String("connection"))
            f.db.restoreConnection();
    }

    // A dataset nobody gave a server cannot have asked the company: the fallback file does not
    // stand in for it, and the words held are kept for the next good call.
    void aDataSetWithoutServerIsAnError()
    {
        QFETCH_GLOBAL(QString, backend);
        Fixture f(backend);
        MontoEnLetras(2, &f.qry, false, 1);
        // The file holds a different unit, so if the fallback were taken the calls would succeed
        // with EUROS instead of reporting the error.
        writeFile(MontoSettings::wordsFilePath(), "[MONTO0]\nunidades=EUROS\n");
        SClientDataSet unbound(nullptr, QStringLiteral("QryTemporal"));
        unbound.setProviderName(QStringLiteral("DtsPTemporal"));
        // The three ways in must report the same text, which names the company and the dataset by
        // its object name; that is why unbound is called QryTemporal.
        for (const auto& call : std::initializer_list<std::function<void()>>{
                 [&] { MontoEnLetras(2, &unbound, true, 7.56); }, [&] { NumeroConDecimales(2, &unbound, 7.5); },
                 [&] { ValorEscrito(7.56, 2, &unbound); }})
            QCOMPARE(errorOf(call), QStringLiteral("No se pueden leer los textos de moneda de la empresa 2: QryTemporal "
                                                   "no tiene conexión con la base de datos"));
        QCOMPARE(loadedAmountWords().unidades, QStringLiteral("DOLARES"));
    }

    void errors_data()
    {
        QTest::addColumn<QString>("rutina");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("formato");
        QTest::addColumn<QString>("mensaje");
        // The limit itself is refused: 10^15 fails, while 999999999999999 is the largest row in
        // edgeCases_data. The expected texts are fragments, searched for inside the whole message.
        const QString range = QStringLiteral("menor que 1000000000000000");
        QTest::newRow("NaN") << "monto"
                             << "nan"
                             << ""
                             << "El valor no es un número: no se puede escribir en letras";
        QTest::newRow("infinity") << "monto"
                                  << "inf"
                                  << ""
                                  << "El valor INF es infinito: no se puede escribir en letras";
        QTest::newRow("-infinity") << "numero"
                                   << "-inf"
                                   << ""
                                   << "El valor -INF es infinito";
        QTest::newRow("10^15") << "monto"
                               << "1e15"
                               << "" << range;
        QTest::newRow("-10^15") << "monto"
                                << "-1e15"
                                << "" << range;
        QTest::newRow("numero 10^15") << "numero"
                                      << "1e15"
                                      << "" << range;
        QTest::newRow("numero NaN") << "numero"
                                    << "nan"
                                    << ""
                                    << "no es un número";
        // Whole numbers take no sign, so -1 is out of range here, whereas amounts and numbers with
        // decimals write MENOS.
        QTest::newRow("letras negative") << "letras"
                                         << "-1"
                                         << ""
                                         << "debe estar entre 0 y 999999999999999";
        QTest::newRow("letras 10^15") << "letras"
                                      << "1000000000000000"
                                      << ""
                                      << "debe estar entre 0";
        QTest::newRow("percent in cents format") << "monto"
                                                 << "5.5"
                                                 << "U%"
                                                 << "Formato de centavos no válido: \"U%\"";
        // Spelling accepts digits, the point and the comma; a sign, a blank or a letter is
        // refused, even when digits stand around it.
        QTest::newRow("deletrear minus") << "deletrear"
                                         << "-1"
                                         << ""
                                         << "Caractér no permitido";
        QTest::newRow("deletrear blank") << "deletrear"
                                         << "1 2"
                                         << ""
                                         << "Caractér no permitido";
        QTest::newRow("deletrear letter") << "deletrear"
                                          << "12a"
                                          << ""
                                          << "Caractér no permitido";
    }
    void errors()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QString, rutina);
        QFETCH(QString, entrada);
        QFETCH(QString, formato);
        QFETCH(QString, mensaje);
        Fixture f(backend);
        if (!formato.isEmpty())
            f.setColumn(1, QStringLiteral("FOR_CTVO"), formato);
        const QString error = errorOf([&] { f.run(rutina, entrada, QString()); });
        // A call that throws nothing yields "(no error)", which contains none of the expected
        // fragments, so it fails too and the text shown tells why.
        QVERIFY2(error.contains(mensaje), qPrintable(error));
    }

    void carryPastTheLastWholeNumberIsAnError()
    {
        const AmountWords d = AmountWords::porDefecto();
        // The L suffix matters: just below 10^15 doubles are 0.125 apart, so .996 as a double
        // would already be 10^15. A wider long double keeps the fraction, and the failure then
        // comes from the carry: 99.6 cents round to 100 and the whole part would need 16 digits.
        QVERIFY(MontoEnLetras(d, false, 999999999999999.25L)
                    .endsWith(QStringLiteral(" PESOS CON VEINTICINCO CENTAVOS  MCTE")));
        QVERIFY(errorOf([&] {
                    MontoEnLetras(d, false, 999999999999999.996L);
                }).contains(QStringLiteral("15 cifras")));
    }

    // Amounts that are doubles take a double-only split: its whole part and cents must be
    // those of the exact (x - whole) x 100, ties to even, over values near every half cent.
    void doublesSplitAsIfExact()
    {
        AmountWords digits = AmountWords::porDefecto();
        // Digits for the cents keep the expected text easy to build without repeating the wording
        // of the cents.
        digits.formatoCentavo = QStringLiteral("U/100");
        // The fixed seed gives the same sequence on each run, so a value that fails can be
        // reproduced.
        std::mt19937_64 random(20261224);
        for (int i = 0; i < 200000; ++i) {
            const double scale = std::pow(10.0, double(random() % 13));
            // The fraction is a multiple of half a cent, from 0 to 0.995, so many values sit right
            // where the rounding changes direction.
            const double base = std::floor(double(random() % 1000000007) / 1000000007.0 * scale) +
                                double(random() % 200) / 200.0; // whole and half cents
            // One value in three moves one double down, one moves one up, and the third stays,
            // since stepping towards itself changes nothing. A split that loses the last bit is
            // caught just beside a tie.
            const double x = std::nextafter(base, (i % 3 == 0) ? 0.0 : (i % 3 == 1 ? 1e300 : base));
            if (x == 0)
                continue; // "CERO": its own words
            const long double lx = x;
            qint64 whole = static_cast<qint64>(std::trunc(lx));
            // llrint follows the current rounding mode, by default ties to even, as the amounts
            // do. The wider type gives the product with 100 room for the extra bits.
            qint64 cents = std::llrint((lx - static_cast<long double>(whole)) * 100.0L);
            if (cents >= 100) {
                ++whole;
                cents = 0;
            }
            // LetrasEntero already brings its final blank, DE for round millions, and an empty
            // text for 0, so the unit can simply be appended.
            QString expected = LetrasEntero(whole) + QStringLiteral("PESOS ");
            if (cents > 0)
                expected += QStringLiteral("CON %1/100 CENTAVOS ").arg(cents);
            expected += QStringLiteral(" MCTE");
            const QString got = MontoEnLetras(digits, false, lx);
            // The message is built only for a mismatch, with 17 significant digits, enough to
            // identify the exact double.
            if (got != expected)
                QFAIL(qPrintable(QStringLiteral("%1: %2 instead of %3").arg(x, 0, 'g', 17).arg(got, expected)));
        }
    }

    // Texts are written into a room reused once the caller lets go: texts a caller keeps,
    // also across a refused amount, must keep their words.
    void keptTextsKeepTheirWords()
    {
        const AmountWords d = AmountWords::porDefecto();
        const QString uno = MontoEnLetras(d, false, 1.0);
        const QString entero = LetrasEntero(21);
        const QString grande = MontoEnLetras(d, true, -123456789012.34);
        QVERIFY(!errorOf([&] { MontoEnLetras(d, false, 1e20); }).isEmpty());
        QString cambiado = MontoEnLetras(d, false, 2.0);
        cambiado += QStringLiteral("!");
        const QString despues = MontoEnLetras(d, false, 3.5);
        // The comparisons wait until the later conversions have run, because an overwritten buffer
        // would only show in the texts kept from before.
        QCOMPARE(uno, QStringLiteral("UN PESOS  MCTE"));
        QCOMPARE(entero, QStringLiteral("VEINTIUN "));
        QCOMPARE(grande, QStringLiteral("MENOS CIENTO  VEINTITRES MIL CUATROCIENTOS CINCUENTA Y SEIS MILLONES "
                                        "SETECIENTOS OCHENTA Y NUEVE MIL DOCE PESOS CON TREINTA Y CUATRO "
                                        "CENTAVOS  MCTE *****"));
        QCOMPARE(cambiado, QStringLiteral("DOS PESOS  MCTE!"));
        QCOMPARE(despues, QStringLiteral("TRES PESOS CON CINCUENTA CENTAVOS  MCTE"));
        // The same amount again, after the caller appended to its own copy: the added mark must
        // not turn up in a new text.
        QCOMPARE(MontoEnLetras(d, false, 2.0), QStringLiteral("DOS PESOS  MCTE"));
    }

    // The currency words are put together once and kept while the same words come: words
    // changed in place, of the same length, and several sets taking turns are written as they
    // are at each call.
    void changedWordsAreWritten()
    {
        AmountWords w = AmountWords::porDefecto();
        w.unidades = QString::fromLatin1("PESOS");
        QCOMPARE(MontoEnLetras(w, false, 1.5), QStringLiteral("UN PESOS CON CINCUENTA CENTAVOS  MCTE"));
        // fromLatin1 gives the string memory of its own, so this changes a letter without moving
        // the text or altering its length. A cache that compared only address and length would go
        // on writing PESOS.
        w.unidades[0] = QLatin1Char('Q');
        w.terminal[0] = QLatin1Char('N');
        QCOMPARE(MontoEnLetras(w, false, 1.5), QStringLiteral("UN QESOS CON CINCUENTA CENTAVOS  NCTE"));
        QCOMPARE(MontoEnLetras(w, true, 2), QStringLiteral("DOS QESOS  NCTE *****"));
        AmountWords digits = w;
        digits.formatoCentavo = QStringLiteral("U/100");
        AmountWords dollars = AmountWords::porDefecto();
        dollars.unidades = QStringLiteral("DOLARES");
        // The second turn brings each set back after the other two have been used, so words kept
        // from another set would show.
        for (int turn = 0; turn < 2; ++turn) {
            QCOMPARE(MontoEnLetras(w, false, 3.25), QStringLiteral("TRES QESOS CON VEINTICINCO CENTAVOS  NCTE"));
            QCOMPARE(MontoEnLetras(digits, false, 3.25), QStringLiteral("TRES QESOS CON 25/100 CENTAVOS  NCTE"));
            QCOMPARE(MontoEnLetras(dollars, false, 3.05), QStringLiteral("TRES DOLARES CON CINCO CENTAVOS  MCTE"));
        }
        digits.formatoCentavo = QStringLiteral("U%");
        QCOMPARE(MontoEnLetras(digits, false, 4), QStringLiteral("CUATRO QESOS  NCTE"));
        QVERIFY(!errorOf([&] { MontoEnLetras(digits, false, 4.5); }).isEmpty());
    }

    void fallbackLocation()
    {
        // An empty path means none was set. The order of the steps shows the precedence: the
        // installed default, then the environment variable over it, then a path set in the
        // program, checked while the variable is still there.
        MontoSettings::setTextosIniPath(QString());
        qunsetenv("VGN_TEXTOS_INI");
        QCOMPARE(MontoSettings::wordsFilePath(), QStringLiteral("/opt/Velmor/Version/textos.ini"));
        qputenv("VGN_TEXTOS_INI", "/srv/velmor/textos.ini");
        QCOMPARE(MontoSettings::wordsFilePath(), QStringLiteral("/srv/velmor/textos.ini"));
        MontoSettings::setTextosIniPath(QStringLiteral("/tmp/x.ini"));
        QCOMPARE(MontoSettings::wordsFilePath(), QStringLiteral("/tmp/x.ini"));
        // The variable belongs to the process, so it is removed for the tests that follow; the
        // path left in the settings is replaced by init().
        qunsetenv("VGN_TEXTOS_INI");
    }

private:
    // The names and types must match the QFETCH calls in runCase(), which looks the columns up by
    // name.
    static void columns()
    {
        QTest::addColumn<QString>("rutina");
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QString>("extra"); // cents format (monto) or separator
        QTest::addColumn<QString>("esperado");
    }
    static void row(const char* name, const char* rutina, const char* entrada, const char* extra,
                    const char* esperado)
    {
        // Values go in by position, so their order must be that of columns().
        QTest::newRow(name) << QString::fromUtf8(rutina) << QString::fromUtf8(entrada)
                            << QString::fromUtf8(extra) << QString::fromUtf8(esperado);
    }
    void runCase()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QString, rutina);
        QFETCH(QString, entrada);
        QFETCH(QString, extra);
        QFETCH(QString, esperado);
        Fixture f(backend);
        // Both "monto" and "monto*" take extra as the cents format. An empty one leaves the column
        // alone, so a row here cannot test an empty format; companyWords_data does that.
        if (rutina.startsWith(QLatin1String("monto")) && !extra.isEmpty())
            f.setColumn(1, QStringLiteral("FOR_CTVO"), extra);
        QCOMPARE(f.run(rutina, entrada, extra), esperado);
    }

    // The folder lives as long as the test object, so a words file written by one case would still
    // be there in the next if init() did not remove it.
    QTemporaryDir tmp;
};

QTEST_GUILESS_MAIN(MontoEscritoTest)
#include "montoescrito_test.moc"
