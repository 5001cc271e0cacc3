// The design-time check: what it lists for planted mistakes (with object, message and place),
// and that a sound layout and the public samples pass through it without a false alarm or a crash.
#include "../designer/designer_fixtures.h"

#include "SkipMissing.h"
#include "report/check/DesignCheck.h"
#include "report/model/DataSetComponent.h"
#include "report/xml/LayoutReader.h"

#include <QDir>
#include <QTest>

using namespace vgn::report;
using vgn::testing::LetterLayout;
using vgn::testing::mmToPx;

namespace {

// Returns the fixture's own object, so a change made through the pointer is seen by the next
// check. The cast is unchecked: Memo3 has to stay a memo, and the pointer must not outlive the
// layout.
MemoView* memo3(LetterLayout& l)
{
    return static_cast<MemoView*>(l.report.findObject(u"Memo3"));
}

} // namespace

// Tests start from a fresh LetterLayout, plant a mistake in it and compare the list of problems
// the check returns. Most demand an exact count, so a false alarm fails them just as a missed
// mistake does. That works only while the untouched fixture is free of problems, which the first
// test establishes. The last test reads stored layouts instead and asks only that each problem is
// complete.
class DesignCheckTest : public QObject
{
    Q_OBJECT
private slots:
    void soundLayoutHasNoProblems()
    {
        LetterLayout l;
        const auto problems = DesignCheck().run(l.report);
        QStringList lines;
        for (const DesignProblem& p : problems)
            lines << p.toLine();
        QVERIFY2(problems.empty(), qPrintable(lines.join(QLatin1Char('\n'))));
    }

    void memoExpressions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message"); // empty: no problem
        QTest::addColumn<int>("line");
        QTest::addColumn<int>("column");
        // Lines and columns count from 1 and point at the expression inside the bracket. In
        // "Nombre: [Empleados..." the bracket is character 9, so column 10 is expected. The zeros
        // in rows without a message are not compared.
        QTest::newRow("known field") << "[Empleados.\"NOM_EMPL\"]" << "" << 0 << 0;
        QTest::newRow("field with format") << "[Empleados.\"SAL_EMPL\" #n%2.2f]" << "" << 0 << 0;
        QTest::newRow("unknown field") << "Nombre: [Empleados.\"NOMBRE\"]"
                                       << "unknown field \"NOMBRE\" of dataset \"Empleados\"" << 1 << 10;
        QTest::newRow("unknown dataset") << "[Contratos.\"NUM\"]" << "unknown dataset \"Contratos\"" << 1 << 2;
        QTest::newRow("registered function") << "[ValorEscrito(10)]" << "" << 0 << 0;
        QTest::newRow("built-in function") << "[UpperCase('a')] [FormatFloat('0.00', 1)]" << "" << 0 << 0;
        QTest::newRow("unknown function") << "x [Monto(1)]" << "unknown function 'Monto'" << 1 << 4;
        QTest::newRow("variable by name and brackets") << "[gStCodUsua] [<gSmCodEmpr>]" << "" << 0 << 0;
        QTest::newRow("unknown variable") << "[<gStNoExiste>]" << "unknown variable <gStNoExiste>" << 1 << 2;
        QTest::newRow("unknown name") << "[gStNoExiste]" << "unknown name 'gStNoExiste'" << 1 << 2;
        QTest::newRow("system values and objects") << "[PAGE#] [DATE] [TOTALPAGES#] [Memo1.Text]" << "" << 0 << 0;
        QTest::newRow("syntax error on line 2") << "Total:\r\n  [1 + ]" << "expression error" << 2 << 8;
        QTest::newRow("quoted bracket is text") << "['[no]' + 'x']" << "" << 0 << 0;
    }
    void memoExpressions()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QFETCH(int, line);
        QFETCH(int, column);
        LetterLayout l;
        memo3(l)->setText(text);
        const auto problems = DesignCheck().run(l.report);
        if (message.isEmpty()) {
            // The message argument is evaluated even when the check passes, so front() must be
            // guarded against an empty list.
            QVERIFY2(problems.empty(), problems.empty() ? "" : qPrintable(problems.front().toLine()));
            return;
        }
        QCOMPARE(int(problems.size()), 1);
        const DesignProblem& p = problems.front();
        QCOMPARE(p.object, memo3(l));
        QCOMPARE(p.objectName, QStringLiteral("Memo3"));
        QCOMPARE(p.kind, QStringLiteral("TfrxMemoView"));
        // Only the start is compared, because a syntax error may carry further detail after
        // "expression error".
        QVERIFY2(p.message.startsWith(message), qPrintable(p.message));
        QCOMPARE(p.line, line);
        QCOMPARE(p.column, column);
    }

    void scriptErrorsAndReferences()
    {
        LetterLayout l;
        l.report.setScriptText(QStringLiteral("begin\r\n  x := ;\r\nend."));
        auto problems = DesignCheck().run(l.report);
        // The parse error alone: the event bindings of a script that does not parse are not judged.
        QCOMPARE(int(problems.size()), 1);
        QCOMPARE(problems[0].object, &l.report);
        QCOMPARE(problems[0].objectName, QStringLiteral("Report"));
        QVERIFY(problems[0].message.startsWith(QLatin1String("script error")));
        QCOMPARE(problems[0].line, 2);
        QCOMPARE(problems[0].column, 8);
        QCOMPARE(problems[0].source, QStringLiteral("x := ;"));

        // A script that parses but lacks the procedure an event names.
        l.report.setScriptText(QStringLiteral("begin\r\nend."));
        problems = DesignCheck().run(l.report);
        // The fixture binds an event of Memo1 to Memo1OnBeforePrint. The problem is therefore
        // reported on the memo and not on the script.
        QCOMPARE(int(problems.size()), 1);
        QCOMPARE(problems[0].objectName, QStringLiteral("Memo1"));
        QVERIFY(problems[0].message.contains(QLatin1String("Memo1OnBeforePrint")));

        l.report.setScriptText(QStringLiteral("procedure Memo1OnBeforePrint(Sender: TfrxComponent);\r\nvar s: string;\r\n"
                                              "begin\r\n  s := Traducir(<Empleados.\"NOM\">);\r\nend;\r\nbegin\r\nend."));
        problems = DesignCheck().run(l.report);
        QCOMPARE(int(problems.size()), 2);
        QCOMPARE(problems[0].message, QStringLiteral("unknown function 'Traducir'"));
        QCOMPARE(problems[0].line, 4);
        QCOMPARE(problems[1].message, QStringLiteral("unknown field \"NOM\" of dataset \"Empleados\""));
        QCOMPARE(problems[1].line, 4);
    }

    void geometry_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<QString>("message");
        // Values are millimetres, and each row crosses one edge only, as one problem is expected.
        // A bottom at 6 fits the band and one at 3 + 5 = 8 does not. A right edge at 195.9 fits
        // the page and one at 180 + 20 = 200 does not.
        QTest::newRow("inside") << 0.0 << 0.0 << 195.9 << 6.0 << "";
        QTest::newRow("below the band") << 10.0 << 3.0 << 20.0 << 5.0 << "falls outside its band MasterData1";
        QTest::newRow("above the band") << 10.0 << -2.0 << 20.0 << 5.0 << "falls outside its band MasterData1";
        QTest::newRow("past the printable width") << 180.0 << 0.0 << 20.0 << 5.0 << "extends past the printable width";
        QTest::newRow("left of the margin") << -5.0 << 0.0 << 20.0 << 5.0 << "extends past the printable width";
    }
    void geometry()
    {
        QFETCH(double, left);
        QFETCH(double, top);
        QFETCH(double, width);
        QFETCH(double, height);
        QFETCH(QString, message);
        LetterLayout l;
        memo3(l)->setGeometry(mmToPx(left), mmToPx(top), mmToPx(width), mmToPx(height));
        const auto problems = DesignCheck().run(l.report);
        if (message.isEmpty()) {
            QVERIFY(problems.empty());
            return;
        }
        QCOMPARE(int(problems.size()), 1);
        QCOMPARE(problems[0].objectName, QStringLiteral("Memo3"));
        QVERIFY2(problems[0].message.startsWith(message), qPrintable(problems[0].message));
    }

    void embeddedQueryFieldsComeFromTheFieldSource()
    {
        LetterLayout l;
        // The report takes ownership of the page and the page of the query. The raw pointers only
        // serve to fill them in and stay valid as long as the layout does.
        auto* data = l.report.add(std::make_unique<DataPage>());
        auto* query = data->add(std::make_unique<DataSetComponent>(QStringLiteral("TBwFrxDataSet")));
        query->setName(QStringLiteral("QryGnEmpre"));
        query->setUserName(QStringLiteral("QryGnEmpre"));
        query->setSql(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE"));
        // The parameter's value is an expression too. It names gSmCodEmpx, which differs in its
        // last letter from the known variable gSmCodEmpr.
        query->setParameters({{QStringLiteral("PSM_COD_EMPR"), QStringLiteral("ftSmallint"), QStringLiteral("<gSmCodEmpx>")}});
        memo3(l)->setText(QStringLiteral("[QryGnEmpre.\"NOM_EMPR\"] [QryGnEmpre.\"NIT_EMPR\"]"));

        DesignCheck check;
        // Without the database, the fields of the query are not judged; its parameter is.
        auto problems = check.run(l.report);
        QCOMPARE(int(problems.size()), 1);
        QCOMPARE(problems[0].objectName, QStringLiteral("QryGnEmpre"));
        QCOMPARE(problems[0].message, QStringLiteral("parameter PSM_COD_EMPR: unknown variable <gSmCodEmpx>"));

        // An empty optional means that the fields are not known, which is different from a list
        // without fields. The source answers for the query alone, and the fixture's own dataset
        // still raises no problem.
        check.setFieldSource([](const QString& name) -> std::optional<QStringList> {
            if (name == QLatin1String("QryGnEmpre"))
                return QStringList{QStringLiteral("NOM_EMPR")};
            return std::nullopt;
        });
        problems = check.run(l.report);
        QCOMPARE(int(problems.size()), 2);
        QCOMPARE(problems[0].objectName, QStringLiteral("Memo3"));
        QCOMPARE(problems[0].message, QStringLiteral("unknown field \"NIT_EMPR\" of dataset \"QryGnEmpre\""));
        // The first expression and the space after it take 24 characters and the second bracket is
        // number 25, so the unknown field's expression starts at 26.
        QCOMPARE(problems[0].column, 26);
    }

    void bandAndViewBindings()
    {
        LetterLayout l;
        auto* master = static_cast<Band*>(l.report.findObject(u"MasterData1"));
        // The message names the second argument, the dataset's user name, not the first.
        master->setDataSet(QStringLiteral("frxDBDtsX"), QStringLiteral("Contratos"));
        auto* logo = static_cast<View*>(l.report.findObject(u"Picture1"));
        logo->setDataField(QStringLiteral("Empleados"), QStringLiteral("FOTO"));
        const auto problems = DesignCheck().run(l.report);
        // Picture1 is expected first although the band was changed first, so the order of the list
        // does not follow the order of the edits.
        QCOMPARE(int(problems.size()), 2);
        QCOMPARE(problems[0].objectName, QStringLiteral("Picture1"));
        QCOMPARE(problems[0].message, QStringLiteral("unknown field \"FOTO\" of dataset \"Empleados\""));
        QCOMPARE(problems[1].objectName, QStringLiteral("MasterData1"));
        QCOMPARE(problems[1].message, QStringLiteral("unknown dataset \"Contratos\""));
    }

    void memoTextBeingEdited()
    {
        LetterLayout l;
        // The text is passed in directly and belongs to no object yet, hence the null object
        // below. A bare line feed also starts a new line.
        const auto problems = DesignCheck().checkMemoText(l.report, QStringLiteral("ok [PAGE#]\n[Nada(1)]"));
        QCOMPARE(int(problems.size()), 1);
        QCOMPARE(problems[0].line, 2);
        QCOMPARE(problems[0].column, 2);
        QCOMPARE(problems[0].object, nullptr);
    }

    // Whatever a stored layout holds, the check reads it without throwing.
    void publicSamplesAreChecked()
    {
        const QDir dir(QStringLiteral(VGN_FR3_SAMPLES));
        const QStringList files = dir.entryList({QStringLiteral("*.fr3")}, QDir::Files);
        if (files.isEmpty())
            VGN_SKIP_MISSING("the public sample layouts in " VGN_FR3_SAMPLES);
        for (const QString& f : files) {
            Report r;
            LayoutReader().readFile(dir.filePath(f), r);
            // No count is expected, as a stored layout may hold real mistakes. An exception from
            // reading or checking would fail the test.
            const auto problems = DesignCheck().run(r);
            for (const DesignProblem& p : problems)
                QVERIFY2(!p.message.isEmpty() && !p.objectName.isEmpty(), qPrintable(f));
        }
    }
};

// The check draws nothing, so an application object without GUI is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(DesignCheckTest)
#include "designcheck_test.moc"
