// vgnpplad-design as a separate process (offscreen): it opens a layout, shows the window and
// writes its picture, leaving the file as it was; and "vgnpplad design" finds and runs it.
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class DesignProgramTest : public QObject
{
    Q_OBJECT
private slots:
    void screenshotLeavesTheLayoutAsItWas()
    {
        QTemporaryDir tmp;
        const QString layout = tmp.filePath(QStringLiteral("inicial.fr3"));
        QCOMPARE(run(QStringLiteral(VGN_TOOL), {"layout", "builtin", "frxRptInicial", layout}).first, 0);
        const QByteArray before = digest(layout);
        const QString png = tmp.filePath(QStringLiteral("shot.png"));
        const auto [code, out] = run(QStringLiteral(VGN_TOOL),
                                     {"design", layout, "--screenshot", png, "--select", "Memo2"});
        QCOMPARE(code, 0);
        // Closing runs the check: the starting layout's time memo overhangs the printable width.
        QVERIFY2(out.contains("SysMemo3 TfrxSysMemoView: extends past the printable width"), out.constData());
        const QImage shot(png);
        QVERIFY(shot.width() >= 800 && shot.height() >= 600);
        QCOMPARE(digest(layout), before);
        QVERIFY(run(QStringLiteral(VGN_DESIGN), {layout, "--select", "Nothing", "--screenshot", png}).first != 0);
    }

private:
    static QByteArray digest(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256) : QByteArray();
    }
    static std::pair<int, QByteArray> run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            return {-1, QByteArray()};
        }
        return {p.exitCode(), p.readAllStandardOutput()};
    }
};

QTEST_GUILESS_MAIN(DesignProgramTest)
#include "design_program_test.moc"
