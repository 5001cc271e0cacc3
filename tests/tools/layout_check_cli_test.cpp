// "vgnpplad layout check": one line per problem and exit 1, "no problems" and exit 0; embedded
// queries judged against a fresh demo database, CSV data files standing in for datasets, and
// the one-line refusals of bad arguments. Run as a separate process.
#include "report/model/Band.h"
#include "report/model/MemoView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/model/Units.h"
#include "report/xml/LayoutWriter.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vgn::report;

// Prepares a demo database, four layouts and a CSV file once in initTestCase, then starts the tool
// on them and compares exit codes and printed lines. The planted and broken layouts are both
// edited from the built-in one, so the setup steps must keep their order. The data rows run the
// same planted layout without data, with the database and with the CSV file, to show when an
// unknown field can be noticed. All files live in one temporary folder that lasts as long as the
// test object.
class LayoutCheckCliTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        QCOMPARE(run({"db", "init", db(), "--demo"}).first, 0);
        QCOMPARE(run({"layout", "builtin", "frxRptInicial", path("inicial.fr3")}).first, 0);
        // The starting layout with a field the company query does not return.
        QFile in(path("inicial.fr3"));
        QVERIFY(in.open(QIODevice::ReadOnly));
        QByteArray text = in.readAll();
        // replace() does nothing when the text is absent, so this check stops the setup if the
        // built-in layout no longer holds the field in this form. The &#34; is the escaped double
        // quote inside the XML attribute.
        QVERIFY(text.contains("NIT_EMPR&#34;]"));
        text.replace("NIT_EMPR&#34;]", "NIT_EMPX&#34;]");
        QFile out(path("planted.fr3"));
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text);
        out.close();
        // And one whose company query names a table the database does not have.
        text.replace("FROM GN_EMPRE", "FROM GN_NOEXISTE");
        QFile broken(path("broken-query.fr3"));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write(text);
        broken.close();
        // A clean one: a band and a memo of system values.
        Report r;
        auto* page = r.add(std::make_unique<ReportPage>());
        page->setName(QStringLiteral("Page1"));
        page->setMargins(10, 10, 10, 10);
        auto* band = page->add(std::make_unique<Band>(QStringLiteral("TfrxPageFooter")));
        band->setName(QStringLiteral("PageFooter1"));
        // The band takes exactly the printable width, read after the margins are set, so it does
        // not itself run past the edge and the layout stays free of problems.
        band->setGeometry(0, 0, page->printableWidthPx(), units::mmToPx(5));
        auto* memo = band->add(std::make_unique<MemoView>());
        memo->setName(QStringLiteral("Memo1"));
        memo->setGeometry(0, 0, units::mmToPx(40), units::mmToPx(5));
        memo->setText(QStringLiteral("Página [PAGE#] de [TOTALPAGES#], [DATE]"));
        LayoutWriter().writeFile(r, path("clean.fr3"));
        QFile csv(path("empresa.csv"));
        QVERIFY(csv.open(QIODevice::WriteOnly));
        // The header has NIT_EMPR but no NIT_EMPX, so the CSV file exposes the planted field just
        // as the database does. The file is closed when csv goes out of scope, before a test
        // starts the tool on it.
        csv.write("NOM_EMPR,NIT_EMPR,BMP_REPO\nDemo,900,\n");
    }

    void check_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("lines");
        const QString printable = QStringLiteral("SysMemo3 TfrxSysMemoView: extends past the printable width (195.9 mm wide)");
        const QString planted = QStringLiteral("Memo2 TfrxMemoView: unknown field \"NIT_EMPX\" of dataset \"QryGnEmpre\" "
                                               "in [QryGnEmpre.\"NIT_EMPX\"] at 1:7");
        QTest::newRow("clean") << QStringList{path("clean.fr3")} << 0 << QStringList{"no problems"};
        // The starting layout's time memo (left 170 mm, 27 mm wide) runs past the 195.9 mm printable width.
        QTest::newRow("starting layout") << QStringList{path("inicial.fr3"), "--db", db(), "--company", "1"} << 1
                                         << QStringList{printable};
        // With neither database nor CSV file the fields of the dataset are unknown, so NIT_EMPX
        // goes unreported and the width problem is the one line left.
        QTest::newRow("planted field, no database") << QStringList{path("planted.fr3")} << 1 << QStringList{printable};
        QTest::newRow("planted field, database") << QStringList{path("planted.fr3"), "--db", db(), "--company", "1"} << 1
                                                 << QStringList{planted, printable};
        // The part before the equals sign names the dataset that the file stands in for.
        QTest::newRow("planted field, CSV") << QStringList{path("planted.fr3"), "--data", "QryGnEmpre=" + path("empresa.csv")}
                                            << 1 << QStringList{planted, printable};
    }
    void queryThatDoesNotOpenIsAProblem()
    {
        const auto [code, out] = run({"layout", "check", path("broken-query.fr3"), "--db", db()});
        QCOMPARE(code, 1);
        // The rest of the line differs with the database's own message, so just the fixed start
        // and the table name are checked.
        QVERIFY2(out.startsWith("QryGnEmpre TBwFrxDataSet: the dataset does not open: "), qPrintable(out));
        QVERIFY2(out.contains("GN_NOEXISTE"), qPrintable(out));
    }

    void check()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QStringList, lines);
        const auto [code, out] = run(QStringList{"layout", "check"} + args);
        // Trimming drops the final line break, which would otherwise give an extra empty entry:
        // "a\nb\n" becomes the two lines a and b. The order of the problems counts too.
        QCOMPARE(out.trimmed().split(QLatin1Char('\n')), lines);
        QCOMPARE(code, exitCode);
    }

    void refusesBadArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no layout") << QStringList{};
        QTest::newRow("missing file") << QStringList{path("none.fr3")};
        // The clean layout passes on its own with exit 0, so a failure in this row and the two
        // after it comes from the added argument.
        QTest::newRow("bad company") << QStringList{path("clean.fr3"), "--company", "x"};
        QTest::newRow("bad data") << QStringList{path("clean.fr3"), "--data", "QryGnEmpre"};
        QTest::newRow("missing database") << QStringList{path("clean.fr3"), "--db", path("none.db")};
    }
    void refusesBadArguments()
    {
        // Starts the process itself because run() hands back standard output, while refusals are
        // read from standard error.
        QFETCH(QStringList, args);
        QProcess p;
        p.start(QStringLiteral(VGN_TOOL), QStringList{"layout", "check"} + args);
        QVERIFY(p.waitForFinished(60000));
        QVERIFY(p.exitCode() != 0);
        QVERIFY(p.readAllStandardError().startsWith("vgnpplad: "));
    }

private:
    QString path(const char* name) const { return tmp.filePath(QString::fromLatin1(name)); }
    QString db() const { return path("demo.db"); }
    std::pair<int, QString> run(const QStringList& args)
    {
        QProcess p;
        p.start(QStringLiteral(VGN_TOOL), args);
        // A tool that does not start or is not done within a minute gives -1, which matches no
        // expected exit code.
        if (!p.waitForFinished(60000))
            return {-1, QString()};
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput())};
    }
    QTemporaryDir tmp;
};

QTEST_GUILESS_MAIN(LayoutCheckCliTest)
#include "layout_check_cli_test.moc"
