// The "report render" command over a real database: the list report and the starting layout of
// a demo company to PDF (text checked through poppler) and PNG, and its one-line errors.
// Set VGN_RENDER_KEEP=folder to keep the rendered files for a look.
#include "tools/commands/CommandLine.h"

#include "TestDatabase.h"

#include "SkipMissing.h"
#include "module/core/DGnPplad.h"
#include "report/model/Band.h"
#include "report/model/DataSetComponent.h"
#include "report/model/MemoView.h"
#include "report/model/Report.h"
#include "report/model/ReportPage.h"
#include "report/xml/LayoutWriter.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Runs the render command inside the test process and judges it by exit code, messages and the
// file it writes. Where a test needs data it seeds a TestDatabase for the current backend, hands
// its address to the command through dbArgument, and asks the same database what the report should
// hold. PDFs are read back as text by pdfText, so those checks come after a look for pdftotext.
// Layouts are either named ones, written by LayoutWriter from a model, or raw XML in a temporary
// folder.
QString dbArgument(const vgn::server::ConnectionParams& params)
{
    if (params.dialect == vgn::server::Dialect::SQLite)
        return params.database;
    // The two-string arg fills %1 and %2 in one pass; the port then takes the lowest mark left,
    // %3, and the database %4, so the calls must stay in this order.
    return QStringLiteral("postgresql://%1@%2:%3/%4").arg(params.user, params.host).arg(params.port).arg(params.database);
}

// What one run of the command gave: its exit code and the text of its two output streams.
struct Result
{
    int code;
    QString out, err;
};

// Puts the program name and "report render" in front of the arguments, as a shell would, and
// captures both streams in strings.
Result render(const QStringList& args)
{
    // The strings are declared before the streams that write to them, so they outlive the streams.
    QString out, err;
    QTextStream o(&out), e(&err);
    const int code = vgn::tools::runCommandLine(QStringList{QStringLiteral("vgnpplad"), QStringLiteral("report"),
                                                            QStringLiteral("render")} + args,
                                                o, e);
    return {code, out, err};
}

// Runs pdftotext with "-" as the output file, so the text comes by standard output; -layout keeps
// what stands side by side on the page on one line. A run that fails leaves the text empty, which
// the callers' checks for expected words then report.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Copies a rendered file to the folder the variable names, under its own file name, and does
// nothing when the variable is unset or empty.
void keep(const QString& path)
{
    const QByteArray folder = qgetenv("VGN_RENDER_KEEP");
    if (folder.isEmpty())
        return;
    QDir().mkpath(QString::fromLocal8Bit(folder));
    const QString target = QDir(QString::fromLocal8Bit(folder)).filePath(QFileInfo(path).fileName());
    // QFile::copy does not overwrite, so without this the file of an earlier run would stay and be
    // taken for the new one.
    QFile::remove(target);
    QFile::copy(path, target);
}

} // namespace

class RenderCommandTest : public QObject
{
    Q_OBJECT

private slots:
    // Global rows repeat the class's test functions for each backend, those that never fetch the
    // backend included.
    void initTestCase_data() { vgn::testing::addBackendRows(); }

    // Two layouts by two formats; the format also becomes the output file's suffix, from which the
    // command has to tell what to write, as no --format is passed.
    void rendersModuleLayoutsFromTheDatabase_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("format");
        QTest::newRow("list report pdf") << "frxRptGnPplad" << "pdf";
        QTest::newRow("list report png") << "frxRptGnPplad" << "png";
        QTest::newRow("starting layout pdf") << "frxRptInicial" << "pdf";
        QTest::newRow("starting layout png") << "frxRptInicial" << "png";
    }
    void rendersModuleLayoutsFromTheDatabase()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QString, layout);
        QFETCH(QString, format);
        vgn::testing::TestDatabase db(backend);
        db.seedDemo();
        QTemporaryDir dir;
        // Layout, backend and format are all in the name, as in frxRptGnPplad-sqlite.pdf, so that
        // files kept from different rows do not replace each other.
        const QString out = dir.filePath(QStringLiteral("%1-%2.%3").arg(layout, backend, format));
        // Company 2 and the user ANA are what the checks below look for, in the queries and in the
        // printed text.
        const Result r = render({layout, QStringLiteral("--out"), out, QStringLiteral("--db"), dbArgument(db.params()),
                                 QStringLiteral("--company"), QStringLiteral("2"), QStringLiteral("--user"),
                                 QStringLiteral("ANA")});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        // The success message goes to standard error, and standard output stays empty.
        QVERIFY(r.err.startsWith(QLatin1String("report written: ")) && r.out.isEmpty());
        keep(out);
        // The expected name and tax number are read from the seeded rows, so a change of the demo
        // data needs no change here.
        const QString company = db.scalar(QStringLiteral("SELECT NOM_EMPR FROM GN_EMPRE WHERE COD_EMPR = 2")).toString();
        const QString nit = db.scalar(QStringLiteral("SELECT NIT_EMPR FROM GN_EMPRE WHERE COD_EMPR = 2")).toString();
        if (format == QLatin1String("png")) {
            const QImage page(out);
            // The size is 8.5 x 96 by 11 x 96 pixels. A picture that failed to load has size 0 by
            // 0 and stops here, before its pixels are read.
            QCOMPARE(page.size(), QSize(816, 1056));
            // The company logo (a coloured demo bitmap) sits in the header's top-left corner.
            bool coloured = false;
            // Samples one pixel in three each way, x from 40 to 187 and y from 40 to 127, at most
            // 30 x 50 = 1500 pixels, and ends at the first coloured one.
            for (int y = 40; y < 130 && !coloured; y += 3)
                for (int x = 40; x < 190 && !coloured; x += 3) {
                    const QColor c = page.pixelColor(x, y);
                    // Black, white and greys have saturation 0 on a scale to 255, so text and its
                    // smoothed edges do not count as a logo.
                    coloured = c.saturation() > 60;
                }
            QVERIFY2(coloured, "no logo in the page header");
            // The rest reads text, which a PNG does not have.
            return;
        }
        // Looked up this late so that the render itself is tested even where pdftotext is absent.
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            VGN_SKIP_MISSING("pdftotext (poppler-utils)");
        const QString text = pdfText(out);
        QVERIFY2(text.contains(company), qPrintable(text));
        QVERIFY2(text.contains(nit), qPrintable(text));
        if (layout == QLatin1String("frxRptGnPplad")) {
            QVERIFY(text.contains(QStringLiteral("Usuario: ANA")));
            // The run's own date format, not a fixed one.
            QVERIFY(text.contains(QStringLiteral("Formato de Fecha: ") + vgn::module::TDtmGnPplad::shortDateFormat()));
            for (const QString& table : {QStringLiteral("CÓDIGO"), QStringLiteral("PLANTILLA")})
                QVERIFY(text.contains(table));
            const int n = db.count(QStringLiteral("GN_PPLAD"), QStringLiteral("COD_EMPR = 2"));
            // With no templates for the company the loop below would check nothing and still pass.
            QVERIFY(n > 0);
            // Looks up the codes one by one from 1 to 200; a null name, as for a code not in use,
            // is passed over. A demo template with a higher code would not be checked.
            for (int code = 1; code <= 200 && n > 0; ++code) {
                const QVariant name = db.scalar(
                    QStringLiteral("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 2 AND COD_PPLA = :P_COD"), {code});
                if (!name.isNull())
                    QVERIFY2(text.contains(name.toString().trimmed()), qPrintable(name.toString()));
            }
            // Company 1's templates stay out of company 2's list.
            const QVariant other = db.scalar(QStringLiteral(
                "SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND NOM_PPLA NOT IN (SELECT NOM_PPLA FROM GN_PPLAD "
                "WHERE COD_EMPR = 2)"));
            // NOT IN leaves out the names both companies use, since such a name rightly appears in
            // company 2's list. If company 1 has no name of its own there is nothing to look for.
            if (!other.isNull())
                QVERIFY(!text.contains(other.toString().trimmed()));
        } else {
            QVERIFY2(text.contains(QStringLiteral("NIT: ") + nit), qPrintable(text));
            QVERIFY(text.contains(QStringLiteral("Usuario: ANA")));
            QVERIFY(text.contains(QStringLiteral("Velmor: VGnPplad")));
            QVERIFY(text.contains(QStringLiteral("Módulo - Reporte Definición")));
        }
    }

    // A layout that carries the query design's statement prints the rows of the company
    // given, not those of every company.
    void designedQueryPrintsTheCompanysRows()
    {
        QFETCH_GLOBAL(QString, backend);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            VGN_SKIP_MISSING("pdftotext (poppler-utils)");
        vgn::testing::TestDatabase db(backend);
        db.seedDemo();
        QTemporaryDir dir;
        vgn::report::Report r;
        auto* data = r.add(std::make_unique<vgn::report::DataPage>());
        data->setName(QStringLiteral("Data"));
        // The dataset sits on the data page with its statement inside, so no --data option is
        // needed and the command runs the query on the database given.
        auto* query = data->add(std::make_unique<vgn::report::DataSetComponent>(QStringLiteral("TBwFrxDataSet")));
        query->setName(QStringLiteral("QryDQBE"));
        query->setUserName(QStringLiteral("QryDQBE"));
        // The statement joins on the company code but compares it with no value; the restriction
        // to one company has to come from --company.
        query->setSql(QStringLiteral("SELECT \r\nA.COD_EMPL,\r\nA.APE_EMPL,\r\nB.NRO_CONT\r\n FROM \r\n"
                                     "BI_EMPLE A,\r\nNM_CONTR B\r\n WHERE A.COD_EMPR = B.COD_EMPR AND "
                                     "A.COD_EMPL = B.COD_EMPL\r\n\r\n"));
        auto* page = r.add(std::make_unique<vgn::report::ReportPage>());
        page->setName(QStringLiteral("Page1"));
        page->setPaper(210, 297, 9);
        auto* band = page->add(std::make_unique<vgn::report::Band>(QStringLiteral("TfrxMasterData")));
        band->setName(QStringLiteral("MasterData1"));
        band->setGeometry(0, 20, 700, 18);
        // The band finds its rows by component name and user name, which are the same here.
        band->setDataSet(QStringLiteral("QryDQBE"), QStringLiteral("QryDQBE"));
        auto* memo = band->add(std::make_unique<vgn::report::MemoView>());
        memo->setName(QStringLiteral("Memo1"));
        memo->setGeometry(0, 0, 400, 18);
        // The fixed label gives one countable mark for each printed row, whatever the name beside
        // it.
        memo->setText(QStringLiteral("Empleado: [QryDQBE.\"APE_EMPL\"]"));
        const QString layout = dir.filePath(QStringLiteral("dqbe.fr3"));
        vgn::report::LayoutWriter().writeFile(r, layout);
        // Both companies are tried on the same layout file, so the difference in rows can come
        // only from the option.
        for (int company : {1, 2}) {
            const QString out = dir.filePath(QStringLiteral("dqbe-%1.pdf").arg(company));
            const Result res = render({layout, QStringLiteral("--out"), out, QStringLiteral("--db"),
                                       dbArgument(db.params()), QStringLiteral("--company"), QString::number(company)});
            QVERIFY2(res.code == 0, qPrintable(res.err));
            // Counts the same join with the company condition added. Were the rows of both
            // companies printed, the count in the PDF would be the sum of the two and exceed this
            // number.
            const int expected = db.count(QStringLiteral("BI_EMPLE A, NM_CONTR B"),
                                          QStringLiteral("A.COD_EMPR = B.COD_EMPR AND A.COD_EMPL = B.COD_EMPL AND "
                                                         "A.COD_EMPR = :E"),
                                          {company});
            // An empty report would match an expected count of 0, so the demo data must have rows
            // for the company.
            QVERIFY(expected > 0);
            QCOMPARE(int(pdfText(out).count(QStringLiteral("Empleado:"))), expected);
        }
    }

    // An object of a kind the engine does not draw is named on standard error, not left out in
    // silence; the rest of the page prints.
    void unsupportedObjectsAreNamed()
    {
        QTemporaryDir dir;
        const QString layout = dir.filePath(QStringLiteral("chart.fr3"));
        QFile f(layout);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The chart and the memo share one band, which shows that the object left out does not
        // take its neighbour with it.
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport><TfrxReportPage Name=\"Page1\" "
                "PaperWidth=\"210\" PaperHeight=\"297\"><TfrxReportTitle Name=\"ReportTitle1\" Top=\"0\" "
                "Height=\"200\" Width=\"700\"><TfrxMemoView Name=\"Memo1\" Left=\"0\" Top=\"0\" Width=\"300\" "
                "Height=\"20\" Text=\"Ventas del mes\"/><TfrxChartView Name=\"Chart1\" Left=\"0\" Top=\"30\" "
                "Width=\"300\" Height=\"150\"/></TfrxReportTitle></TfrxReportPage></TfrxReport>\n");
        // Closing writes out the buffered bytes; the command opens the file by its path and would
        // otherwise find it incomplete.
        f.close();
        const QString pdf = dir.filePath(QStringLiteral("chart.pdf"));
        const Result r = render({layout, QStringLiteral("--out"), pdf});
        // An object that is not printed is a warning, not a failure: the exit code stays 0 and the
        // file is written.
        QCOMPARE(r.code, 0);
        QVERIFY2(r.err.contains(QLatin1String("vgnpplad: warning: Chart1 (TfrxChartView) is not printed")),
                 qPrintable(r.err));
        // The success line comes first on standard error and the warnings follow it.
        QVERIFY(r.err.startsWith(QLatin1String("report written: ")) && r.out.isEmpty());
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            VGN_SKIP_MISSING("pdftotext (poppler-utils)");
        QVERIFY(pdfText(pdf).contains(QLatin1String("Ventas del mes")));
    }

    // The four functions print what the words command writes for the same company: the company
    // row's currency words, on a layout that reads no other data too.
    void amountsInWordsCarryTheCompanyWords()
    {
        QFETCH_GLOBAL(QString, backend);
        vgn::testing::TestDatabase db(backend);
        db.seedDemo();
        QTemporaryDir dir;
        qputenv("VGN_TEXTOS_INI", dir.filePath(QStringLiteral("textos.ini")).toUtf8()); // no fallback file
        // The guard also runs when a failed check returns early, so the setting does not reach the
        // tests that follow.
        const auto noFallback = qScopeGuard([] { qunsetenv("VGN_TEXTOS_INI"); });
        const QString layout = dir.filePath(QStringLiteral("words.fr3"));
        QFile f(layout);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // One memo for each function, 20 apart from top to bottom, so that the CSV has one line
        // for each in this order.
        f.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport><TfrxReportPage Name=\"Page1\" "
                "PaperWidth=\"210\" PaperHeight=\"297\"><TfrxReportTitle Name=\"ReportTitle1\" Top=\"0\" "
                "Height=\"100\" Width=\"700\">"
                "<TfrxMemoView Name=\"Memo1\" Top=\"0\" Width=\"700\" Height=\"18\" "
                "Text=\"[ValorEscritoAlterno(20000001.05, True)]\"/>"
                "<TfrxMemoView Name=\"Memo2\" Top=\"20\" Width=\"700\" Height=\"18\" Text=\"[ValorEscrito(1234.56)]\"/>"
                "<TfrxMemoView Name=\"Memo3\" Top=\"40\" Width=\"700\" Height=\"18\" Text=\"[NumeroEscrito(2.25)]\"/>"
                "<TfrxMemoView Name=\"Memo4\" Top=\"60\" Width=\"700\" Height=\"18\" "
                "Text=\"[DeletrearNumero('1.50', '-')]\"/>"
                "</TfrxReportTitle></TfrxReportPage></TfrxReport>\n");
        f.close();
        const QString database = dbArgument(db.params());
        // What "vgnpplad words ..." prints, without its line end.
        const auto words = [](const QStringList& args) {
            QString out, err;
            QTextStream o(&out), e(&err);
            const int code = vgn::tools::runCommandLine(QStringList{QStringLiteral("vgnpplad"), QStringLiteral("words")} + args, o, e);
            o.flush();
            e.flush();
            // A failed command gives its error as the text, so it shows up in the comparison
            // instead of passing as an empty string.
            return code == 0 ? out.chopped(1) : QStringLiteral("error: ") + err;
        };
        for (const QString& company : {QStringLiteral("1"), QStringLiteral("2")}) {
            const QString csv = dir.filePath(QStringLiteral("words-%1.csv").arg(company));
            const Result r = render({layout, QStringLiteral("--out"), csv, QStringLiteral("--db"), database,
                                     QStringLiteral("--company"), company});
            QVERIFY2(r.code == 0, qPrintable(r.err));
            QFile printed(csv);
            QVERIFY(printed.open(QIODevice::ReadOnly));
            // Splitting at CRLF and dropping empty parts leaves the printed lines alone, without
            // the empty piece after the last line end.
            QStringList lines = QString::fromUtf8(printed.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            for (QString& line : lines)
                if (line.startsWith(QLatin1Char('"')))
                    line = line.mid(1).chopped(1); // quoted for its trailing blanks
            const QStringList of{QStringLiteral("--company"), company, QStringLiteral("--db"), database};
            // The order is that of the memos. --filler answers to the True in the first one, and
            // spelling out a number takes no company or database.
            const QStringList expected{words(QStringList{"monto", "20000001.05", "--filler"} + of),
                                       words(QStringList{"monto", "1234.56"} + of), words(QStringList{"numero", "2.25"} + of),
                                       words({"deletrear", "1.50", "-"})};
            QCOMPARE(lines, expected);
            // Five hundredths are written as a word for company 1 and as 5/100 for company 2, with
            // different currencies, which shows that the words come from each company's own row.
            QVERIFY(lines.first().endsWith(company == QLatin1String("1") ? QStringLiteral("PESOS CON CINCO CENTAVOS  MCTE *****")
                                                                         : QStringLiteral("DOLARES CON 5/100 CENTAVOS  USD *****")));
        }
        // Without the database the amounts say why they cannot be written, rather than printing
        // without currency words.
        const Result r = render({layout, QStringLiteral("--out"), dir.filePath(QStringLiteral("x.csv")),
                                 QStringLiteral("--db"), dir.filePath(QStringLiteral("none.db"))});
        // The database named here was never created, and the run has to stop before it writes the
        // CSV.
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QLatin1String("no database at")), qPrintable(r.err));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("x.csv"))));
    }

    // Each row has the arguments and a part of the expected message. OUT stands for the temporary
    // folder, whose path is known only once the test runs.
    void errorsAreOneLineAndLeaveNoFile_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown format") << QStringList{"frxRptGnPplad", "--out", "OUT/x.pdf", "--format", "tiff"}
                                        << "unknown format 'tiff'";
        QTest::newRow("missing layout") << QStringList{"OUT/none.fr3", "--out", "OUT/x.pdf"} << "none.fr3";
        QTest::newRow("unwritable path") << QStringList{"frxRptGnPplad", "--out", "OUT/missing/dir/x.pdf"}
                                         << "Cannot write";
        QTest::newRow("bad company") << QStringList{"frxRptGnPplad", "--out", "OUT/x.pdf", "--company", "x"}
                                     << "--company";
        QTest::newRow("no out") << QStringList{"frxRptGnPplad"} << "--out";
    }
    void errorsAreOneLineAndLeaveNoFile()
    {
        QFETCH_GLOBAL(QString, backend);
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        vgn::testing::TestDatabase db(backend);
        db.seedDemo();
        QTemporaryDir dir;
        // The replacement is case-sensitive, so the --out option itself is left as it is.
        for (QString& a : args)
            a.replace(QLatin1String("OUT"), dir.path());
        // Added after the replacement, so the database's own path is never altered.
        args << QStringLiteral("--db") << dbArgument(db.params());
        const Result r = render(args);
        QCOMPARE(r.code, 1);
        // Exactly one line end means one line of error, with no usage text or second message after
        // it.
        QVERIFY2(r.err.startsWith(QLatin1String("vgnpplad: ")) && r.err.count(QLatin1Char('\n')) == 1, qPrintable(r.err));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        // Hidden entries are listed too, so a partial or temporary file left beside the target
        // fails the test, as would a folder made for the missing path.
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden).isEmpty());
    }
};

// The command draws inside this process, so the test needs an application object with Qt's GUI
// part for fonts and images.
QTEST_MAIN(RenderCommandTest)
#include "render_command_test.moc"
