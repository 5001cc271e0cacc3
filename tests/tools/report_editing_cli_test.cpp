// The tool's layout migration and templates list, and report render answering the module's
// functions and variables, run as a separate process on a fresh demo database; the PDFs are
// read back with pdftotext.
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Starts the program as a child process and checks it by exit code, standard error and the files
// or PDF text it leaves. initTestCase creates the demo database that the rendering tests then read
// through db, so it has to succeed first. Layouts are edited as raw bytes between two commands,
// which lets a test plant its own expressions. The temporary folder is shared by the tests, so
// each uses file names of its own.
class ReportEditingCliTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    QString db;

    // Returns -1 after a crash, so that cannot pass for success. The offscreen platform lets the
    // child run without a display.
    int run(const QStringList& args, QString* err = nullptr)
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VGNPPLAD_PATH), args);
        p.waitForFinished(120000);
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    static QString pdfText(const QString& pdf)
    {
        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        p.waitForFinished();
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    static void write(const QString& file, const QByteArray& bytes)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString& file)
    {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        db = path("demo.db");
        QCOMPARE(run({"db", "init", db, "--demo"}), 0);
    }

    // Exports the built-in layout, puts two function calls in place of its captions and renders
    // it. 1234.56 must be spelled out as UN MIL DOSCIENTOS TREINTA Y CUATRO, and '1.5' with the
    // separator - as UNO-PUNTO-CINCO. The replacements match whole attributes, so if the built-in
    // captions change they do nothing and the checks on the PDF fail.
    void startingLayoutRendersWithItsQueryAndTheModuleFunctions()
    {
        const QString layout = path("inicial.fr3");
        QCOMPARE(run({"layout", "builtin", "frxRptInicial", layout}), 0);
        QByteArray text = read(layout);
        QVERIFY(text.contains("<TBwFrxDataSet"));
        // Function names in any letter case reach the module's functions.
        text.replace("Text=\"Reporte Definición\"", "Text=\"[VALORESCRITO(1234.56)]\"");
        text.replace("Text=\"Módulo - Reporte Definición\"", "Text=\"[deletrearnumero('1.5','-')]\"");
        write(layout, text);
        const QString pdf = path("inicial.pdf");
        QString err;
        QCOMPARE(run({"report", "render", layout, "--out", pdf, "--db", db, "--company", "2", "--user", "ANA"}, &err), 0);
        const QString out = pdfText(pdf);
        QVERIFY2(out.contains(QStringLiteral("ORLANNE INDUSTRIAL LTDA")), qPrintable(out + err)); // company 2's header
        QVERIFY(out.contains(QStringLiteral("UN MIL DOSCIENTOS TREINTA Y CUATRO")));
        QVERIFY(out.contains(QStringLiteral("UNO-PUNTO-CINCO")));
        QVERIFY(out.contains(QStringLiteral("Usuario: ANA")));
    }

    void migrateRewritesWithoutQuestionOrBackup()
    {
        // Q1 has blanks around an equals sign and Q2 is written in lower case, so the migration
        // has to cope with both spellings. CommandTimeout and LockType must go, Q1 gets the new
        // element name, Q2 keeps its lower-case one, and the SQL must survive.
        const QByteArray layout = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.9.14">
  <TfrxDataPage Name="Data" Height="1000" Left="0" Top="0" Width="1000">
    <TfrxADOQuery Name="Q1" UserName="Q1" CommandTimeout = "30" LockType="ltOptimistic" SQL.Text="SELECT 1"/>
    <tfrxadoquery Name="Q2" UserName="Q2" commandtimeout="5"/>
  </TfrxDataPage>
</TfrxReport>
)";
        const QString in = path("old.fr3"), out = path("new.fr3");
        write(in, layout);
        QCOMPARE(run({"layout", "migrate", in, out}), 0);
        const QByteArray migrated = read(out);
        QVERIFY(migrated.contains("<TBwFrxDataSet Name=\"Q1\""));
        QVERIFY(migrated.contains("<tfrxadoquery Name=\"Q2\""));
        QVERIFY(!migrated.toLower().contains("commandtimeout"));
        QVERIFY(!migrated.contains("LockType"));
        QVERIFY(migrated.contains("SQL.Text=\"SELECT 1\""));
        // The source must stay byte for byte as it was, since the result goes to the second path.
        QCOMPARE(read(in), layout);

        // Not a layout: refused, nothing written.
        const QString bad = path("bad.fr3"), none = path("none.fr3");
        write(bad, "TfrxADOQuery but no XML");
        QString err;
        QVERIFY(run({"layout", "migrate", bad, none}, &err) != 0);
        QVERIFY(!err.isEmpty());
        QVERIFY(!QFile::exists(none));
        // Without an output path the command must refuse.
        QVERIFY(run({"layout", "migrate", in}) != 0);
    }

    void listRendersTheCompanysTemplates()
    {
        const QString pdf = path("list.pdf");
        QString err;
        QCOMPARE(run({"report", "list", "--db", db, "--company", "1", "--out", pdf, "--user", "LUIS"}, &err), 0);
        const QString out = pdfText(pdf);
        for (const char* words : {"VELMOR DEMO S.A.S.", "Definición Plantillas Dinámicas", "CERTIFICADO LABORAL",
                                  "ACTA DE ENTREGA DE CARGO", "Usuario: LUIS", "Formato de Fecha: "})
            QVERIFY2(out.contains(QString::fromUtf8(words)), words);

        // A company that is not a number and a database that does not exist must both fail; the
        // first error has to name the option, and the second run must leave no PDF.
        QVERIFY(run({"report", "list", "--db", db, "--company", "x", "--out", pdf}, &err) != 0);
        QVERIFY(err.contains(QStringLiteral("--company")));
        QVERIFY(run({"report", "list", "--db", path("missing.db"), "--out", path("none.pdf")}, &err) != 0);
        QVERIFY(!QFile::exists(path("none.pdf")));
    }
};

QTEST_GUILESS_MAIN(ReportEditingCliTest)
#include "report_editing_cli_test.moc"
