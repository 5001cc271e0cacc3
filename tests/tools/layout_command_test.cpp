// "vgnpplad layout": the round trip of a stored layout and the fixed layouts, one-line errors
// with a non-zero exit, and never a partial output file.
#include "report/model/Report.h"
#include "report/xml/LayoutReader.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// Starts the tool's layout command in a separate process, with the output path added as the last
// argument. Successful runs are checked by reading the written file back with LayoutReader;
// failing runs by their message and by the files left in the folder. Both tests share one
// temporary folder, so they use different output names and clear or filter what is already there.
class LayoutCommandTest : public QObject
{
    Q_OBJECT
private slots:
    void writesLayouts_data();
    void writesLayouts();
    void failsWithoutPartialOutput_data();
    void failsWithoutPartialOutput();

private:
    int run(const QStringList& args, QString* err = nullptr);
    QTemporaryDir dir_;
};

int LayoutCommandTest::run(const QStringList& args, QString* err)
{
    QProcess p;
    p.start(QStringLiteral(VGN_TOOL), QStringList{QStringLiteral("layout")} + args);
    p.waitForFinished(60000);
    if (err)
        *err = QString::fromUtf8(p.readAllStandardError());
    // An exit code means something only after a normal exit; a crash becomes -1 so that it cannot
    // pass for success.
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void LayoutCommandTest::writesLayouts_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("builtin frxRptInicial") << QStringList{"builtin", "frxRptInicial"};
    QTest::newRow("builtin frxRptGnPplad") << QStringList{"builtin", "frxRptGnPplad"};
    const QString sample = QStringLiteral(VGN_FR3_SAMPLES "/13_v6.4.1_master-detail-subdetail.fr3");
    // The sample is optional: without it the row is not added and the built-in layouts still run.
    if (QFile::exists(sample))
        QTest::newRow("resave sample") << QStringList{"resave", sample};
}

void LayoutCommandTest::writesLayouts()
{
    QFETCH(QStringList, args);
    const QString out = dir_.filePath(QStringLiteral("out.fr3"));
    // Rows share this name, so a file from the row before could otherwise hide that nothing was
    // written.
    QFile::remove(out);
    QCOMPARE(run(args << out), 0);
    vgn::report::Report r;
    vgn::report::LayoutReader().readFile(out, r);
    QVERIFY(!r.pages().empty());
}

void LayoutCommandTest::failsWithoutPartialOutput_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    const QString bad = dir_.filePath(QStringLiteral("bad.fr3"));
    QFile f(bad);
    f.open(QIODevice::WriteOnly);
    f.write("<?xml version=\"1.0\"?>\n<TfrxReport>\n  <TfrxReportPage Name=\"P\" Left=\"x\"/>\n</TfrxReport>\n");
    f.close();
    QTest::newRow("bad layout") << QStringList{"resave", bad} << "line 3";
    QTest::newRow("missing input") << QStringList{"resave", dir_.filePath(QStringLiteral("none.fr3"))} << "cannot open";
    QTest::newRow("unknown builtin") << QStringList{"builtin", "frxOtro"} << "unknown built-in layout";
    // The test still appends the output path, so the command gets one path where resave takes two.
    QTest::newRow("no arguments") << QStringList{"resave"} << "usage";
}

void LayoutCommandTest::failsWithoutPartialOutput()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    const QString out = dir_.filePath(QStringLiteral("failed.fr3"));
    QString err;
    QVERIFY(run(args << out, &err) != 0);
    QVERIFY2(err.contains(message), qPrintable(err));
    QCOMPARE(err.trimmed().count(QLatin1Char('\n')), 0);
    QVERIFY(!QFile::exists(out));
    // The pattern also catches a leftover whose name merely starts with "failed", such as a
    // temporary file beside the target; bad.fr3 and out.fr3 do not match it.
    QCOMPARE(QDir(dir_.path()).entryList({QStringLiteral("failed*")}, QDir::Files).size(), 0);
}

QTEST_GUILESS_MAIN(LayoutCommandTest)
#include "layout_command_test.moc"
