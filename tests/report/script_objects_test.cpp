// The script's view of the engine and of objects: every Engine call and value reaching the
// preparation through EngineControl, property paths of pictures, memos and fonts, and the
// errors of what the engine does not have, with their script line and the property named.
#include "drawing_fixtures.h"

#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/PictureView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/script/EngineControl.h"
#include "report/script/Interpreter.h"
#include "report/script/ScriptError.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

using namespace vgn::report;

namespace {

// A preparation stand-in that logs what the script asks of it.
class RecordingEngine : public ScriptHost, public EngineControl
{
public:
    // Holds the calls that change something, in call order; the getters write nothing here. The
    // tests compare the whole list, so an extra, missing or reordered call fails.
    QStringList log;
    // The expected values of the data rows start from this 100: showing a band gives 100 + 20 =
    // 120, and the free space before any call is 900 - 100 = 800.
    double y = 100;

    // One object is both host and engine, so whatever the interpreter asks through its host ends
    // up in this same log and position.
    EngineControl* engineControl() override { return this; }
    // Logs the name of the band it is given, not the text the script wrote, so a row can tell
    // which band a lookup found. The step of 20 is fixed and ignores the band's height, which
    // keeps the expected position simple.
    void showBand(ReportComponent& band) override
    {
        log << QStringLiteral("showBand ") + band.name();
        y += 20;
    }
    double curY() const override { return y; }
    void setCurY(double v) override
    {
        log << QStringLiteral("curY %1").arg(v);
        y = v;
    }
    // Derived from the position, so moving it or showing a band changes the free space too; after
    // newPage it is the full 900.
    double freeSpace() const override { return 900 - y; }
    void newPage() override
    {
        log << QStringLiteral("newPage");
        y = 0;
    }
    // Page number and total differ so that a mix-up of the two would show in the "3/7" row.
    int pageNo() const override { return 3; }
    int totalPages() const override { return 7; }
    bool finalPass() const override { return false; }
    double pageHeight() const override { return 900; }
    double pageWidth() const override { return 700; }
};

// The interpreter is built from a reference to the report, and members are initialised in
// declaration order, so the report has to stay declared before it.
struct Fixture
{
    Report report;
    Interpreter in{report};
    RecordingEngine engine;

    // With false the interpreter gets no host at all, which is the state of a script that runs
    // outside a preparation.
    explicit Fixture(bool withEngine = true)
    {
        // Each object is handed over as a unique_ptr, and the raw pointer that add returns is used
        // just to set it up. Names are set here because the scripts find the objects by them.
        auto* page = report.add(std::make_unique<ReportPage>());
        page->setName(QStringLiteral("Page1"));
        auto* band = page->add(std::make_unique<Band>(QStringLiteral("TfrxMasterData")));
        band->setName(QStringLiteral("MasterData1"));
        auto* child = page->add(std::make_unique<Band>(QStringLiteral("TfrxChild")));
        child->setName(QStringLiteral("Child1"));
        auto* memo = band->add(std::make_unique<MemoView>());
        memo->setName(QStringLiteral("Memo1"));
        memo->setText(QStringLiteral("start"));
        auto* picture = band->add(std::make_unique<PictureView>());
        picture->setName(QStringLiteral("Picture1"));
        // The size 80 by 50 is what the Picture.Width and Picture.Height rows expect; the two
        // sides differ so that swapping them would fail.
        QImage image(80, 50, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QByteArray png;
        // The buffer writes into png and must be open for writing before the image is saved,
        // otherwise the picture would receive no bytes.
        QBuffer b(&png);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "PNG");
        picture->setPicture(QStringLiteral("TPngImage"), png);
        if (withEngine)
            in.setHost(&engine);
    }
    // Wraps the statements in a main block, runs them, then evaluates the probe in the same
    // interpreter, so the probe sees what the script left behind. The result is compared as text,
    // formatted with the interpreter's own settings. An empty script is still a valid program.
    QString run(const QString& script, const QString& probe)
    {
        in.compile(QStringLiteral("begin\n%1\nend.").arg(script));
        in.runMain();
        return value::toString(in.evaluate(probe), in.formatSettings());
    }
};

} // namespace

class ScriptObjectsTest : public QObject
{
    Q_OBJECT

private slots:
    void engineCallsReachThePreparation_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("log");
        QTest::newRow("ShowBand with a band") << "Engine.ShowBand(Child1);" << "Engine.CurY" << "120"
                                              << QStringList{"showBand Child1"};
        // The name is written in lower case and the log shows Child1, so lookup by name ignores
        // case. The constant probe "1" means that the log alone decides this row.
        QTest::newRow("ShowBand by name") << "Engine.ShowBand('child1');" << "1" << "1"
                                          << QStringList{"showBand Child1"};
        // Reads and writes the position in one statement: 100 + 15 = 115. The log holds a single
        // entry because reading it is not recorded.
        QTest::newRow("CurY moved") << "Engine.CurY := Engine.CurY + 15;" << "Engine.CurY" << "115"
                                    << QStringList{"curY 115"};
        QTest::newRow("FreeSpace") << "" << "Engine.FreeSpace" << "800" << QStringList{};
        // A method without arguments can be called with or without parentheses; this row and the
        // next cover both spellings.
        QTest::newRow("NewPage") << "Engine.NewPage;" << "Engine.CurY" << "0" << QStringList{"newPage"};
        QTest::newRow("NewPage()") << "Engine.NewPage();" << "1" << "1" << QStringList{"newPage"};
        QTest::newRow("PageNo and TotalPages") << "" << "IntToStr(Engine.PageNo) + '/' + IntToStr(Engine.TotalPages)"
                                               << "3/7" << QStringList{};
        QTest::newRow("FinalPass") << "" << "Engine.FinalPass" << "False" << QStringList{};
        QTest::newRow("PageHeight, PageWidth") << "" << "Engine.PageHeight - Engine.PageWidth" << "200"
                                               << QStringList{};
        // Free space is 900 - 100 = 800, which is below 850, so the branch runs and the new page
        // sets the position to 0.
        QTest::newRow("space test as layouts write it")
            << "if Engine.FreeSpace < 850 then Engine.NewPage;" << "Engine.CurY" << "0" << QStringList{"newPage"};
    }
    void engineCallsReachThePreparation()
    {
        QFETCH(QString, script);
        QFETCH(QString, probe);
        QFETCH(QString, value);
        QFETCH(QStringList, log);
        // A new fixture for each row keeps the position and log of one row out of the next.
        Fixture f;
        QCOMPARE(f.run(script, probe), value);
        QCOMPARE(f.engine.log, log);
    }

    void propertyPathsReadAndWrite_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("probe");
        QTest::addColumn<QString>("value");
        QTest::newRow("Picture.Width") << "" << "Picture1.Picture.Width" << "80";
        QTest::newRow("Picture.Height") << "" << "Picture1.Picture.Height" << "50";
        // Writes through one path and reads through another, which shows that both reach the same
        // text.
        QTest::newRow("Memo.Text") << "Memo1.Memo.Text := 'nuevo';" << "Memo1.Text" << "nuevo";
        QTest::newRow("Lines.Text") << "Memo1.Lines.Text := 'a';" << "Memo1.Memo.Text" << "a";
        // Style constants are added as numbers and the sum reads back as a number, here 3.
        // Frame.Typ below works the same way, while Frame.Style reads back as the constant's name.
        QTest::newRow("Font.Style") << "Memo1.Font.Style := fsBold + fsItalic;" << "Memo1.Font.Style" << "3";
        QTest::newRow("Font.Size") << "Memo1.Font.Size := 14;" << "Memo1.Font.Size" << "14";
        QTest::newRow("Frame.Typ") << "Memo1.Frame.Typ := ftLeft + ftBottom;" << "Memo1.Frame.Typ" << "9";
        QTest::newRow("Frame.Style") << "Memo1.Frame.Style := fsDot;" << "Memo1.Frame.Style" << "fsDot";
    }
    void propertyPathsReadAndWrite()
    {
        QFETCH(QString, script);
        QFETCH(QString, probe);
        QFETCH(QString, value);
        Fixture f;
        QCOMPARE(f.run(script, probe), value);
    }

    // The same calls in a real preparation: a child band shown on demand, a page broken by the
    // script, and the engine's numbers written into memos.
    void engineDrivesARealPreparation()
    {
        const QString script = QStringLiteral(
            "procedure MasterData1OnBeforePrint(Sender: TfrxComponent);\n"
            "begin\n"
            "  if <Line#> = 2 then Engine.ShowBand(Child1);\n"
            "  if <Line#> = 3 then Engine.NewPage;\n"
            "  Row.Text := IntToStr(<Line#>) + ' on ' + IntToStr(Engine.PageNo) + ' free ' +\n"
            "              IntToStr(Round(Engine.FreeSpace));\n"
            "end;\n"
            "begin\nend.");
        // The script travels inside an XML attribute, so its markup characters are escaped and its
        // line breaks become character references; an XML parser would turn raw line breaks in an
        // attribute into spaces.
        const QByteArray xml = QStringLiteral(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<TfrxReport Version=\"6.9.14\" ScriptLanguage=\"PascalScript\" ScriptText.Text=\"%1\">"
            "<TfrxReportPage Name=\"Page1\" PaperWidth=\"210\" PaperHeight=\"297\" PaperSize=\"9\" LeftMargin=\"10\""
            " RightMargin=\"10\" TopMargin=\"10\" BottomMargin=\"10\">"
            "<TfrxMasterData Name=\"MasterData1\" Left=\"0\" Top=\"0\" Width=\"700\" Height=\"30\" RowCount=\"4\""
            " OnBeforePrint=\"MasterData1OnBeforePrint\">"
            "<TfrxMemoView Name=\"Row\" Left=\"0\" Top=\"0\" Width=\"600\" Height=\"30\" Text=\"\"/></TfrxMasterData>"
            "<TfrxChild Name=\"Child1\" Left=\"0\" Top=\"100\" Width=\"700\" Height=\"25\">"
            "<TfrxMemoView Name=\"Extra\" Left=\"0\" Top=\"0\" Width=\"600\" Height=\"25\" Text=\"shown by script\"/>"
            "</TfrxChild></TfrxReportPage></TfrxReport>")
                                 .arg(script.toHtmlEscaped().replace(QLatin1String("\n"), QLatin1String("&#13;&#10;")))
                                 .toUtf8();
        const PreparedReport prepared = vgn::testing::prepareLayout(xml);
        QCOMPARE(prepared.pageCount(), 2);
        QStringList texts[2];
        for (int p = 0; p < 2; ++p)
            for (const PreparedObject& o : prepared.pages[size_t(p)].objects)
                texts[p] << o.text;
        QCOMPARE(texts[0].count(QStringLiteral("shown by script")), 1);
        QVERIFY2(texts[0].filter(QRegularExpression(QStringLiteral("^2 on 1 free \\d+$"))).size() == 1,
                 qPrintable(texts[0].join(QLatin1Char('|'))));
        QVERIFY2(texts[1].filter(QRegularExpression(QStringLiteral("^3 on 2 free \\d+$"))).size() == 1,
                 qPrintable(texts[1].join(QLatin1Char('|'))));
        // Free space shrinks down the page.
        const int free1 = texts[0].filter(QStringLiteral("1 on 1")).value(0).section(QLatin1Char(' '), 4).toInt();
        // In "2 on 1 free N" the number is section 4, counting from 0 between blanks. If no text
        // matches, value(0) is empty and converts to 0, so the check below fails instead of
        // reading out of range.
        const int free2 = texts[0].filter(QStringLiteral("2 on 1")).value(0).section(QLatin1Char(' '), 4).toInt();
        QVERIFY2(free1 > free2 && free2 > 900, qPrintable(QStringLiteral("%1 %2").arg(free1).arg(free2)));
    }

    void unsupportedOnesNameTheLineAndTheProperty_data()
    {
        QTest::addColumn<bool>("withEngine");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("message");
        // The valid first statement puts the failing one second, so a position that merely points
        // at the start of the body would not pass.
        QTest::newRow("unknown engine value") << true << "x := 1;\nx := Engine.Bogus;" << "Engine.Bogus is not supported";
        QTest::newRow("unknown engine method") << true << "x := 1;\nEngine.Stretch(1, 2);" << "Engine.Stretch is not a method";
        // Free space is read-only for a script, unlike CurY, which the rows above assign.
        QTest::newRow("engine value assigned") << true << "x := 1;\nEngine.FreeSpace := 3;" << "Engine.FreeSpace cannot be assigned";
        QTest::newRow("ShowBand of nothing") << true << "x := 1;\nEngine.ShowBand('NoBand');" << "no band NoBand";
        QTest::newRow("outside preparation") << false << "x := 1;\nx := Engine.FreeSpace;"
                                             << "Engine.FreeSpace can only be used while the report's pages are prepared";
        QTest::newRow("unknown property path") << true << "x := 1;\nx := Memo1.Frame.Bogus;"
                                               << "Unknown property 'Frame.Bogus' of 'Memo1'";
    }
    void unsupportedOnesNameTheLineAndTheProperty()
    {
        QFETCH(bool, withEngine);
        QFETCH(QString, script);
        QFETCH(QString, message);
        Fixture f(withEngine);
        try {
            f.in.compile(QStringLiteral("var x: Variant;\nbegin\n%1\nend.").arg(script));
            f.in.runMain();
            // QFAIL records the failure and returns from the function, so a script that raises
            // nothing cannot pass unnoticed.
            QFAIL("no error");
        } catch (const ScriptError& e) {
            QVERIFY2(e.text().contains(message), qPrintable(e.text()));
            QVERIFY2(!e.text().contains(QLatin1String("available only")), qPrintable(e.text()));
            QCOMPARE(e.line(), 4); // the second line of the body
        }
    }
};

QTEST_MAIN(ScriptObjectsTest)
#include "script_objects_test.moc"
