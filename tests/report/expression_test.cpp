// Report expressions on a table of cases: references to fields and variables, system values,
// operators with Variant rules, built-in functions, registered functions through the report's
// user-function handler, and memo texts with [brackets]. Errors carry their place.
#include "report/model/MemoView.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/script/Interpreter.h"
#include "report/script/ScriptError.h"

#include <QTest>

using namespace vgn::report;

namespace {

// Runs report expressions and memo texts through an Interpreter and checks the printed result or
// the error raised. Fixture builds one small report, with a one-row dataset, variables, handlers
// and fixed system values, and compiles an empty script before anything is evaluated. The table
// tests build a new Fixture for each row, so no row sees state left by another. Value rows compare
// the result as text, error rows expect a ScriptError with a given message and place, and memo
// rows go through expandText.
struct Fixture
{
    // Declared before the interpreter, which is built from a reference to it. Members are
    // destroyed in reverse order, so the interpreter goes first.
    Report report;
    MemoryDataSet templates{QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"),
                            {QStringLiteral("COD_PPLA"), QStringLiteral("NOM_PPLA"), QStringLiteral("PLA_PPLA"),
                             QStringLiteral("Length (cm)")}};
    Interpreter in{report};
    // Names the user-function handler received, in call order.
    QStringList calls;

    // The handler below captures this and the report is given the address of templates, so a
    // Fixture must stay where it was built and not be copied.
    Fixture()
    {
        // The null in PLA_PPLA feeds the null cases. The 2.5 sits in a column whose name has a
        // space and parentheses, so it also tests quoted field names.
        templates.addRow({qint64(7), QStringLiteral("Contrato"), QVariant(), 2.5});
        report.dataSets().add(&templates);
        report.variables().addCategory(QStringLiteral("Globales"));
        report.variables().add(QStringLiteral("gStCodUsua"));
        report.variables().add(QStringLiteral("xgStCodUsua2"));
        // A variable's value is itself an expression, hence the inner quotes: Titulo gives
        // Listado, and Doble evaluates Titulo and appends to it, giving Listado!. Bucle names
        // itself and must end in an error instead of endless recursion.
        report.variables().add(QStringLiteral("Titulo"), QStringLiteral("'Listado'"));
        report.variables().add(QStringLiteral("Doble"), QStringLiteral("<Titulo> + '!'"));
        report.variables().add(QStringLiteral("Bucle"), QStringLiteral("<Bucle>"));
        // The design report's handler: a case-sensitive substring test, later matches win.
        report.onGetValue = [](const QString& name, QVariant& value) {
            // The substring test also matches xgStCodUsua2, so both variables give ADMIN. A name
            // that matches neither test leaves value untouched, which is how Nadie stays unknown.
            if (name.contains(QLatin1String("gStCodUsua")))
                value = QStringLiteral("ADMIN");
            // No variable of this name is added to the report, so the handler alone supplies the 3
            // behind "gSmCodEmpr + 1" giving 4.
            if (name.contains(QLatin1String("gSmCodEmpr")))
                value = qint64(3);
        };
        report.addFunction(QStringLiteral("Function ValorEscrito(pExValor:Extended):string;"),
                           QStringLiteral("Funciones Velmor"), QStringLiteral("Convierte un valor numérico a Letras"));
        report.addFunction(QStringLiteral("Function DeletrearNumero(pStValor,pStSeparador: string):string;"),
                           QStringLiteral("Funciones Velmor"), QString());
        report.onUserFunction = [this](const QString& name, const QVariantList& params, QVariant& result) {
            calls << name;
            // Names arrive in upper case, however the expression spells them. DeletrearNumero is
            // left unanswered on purpose, so its result stays null and prints as empty text.
            if (name == QLatin1String("VALORESCRITO"))
                result = QStringLiteral("<%1>").arg(params.value(0).toDouble());
        };
        // Distinct numbers show which value was read: page plus total pages is 7, and page times
        // 10 plus line is 24.
        in.systemValues().page = 2;
        in.systemValues().totalPages = 5;
        in.systemValues().line = 4;
        // DATE and TIME come from this moment and not from the clock, so the expected texts hold
        // on any day.
        in.systemValues().started = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7));
        in.compile(QString());
    }
};

} // namespace

class ExpressionTest : public QObject
{
    Q_OBJECT
private slots:
    void evaluates_data();
    void evaluates();
    void refuses_data();
    void refuses();
    void memoTextExpansion_data();
    void memoTextExpansion();
    void memoTextReadAgainOnEveryRow();
    void userFunctionNameReachesHandlerInUpperCase();
};

void ExpressionTest::evaluates_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("expected");
    // Expected values are the printed form, where null is empty text. Null equals Null, yet 1 +
    // Null is null. Text beside a number is converted, so '5' + 1 is 6. Round goes to the even
    // neighbour on a half: 2.5 gives 2 and 3.5 gives 4, sum 6, where rounding halves up would give
    // 7.
    const std::pair<const char*, const char*> cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 / 2", "3.5"},
        {"7 div 2", "3"},
        {"7 mod 4", "3"},
        {"-$0A + 1", "-9"},
        {"'It''s' + #13#10 + 'x'", "It's\r\nx"},
        {"1.5e2", "150"},
        {"'5' + 1", "6"},
        {"'abc' = 'abc'", "True"},
        {"'10' > 9", "True"},
        {"Null = Null", "True"},
        {"Null <> 0", "True"},
        {"1 + Null", ""},
        {"not (1 > 2) and (2 >= 2)", "True"},
        {"(1 = 2) or (3 <> 3)", "False"},
        {"5 in [1, 3, 5]", "True"},
        {"4 in [1..3, 7]", "False"},
        {"<QryGnPplad.\"NOM_PPLA\">", "Contrato"},
        {"QryGnPplad.\"COD_PPLA\" * 2", "14"},
        {"<qrygnpplad.\"Length (cm)\"> * 2", "5"},
        {"<QryGnPplad.\"PLA_PPLA\"> = Null", "True"},
        {"<gStCodUsua>", "ADMIN"},
        {"<xgStCodUsua2>", "ADMIN"},
        {"gSmCodEmpr + 1", "4"},
        {"<Titulo>", "Listado"},
        {"<Doble>", "Listado!"},
        {"<[Titulo]>", "Listado"},
        {"<Page#> + <TotalPages#>", "7"},
        {"PAGE# * 10 + LINE#", "24"},
        {"<Page>", "2"},
        {"FormatDateTime('yyyy-mm-dd hh:nn', DATE + TIME)", "2024-03-09 14:05"},
        {"DateToStr(Date)", "09/03/2024"},
        {"TimeToStr(TIME)", "14:05:07"},
        {"FormatFloat('#,##0.00', 1234567.891)", "1,234,567.89"},
        {"FormatFloat('0.##', 2.5)", "2.5"},
        {"FormatFloat('000', 7)", "007"},
        {"FormatFloat('0.00;(0.00)', -3)", "(3.00)"},
        {"IIF(1 > 0, 'si', 'no')", "si"},
        {"UpperCase('árbol') + LowerCase('XY')", "ÁRBOLxy"},
        {"Trim('  a b  ')", "a b"},
        {"Copy('Velmor', 2, 3)", "elm"},
        {"Copy('Velmor', 5, 10)", "or"},
        {"Length('Velmor')", "6"},
        {"Pos('m', 'Velmor')", "4"},
        {"Pos('z', 'Velmor')", "0"},
        {"IntToStr(42) + 'x'", "42x"},
        {"FloatToStr(0.1 + 0.2)", "0.3"},
        {"StrToInt('-12') + 1", "-11"},
        {"StrToFloat('2.25') * 2", "4.5"},
        {"Round(2.5) + Round(3.5)", "6"},
        {"Trunc(-2.7)", "-2"},
        {"YearOf(EncodeDate(2020, 2, 29))", "2020"},
        {"inttostr(Length(VarToStr(Null)))", "0"},
        {"ValorEscrito(12.5)", "<12.5>"},
        {"valorescrito(1)", "<1>"},
        {"DeletrearNumero('1', '-')", ""},
    };
    // The expression doubles as the row's name, so a failure shows what was evaluated.
    for (const auto& [expr, expected] : cases)
        QTest::newRow(expr) << QString::fromUtf8(expr) << QString::fromUtf8(expected);
}

void ExpressionTest::evaluates()
{
    QFETCH(QString, expression);
    QFETCH(QString, expected);
    Fixture f;
    // The interpreter's own format settings are used for the text, so separators match those its
    // functions apply.
    QCOMPARE(vgn::report::value::toString(f.in.evaluate(expression), f.in.formatSettings()), expected);
}

void ExpressionTest::refuses_data()
{
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("message");
    // Counted from 1. A row with 1 here does not have its column checked.
    QTest::addColumn<int>("column");
    QTest::newRow("unknown variable") << "1 + <Nadie>" << "Unknown variable 'Nadie'" << 5;
    QTest::newRow("unknown identifier") << "Nadie" << "Unknown identifier 'Nadie'" << 1;
    QTest::newRow("unknown dataset") << "<Otro.\"X\">" << "Unknown dataset 'Otro'" << 1;
    QTest::newRow("unknown field") << "<QryGnPplad.\"NADA\">" << "NADA" << 1;
    // Column 5 is the opening parenthesis, not the start of the name.
    QTest::newRow("unknown function") << "Nada(1)" << "Unknown function 'Nada'" << 5;
    QTest::newRow("division by zero") << "1 div 0" << "Division by zero" << 3;
    QTest::newRow("text plus number") << "'a' + 1" << "Could not convert" << 5;
    // The index is a null field, which cannot become a number.
    QTest::newRow("index that is no number") << "<QryGnPplad.\"NOM_PPLA\">[<QryGnPplad.\"PLA_PPLA\">]" << "Could not convert" << 1;
    QTest::newRow("bad StrToInt") << "StrToInt('x1')" << "'x1' is not a valid integer value" << 1;
    QTest::newRow("wrong argument count") << "Copy('a')" << "Wrong number of arguments" << 1;
    QTest::newRow("unclosed string") << "'abc" << "string not closed" << 1;
    QTest::newRow("unclosed reference") << "1 + <abc" << "not closed" << 5;
    // Column 4 is one past the last character, where the missing operand should begin.
    QTest::newRow("dangling operator") << "1 +" << "expression expected" << 4;
    QTest::newRow("trailing text") << "1 2" << "end of expression expected" << 3;
    QTest::newRow("bad character") << "1 ? 2" << "unexpected character" << 3;
    QTest::newRow("self reference") << "<Bucle>" << "refers to itself" << 1;
    // The parentheses balance, so depth is the only thing to refuse.
    QTest::newRow("deep nesting") << QString(500, QLatin1Char('(')) + "1" + QString(500, QLatin1Char(')'))
                                  << "nested too deeply" << 1;
    QTest::newRow("huge number") << "1e999" << "number out of range" << 1;
    // 3001 operands in a flat chain, with no parentheses, so this limit is separate from the
    // nesting one.
    QTest::newRow("operator chain too long") << QStringLiteral("1") + QStringLiteral("+1").repeated(3000)
                                             << "expression too long" << 1;
}

void ExpressionTest::refuses()
{
    QFETCH(QString, expression);
    QFETCH(QString, message);
    QFETCH(int, column);
    Fixture f;
    try {
        f.in.evaluate(expression);
        // Reached only when evaluate returns normally.
        QFAIL("no error");
    } catch (const ScriptError& e) {
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        QCOMPARE(e.line(), 1);
        // See the column rule in the data: 1 means the place is left unchecked.
        if (column > 1)
            QCOMPARE(e.column(), column);
    }
}

void ExpressionTest::memoTextExpansion_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Brenlo Works" << "Brenlo Works";
    QTest::newRow("field") << "[QryGnPplad.\"NOM_PPLA\"]" << "Contrato";
    QTest::newRow("several") << "Página: [PAGE#] de [TOTALPAGES#]" << "Página: 2 de 5";
    QTest::newRow("variable") << "Usuario: [gStCodUsua]" << "Usuario: ADMIN";
    // The brackets inside the string do not end the expression. Copy takes one character from
    // position 2 of [x], which is x.
    QTest::newRow("nested brackets") << "[Copy('[x]', 2, 1)]" << "x";
    // The part after # is a display format: f prints 1234.50, while n in the next row adds
    // grouping.
    QTest::newRow("number format, fixed") << "[1234.5 #n%2.2f]" << "1234.50";
    QTest::newRow("number format, grouped") << "[1234.5 #n%2.2n]" << "1,234.50";
    QTest::newRow("date format") << "[DATE #dyyyy/mm]" << "2024/03";
    QTest::newRow("unclosed bracket is text") << "a [b" << "a [b";
    // The angle brackets stand outside the square ones, so they are plain text that frames the
    // empty result.
    QTest::newRow("null field prints empty") << "<[QryGnPplad.\"PLA_PPLA\"]>" << "<>";
}

void ExpressionTest::memoTextExpansion()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    Fixture f;
    QCOMPARE(f.in.expandText(text), expected);
    QCOMPARE(f.in.expandText(text), expected); // from the text as taken apart the first time
}

// A memo text is taken apart once: later expansions still read the current row, a text whose
// expression does not parse fails every time, and the single value stays the memo's own.
void ExpressionTest::memoTextReadAgainOnEveryRow()
{
    Fixture f;
    f.templates.addRow({qint64(8), QStringLiteral("Carta"), QStringLiteral("x"), 1.0});
    const QString text = QStringLiteral("[QryGnPplad.\"COD_PPLA\"] [QryGnPplad.\"NOM_PPLA\"]");
    QCOMPARE(f.in.expandText(text), QStringLiteral("7 Contrato"));
    // Only the dataset's position changes; the same text must now give the second row.
    f.templates.next();
    QCOMPARE(f.in.expandText(text), QStringLiteral("8 Carta"));
    for (int i = 0; i < 2; ++i)
        QVERIFY_THROWS_EXCEPTION(ScriptError, f.in.expandText(QStringLiteral("a [1 +] b")));
    QVariant single;
    // Blanks around a lone expression do not count as text, so the value comes back with its type,
    // a 64-bit integer and not the string 8.
    f.in.expandText(QStringLiteral(" [QryGnPplad.\"COD_PPLA\"] "), DisplayFormat(), &single);
    QCOMPARE(single, QVariant(qint64(8)));
    // single still holds 8 from the call above, so an invalid value here shows that expandText
    // clears it when other text surrounds the expression.
    f.in.expandText(QStringLiteral("N.\u00ba [QryGnPplad.\"COD_PPLA\"]"), DisplayFormat(), &single);
    QVERIFY(!single.isValid());
}

void ExpressionTest::userFunctionNameReachesHandlerInUpperCase()
{
    Fixture f;
    f.in.evaluate(QStringLiteral("vAlOrEsCrItO(1) + ValorEscrito(2)"));
    // Two entries show that each call reached the handler exactly once, both spellings under one
    // name.
    QCOMPARE(f.calls, QStringList({"VALORESCRITO", "VALORESCRITO"}));
    // An unanswered call leaves the result null.
    QVERIFY(vgn::report::value::isNull(f.in.evaluate(QStringLiteral("DeletrearNumero('1', '')"))));
    // A report without the handler still knows its registered functions.
    f.report.onUserFunction = nullptr;
    QVERIFY(vgn::report::value::isNull(f.in.evaluate(QStringLiteral("ValorEscrito(1)"))));
}

// Runs without a GUI application. The class is defined in this source file, so its moc output has
// to be included after it.
QTEST_GUILESS_MAIN(ExpressionTest)
#include "expression_test.moc"
