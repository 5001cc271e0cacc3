// vgnpplad-design as a separate process (offscreen): it opens a layout, shows the window and
// writes its picture, leaving the file as it was; and "vgnpplad design" finds and runs it on
// the person's display, not on the tool's own offscreen platform.
#include <QCryptographicHash>
#include <QDir>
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

    // The designer is started with the display settings the person started the tool with; the
    // tool's offscreen platform stays with the tool (its runtime folder stands in only where
    // the person had none).
    void designerGetsThePersonsDisplay_data()
    {
        QTest::addColumn<QStringList>("given");    // NAME=VALUE set when the tool starts
        QTest::addColumn<QStringList>("expected"); // what the designer sees; "NAME=" is unset
        QTest::addColumn<QStringList>("args");     // after "design LAYOUT"
        QTest::newRow("X11 desktop") << QStringList{"DISPLAY=:12"}
                                     << QStringList{"DISPLAY=:12", "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY="}
                                     << QStringList();
        QTest::newRow("Wayland desktop")
            << QStringList{"WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/1000"}
            << QStringList{"DISPLAY=", "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY=wayland-0", "XDG_RUNTIME_DIR=/run/user/1000"}
            << QStringList();
        QTest::newRow("platform chosen")
            << QStringList{"QT_QPA_PLATFORM=minimal", "DISPLAY=:3"}
            << QStringList{"DISPLAY=:3", "QT_QPA_PLATFORM=minimal", "WAYLAND_DISPLAY="} << QStringList();
        QTest::newRow("no display, picture only")
            << QStringList() << QStringList{"DISPLAY=", "QT_QPA_PLATFORM=offscreen", "WAYLAND_DISPLAY="}
            << QStringList{"--screenshot", "shot.png"};
    }

    void designerGetsThePersonsDisplay()
    {
        QFETCH(QStringList, given);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, args);
        // A copy of the tool beside a stand-in designer that writes down its environment.
        QTemporaryDir tmp;
        const QString tool = tmp.filePath(QStringLiteral("vgnpplad"));
        QVERIFY(QFile::copy(QStringLiteral(VGN_TOOL), tool));
        const QString seen = tmp.filePath(QStringLiteral("designer-environment.txt"));
        writeStandInDesigner(tmp.filePath(QStringLiteral("vgnpplad-design")), seen);

        QProcess p;
        p.setProcessEnvironment(environmentWith(given));
        p.start(tool, QStringList{"design", tmp.filePath(QStringLiteral("plantilla.fr3"))} + args);
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(designerSaw(seen, expected), expected);
    }

    void designerWithoutADisplayIsRefused()
    {
        QTemporaryDir tmp;
        const QString tool = tmp.filePath(QStringLiteral("vgnpplad"));
        QVERIFY(QFile::copy(QStringLiteral(VGN_TOOL), tool));
        const QString seen = tmp.filePath(QStringLiteral("designer-environment.txt"));
        writeStandInDesigner(tmp.filePath(QStringLiteral("vgnpplad-design")), seen);
        QProcess p;
        p.setProcessEnvironment(environmentWith({}));
        p.start(tool, {"design", tmp.filePath(QStringLiteral("plantilla.fr3"))});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        const QByteArray err = p.readAllStandardError();
        QVERIFY2(err.contains("the designer needs a display"), err.constData());
        QVERIFY(!QFile::exists(seen));
    }

private:
    static constexpr const char* displayVariables[] = {"DISPLAY", "QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"};

    // This process's environment without any display settings, then `given` on top.
    static QProcessEnvironment environmentWith(const QStringList& given)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char* name : displayVariables)
            env.remove(QString::fromLatin1(name));
        for (const QString& setting : given)
            env.insert(setting.section(QLatin1Char('='), 0, 0), setting.section(QLatin1Char('='), 1));
        return env;
    }

    static void writeStandInDesigner(const QString& path, const QString& seen)
    {
        QFile script(path);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write("#!/bin/sh\nenv > '" + seen.toLocal8Bit() + "'\n");
        script.close();
        QVERIFY(script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    }

    // The stand-in designer's values of the variables named in `wanted`, as "NAME=VALUE".
    static QStringList designerSaw(const QString& seen, const QStringList& wanted)
    {
        QFile f(seen);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("the designer was not started")};
        const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
        QStringList out;
        for (const QString& w : wanted) {
            const QString name = w.section(QLatin1Char('='), 0, 0) + QLatin1Char('=');
            QString line = name;
            for (const QString& l : lines)
                if (l.startsWith(name))
                    line = l;
            out << line;
        }
        return out;
    }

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
