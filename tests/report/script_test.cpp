// PascalScript as layouts use it: a table of programs whose outcome is read back through an
// expression, event procedures bound by name, object properties set by the script, and errors
// with their line and column.
#include "SkipMissing.h"
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Report.h"
#include "report/model/ReportDataSet.h"
#include "report/model/ReportPage.h"
#include "report/script/Interpreter.h"
#include "report/script/ScriptError.h"
#include "report/xml/LayoutReader.h"

#include <QDir>

#include <QTest>

using namespace vgn::report;

namespace {

// A small report for scripts to act on: one page with a data band over two rows, holding a memo
// and a check box. Each test, and each data row of a test, builds its own, so nothing a script
// changes carries over.
struct Fixture
{
    Report report;
    MemoryDataSet rows{QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"),
                       {QStringLiteral("COD_PPLA"), QStringLiteral("PLA_PPLA")}};
    // Holds a reference to report, so it is declared after it: members are built in this order and
    // destroyed in reverse.
    Interpreter in{report};
    // These three point at objects the report owns through its page and band, and spare the tests
    // a lookup by name.
    Band* band = nullptr;
    MemoView* memo = nullptr;
    CheckBoxView* check = nullptr;

    Fixture()
    {
        // PLA_PPLA holds bytes in the first row and null in the second, so a comparison with Null
        // gives a different answer on each row.
        rows.addRow({qint64(1), QByteArray("x")});
        rows.addRow({qint64(2), QVariant()});
        report.dataSets().add(&rows);
        // A variable's value is an expression, so the inner quotes are needed to make it the text
        // F and not a reference to something named F.
        report.variables().add(QStringLiteral("Tipo"), QStringLiteral("'F'"));
        auto* page = report.add(std::make_unique<ReportPage>());
        page->setName(QStringLiteral("Page1"));
        band = page->add(std::make_unique<Band>(QStringLiteral("TfrxMasterData")));
        band->setName(QStringLiteral("MasterData1"));
        band->setDataSet(QStringLiteral("frxDBDtsGnPplad"), QStringLiteral("QryGnPplad"));
        memo = band->add(std::make_unique<MemoView>());
        memo->setName(QStringLiteral("Memo1"));
        memo->setText(QStringLiteral("start"));
        check = band->add(std::make_unique<CheckBoxView>());
        check->setName(QStringLiteral("ChkPlantilla"));
        check->setChecked(false);
    }
    // Compiles the script, runs its main block, then evaluates the probe in the same interpreter,
    // where the script's globals and functions are still reachable. The result is compared as
    // text, written with the interpreter's own format settings.
    QString run(const QString& script, const QString& probe)
    {
        in.compile(script);
        in.runMain();
        return vgn::report::value::toString(in.evaluate(probe), in.formatSettings());
    }
};

} // namespace

class ScriptTest : public QObject
{
    Q_OBJECT
private slots:
    void runs_data();
    void runs();
    void eventsRunBoundProcedures();
    void scriptErrorsNameLineAndColumn_data();
    void scriptErrorsNameLineAndColumn();
    void stepsAreCountedOverTheWholeRun();
    void memoryCountsWhatTheScriptHolds_data();
    void memoryCountsWhatTheScriptHolds();
    void sampleScriptsCompile_data();
    void sampleScriptsCompile();
};

void ScriptTest::runs_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("probe");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty default script") << "begin\r\n\r\nend." << "1" << "1";
    QTest::newRow("globals and main block") << "var a, b: Integer;\nbegin a := 2; b := a * 3 end." << "b" << "6";
    QTest::newRow("initialised variable") << "var Max: Integer = 25;\nbegin end." << "Max" << "25";
    // P calls Doble before the text declares it, so routine names must be known across the whole
    // script before the main block runs.
    QTest::newRow("function with Result called before its declaration")
        << "var r: string;\nprocedure P; begin r := Doble(21) end;\n"
           "function Doble(x: Integer): string; begin Result := IntToStr(x * 2) end;\nbegin P(); end."
        << "r" << "42";
    QTest::newRow("names in any case, keywords too")
        << "VAR Total: integer;\nBEGIN total := 1; If TOTAL = 1 Then TOTAL := 5 END." << "total" << "5";
    // A brace comment ends at the first closing brace, so the inner opening brace does not nest.
    // What follows the final dot is ignored, even a second main block.
    QTest::newRow("both comment forms and text after end.")
        << "var x: Integer; // a comment\n{ x := 99; { stray brace }\nbegin (* x := 7; *) x := 3; end.\n{ parent script\nbegin end. }"
        << "x" << "3";
    // The doubled quote gives It's, #39 adds a quote and #$41 is hexadecimal 41, the letter A.
    QTest::newRow("quote doubling and character literals")
        << "var s: string;\nbegin s := 'It''s' + #39 + #$41; end." << "s" << "It's'A";
    // $E2E2E2 is 226 * 65536 + 226 * 256 + 226 = 14869218; a colour reads back as a decimal
    // number.
    QTest::newRow("hex colour") << "begin Memo1.Color := $00E2E2E2; end." << "Memo1.Color" << "14869218";
    QTest::newRow("if else chain")
        << "var s: string;\nbegin if <Tipo> = 'J' then s := 'j' else if <Tipo> = 'F' then s := 'f' else s := '?' end."
        << "s" << "f";
    // 1 and 2 add aa, 3 to 5 add bbb, and 6 to 9 fall to the else branch and add cccc.
    QTest::newRow("case with ranges and else")
        << "var s: string; i: Integer;\nbegin for i := 1 to 9 do case i of 1, 2: s := s + 'a'; 3..5: s := s + 'b'; "
           "else s := s + 'c' end; end."
        << "s" << "aabbbcccc";
    // The for loop builds 3, 32, 321; the while loop takes 100 off once, giving 221; repeat counts
    // up to 224, the next multiple of 7; Dec leaves 222.
    QTest::newRow("for downto, while, repeat")
        << "var i, n: Integer;\nbegin for i := 3 downto 1 do n := n * 10 + i; while n > 300 do n := n - 100; "
           "repeat Inc(n) until n mod 7 = 0; Dec(n, 2) end."
        << "n" << "222";
    // exit keeps the Result set so far: F(1) returns 1 and F(0) goes on to 2, so r is 1 * 10 + 2.
    QTest::newRow("exit leaves the routine")
        << "var r: Integer;\nfunction F(a: Integer): Integer; begin Result := 1; if a > 0 then exit; Result := 2 end;\n"
           "begin r := F(1) * 10 + F(0) end."
        << "r" << "12";
    QTest::newRow("var parameter")
        << "var v: Integer;\nprocedure Add(var x: Integer; d: Integer); begin x := x + d end;\nbegin v := 1; Add(v, 4) end."
        << "v" << "5";
    QTest::newRow("arrays") << "var M: array[1..3] of string;\nbegin M[1] := 'a'; M[2] := M[1] + 'b' end." << "M[2]" << "ab";
    // The font size is in points and the height in pixels, negative by convention: 12 * 96 / 72 =
    // 16. clRed is 255, since red is the low byte of a colour.
    QTest::newRow("object properties")
        << "begin Memo1.Text := 'Opción: ' + <Tipo>; Memo1.Visible := False; memo1.font.COLOR := clRed; "
           "MEMO1.Font.Size := 12; end."
        << "Memo1.Text + IntToStr(Memo1.Font.Color) + IntToStr(Memo1.Font.Height) + VarToStr(Memo1.Visible)"
        << "Opción: F255-16False";
    QTest::newRow("memo aliases") << "begin Memo1.Memo.Text := 'a'; Memo1.Lines.Text := Memo1.Memo.Text + 'b'; end."
                                  << "Memo1.Text" << "ab";
    QTest::newRow("blank after the dot") << "begin Memo1. Visible := false; end." << "Memo1.Visible" << "False";
    // Report variables hold expressions: the tripled quotes store 'S' with its quotes, 1 + 2 is
    // worked out to 3 when read, and Quien yields the memo's text.
    QTest::newRow("report variables")
        << "begin Report.Variables['MostraChild'] := '''S'''; Set('Total', '1 + 2'); "
           "Report.Variables.Variables['Quien'] := 'Memo1.Text'; end."
        << "<MostraChild> + IntToStr(Get('Total')) + <Quien>" << "S3start";
    QTest::newRow("child band and nil") << "begin MasterData1.Child := nil; end." << "MasterData1.Child = nil" << "True";
    // The band's DataSet resolves to the fixture's dataset, which has two rows.
    QTest::newRow("dataset of a band")
        << "var n: Integer;\nbegin n := MasterData1.DataSet.RecordCount end." << "n" << "2";
    QTest::newRow("script function in an expression")
        << "function Saludo(n: string): string; begin Result := 'Hola ' + n end;\nbegin end." << "Saludo('Ana')"
        << "Hola Ana";
    QTest::newRow("with block") << "begin with Memo1 do Text := 'w'; end." << "Memo1.Text" << "w";
    QTest::newRow("typecast of Sender")
        << "var s: string;\nprocedure P(Sender: TfrxComponent); begin s := TfrxMemoView(Sender).Text end;\n"
           "begin P(Memo1) end."
        << "s" << "start";
}

void ScriptTest::runs()
{
    QFETCH(QString, script);
    QFETCH(QString, probe);
    QFETCH(QString, expected);
    Fixture f;
    QCOMPARE(f.run(script, probe), expected);
}

void ScriptTest::eventsRunBoundProcedures()
{
    Fixture f;
    f.band->setEventHandler(QStringLiteral("OnBeforePrint"), QStringLiteral("MasterData1OnBeforePrint"));
    f.memo->setEventHandler(QStringLiteral("OnBeforePrint"), QStringLiteral("Memo1OnBeforePrint")); // dangling
    // The script is stored on the report here, and compile() without an argument picks it up from
    // there.
    f.report.setScriptText(QStringLiteral(
        "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n"
        "  ChkPlantilla.Checked := <QryGnPplad.\"PLA_PPLA\"> <> Null;\r\nend;\r\n\r\nbegin\r\n\r\nend."));
    f.in.compile();
    f.in.runMain();
    // The dataset is moved by hand, since no preparation runs here. The handler reads the current
    // row: bytes on the first tick the box, null on the second clears it.
    f.rows.first();
    QVERIFY(f.in.fireEvent(*f.band, QStringLiteral("OnBeforePrint")));
    QVERIFY(f.check->isChecked());
    f.rows.next();
    QVERIFY(f.in.fireEvent(*f.band, QStringLiteral("OnBeforePrint")));
    QVERIFY(!f.check->isChecked());
    // fireEvent returns false both for a handler name without a procedure and for an event with no
    // handler at all, and neither throws.
    QVERIFY(!f.in.fireEvent(*f.memo, QStringLiteral("OnBeforePrint")));
    QVERIFY(!f.in.fireEvent(*f.memo, QStringLiteral("OnAfterData")));
}

void ScriptTest::scriptErrorsNameLineAndColumn_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    QTest::newRow("missing end") << "begin\n  x := 1;\n" << "'end' expected" << 3 << 1;
    QTest::newRow("missing semicolon") << "var a: Integer;\nbegin\n  a := 1\n  a := 2\nend." << "';' expected" << 4 << 3;
    QTest::newRow("unknown syntax") << "begin\n  try a := 1 except end;\nend." << "statement expected" << 2 << 3;
    QTest::newRow("no final dot") << "begin end" << "'.' expected" << 1 << 10;
    QTest::newRow("unknown identifier at run time") << "begin\n  Nadie := 1;\nend." << "Unknown identifier 'Nadie'" << 2 << 3;
    // Both properties are unknown, but the right-hand side is evaluated first, so the error names
    // Otra at column 23.
    QTest::newRow("unknown property") << "begin\n  Memo1.Nada := Memo1.Otra;\nend." << "Unknown property 'Otra'" << 2 << 23;
    QTest::newRow("endless loop stops") << "begin\n  while true do ;\nend." << "stopped after" << 2 << 3;
    // The position is that of the procedure's declaration, not of the call inside it. The wrong
    // argument count below is placed the same way.
    QTest::newRow("runaway recursion")
        << "procedure P; begin P end;\nbegin P end." << "nested too deeply" << 1 << 1;
    QTest::newRow("comment not closed") << "begin { x\nend." << "comment not closed" << 1 << 7;
    QTest::newRow("wrong argument count") << "procedure P(a: Integer); begin end;\nbegin P(1, 2) end." << "takes 1" << 1 << 1;
    QTest::newRow("condition not boolean") << "begin\n  if 'abc' then ;\nend." << "Could not convert" << 2 << 3;
    // 16777216 is 2 to the 24th, so 24 doublings of one character still fit and the 25th fails.
    // Column 12 is the plus sign, where the longer string would be built.
    QTest::newRow("string doubling stops at the length limit")
        << "var s: String;\nbegin\n  s := 'x';\n  while true do\n    s := s + s;\nend."
        << "is longer than the 16777216 a script may build" << 5 << 12;
}

void ScriptTest::scriptErrorsNameLineAndColumn()
{
    QFETCH(QString, script);
    QFETCH(QString, message);
    QFETCH(int, line);
    QFETCH(int, column);
    Fixture f;
    // Low enough to end the endless loop quickly, yet high enough for the recursion and string
    // cases to reach their own limits first.
    f.in.setStepLimit(10000);
    try {
        f.in.compile(script);
        f.in.runMain();
        QFAIL("no error");
    } catch (const ScriptError& e) {
        // The message is matched in part, while the position must be exact.
        QVERIFY2(e.text().contains(message), qPrintable(e.text()));
        QCOMPARE(e.line(), line);
        QCOMPARE(e.column(), column);
    }
}

// Each event stays far below the limit; together the run's events do not.
void ScriptTest::stepsAreCountedOverTheWholeRun()
{
    Fixture f;
    // Two or more events must fit in 3000 steps and twenty must not, so the test relies on one
    // event costing more than 150 steps and fewer than 1500.
    f.in.setStepLimit(3000);
    f.band->setEventHandler(QStringLiteral("OnBeforePrint"), QStringLiteral("Row"));
    f.in.compile(QStringLiteral("var n: Integer;\nprocedure Row(Sender: TfrxComponent);\nvar i: Integer;\n"
                                "begin\n  for i := 1 to 100 do n := n + 1;\nend;\nbegin end."));
    f.in.runMain();
    int fired = 0;
    try {
        // fired counts the events that completed, because the one that throws leaves the loop
        // before the increment.
        for (; fired < 20; ++fired)
            f.in.fireEvent(*f.band, QStringLiteral("OnBeforePrint"));
        QFAIL("the events ran 20 times");
    } catch (const ScriptError& e) {
        QVERIFY2(e.text().contains(QLatin1String("after 3000 steps")) && e.text().contains(QLatin1String("VGN_SCRIPT_MAX_STEPS")),
                 qPrintable(e.text()));
        QCOMPARE(e.line(), 5);
    }
    QVERIFY2(fired > 1 && fired < 20, qPrintable(QString::number(fired)));
}

// Strings of 64 Ki characters, far below the length a string may have, held in every way a
// script can hold them; a limit of 2 MB stops the run at the statement that goes past it, and
// what is built and dropped again is not counted.
void ScriptTest::memoryCountsWhatTheScriptHolds_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<int>("line"); // where it stops; 0: it runs to its end
    const QString build = QStringLiteral("var a: array of String; s, t: String; i: Integer;\n"
                                         "procedure Deeper(d: Integer; held: String);\n"
                                         "begin if d < 40 then Deeper(d + 1, held + IntToStr(d)) end;\n"
                                         "function Echo(x, y: String): String; begin Result := x end;\n"
                                         "begin\n  s := 'x';\n  for i := 1 to 16 do s := s + s;\n");
    // Sixty copies come to 3.9 million characters, past the limit even at one byte each.
    QTest::newRow("array elements") << build + "  for i := 1 to 60 do a[i] := s + IntToStr(i);\nend." << 8;
    QTest::newRow("report variables by Set") << build + "  for i := 1 to 60 do Set('v' + IntToStr(i), s + IntToStr(i));\nend." << 8;
    // Here the values are tiny and the names are long, so the names have to be counted as well.
    QTest::newRow("report variables named by long texts") << build + "  for i := 1 to 60 do Set(s + IntToStr(i), 1);\nend." << 8;
    QTest::newRow("report variables by name")
        << build + "  for i := 1 to 60 do Report.Variables['v' + IntToStr(i)] := s + IntToStr(i);\nend." << 8;
    QTest::newRow("an object's text") << build + "  for i := 1 to 60 do Memo1.Text := Memo1.Text + s;\nend." << 8;
    QTest::newRow("an object's lines") << build + "  for i := 1 to 60 do Memo1.Lines.Add(s);\nend." << 8;
    QTest::newRow("arguments of a recursion") << build + "  Deeper(1, s);\nend." << 3;
    // Added up, the 200 strings would pass the limit several times over. Reaching the end shows
    // that the memory of dropped values is given back.
    QTest::newRow("values built and dropped") << build + "  for i := 1 to 200 do t := Echo(s + IntToStr(i), s);\nend." << 0;
}

void ScriptTest::memoryCountsWhatTheScriptHolds()
{
    QFETCH(QString, body);
    QFETCH(int, line);
    Fixture f;
    f.in.budget().limits().scriptBytes = 2'000'000;
    try {
        f.in.compile(body);
        f.in.runMain();
        QVERIFY2(line == 0, "the script ran to its end");
    } catch (const ScriptError& e) {
        QVERIFY2(line > 0 && e.text().contains(QLatin1String("VGN_SCRIPT_MAX_BYTES")), qPrintable(e.text()));
        QCOMPARE(e.line(), line);
    }
}

void ScriptTest::sampleScriptsCompile_data()
{
    QTest::addColumn<QString>("file");
    const QDir dir(QStringLiteral(VGN_FR3_SAMPLES));
    const QStringList files = dir.entryList({QStringLiteral("*.fr3")}, QDir::Files, QDir::Name);
    for (const QString& f : files)
        QTest::newRow(qPrintable(f)) << dir.filePath(f);
    // An empty path stands for a folder without samples, so the test still runs once and reports
    // them as missing.
    if (files.isEmpty())
        QTest::newRow("none") << QString();
}

void ScriptTest::sampleScriptsCompile()
{
    QFETCH(QString, file);
    if (file.isEmpty())
        VGN_SKIP_MISSING("the public sample layouts in " VGN_FR3_SAMPLES);
    Report r;
    LayoutReader().readFile(file, r);
    Interpreter in(r);
    // Compiles the script that came with the layout. The main block is not run, as the scripts may
    // expect data this test does not supply.
    in.compile();
    // Every event binding either names a procedure of the script or is ignored.
    for (ReportComponent* c : r.allObjects())
        for (const Property& p : c->properties().items())
            if (p.name.startsWith(QLatin1String("On")) && !in.hasRoutine(p.value))
                QVERIFY(!in.fireEvent(*c, p.name));
}

// Scripts and the report model are exercised here without drawing, so a core application without a
// GUI is enough.
QTEST_GUILESS_MAIN(ScriptTest)
#include "script_test.moc"
