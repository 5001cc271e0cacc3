// The tool on a full file system (a 1 MB tmpfs filled to the last block; mounting needs
// root, elsewhere the test is skipped): every export, a layout written out and a new
// database fail with exit code 1 and one line saying why, and leave no file behind; an
// existing SQLite database there keeps every byte when a write to it fails.
#include "Figures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run
{
    int code = -1;
    QString err;
};

Run tool(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(VGNPPLAD_PATH), args);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        return {-2, QStringLiteral("timed out")};
    }
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

QByteArray digest(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
}

bool oneLine(const QString& text) { return !text.trimmed().isEmpty() && text.trimmed().count(QLatin1Char('\n')) == 0; }

} // namespace

class FullDiskTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        database_ = dir_.filePath(QStringLiteral("demo.db"));
        const Run init = tool({"db", "init", database_, "--demo"});
        QVERIFY2(init.code == 0, qPrintable(init.err));
        layout_ = dir_.filePath(QStringLiteral("start.fr3"));
        const Run builtin = tool({"layout", "builtin", "frxRptInicial", layout_});
        QVERIFY2(builtin.code == 0, qPrintable(builtin.err));

        full_ = dir_.filePath(QStringLiteral("full"));
        QVERIFY(QDir().mkpath(full_));
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=1m", "vgn-full", full_}) != 0)
            QSKIP("this system does not let the test mount a small file system (it needs root)");
        mounted_ = true;
        // A database that was there before the disk filled up.
        existing_ = full_ + QStringLiteral("/existing.db");
        QVERIFY(QFile::copy(database_, existing_));
        // Filled to the last block.
        QFile filler(full_ + QStringLiteral("/filler"));
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        filler.close();
        before_ = QDir(full_).entryList(QDir::Files | QDir::Hidden | QDir::System);
    }

    // What a failed row left is taken away, so the next row starts on the same full disk.
    void cleanup()
    {
        if (!mounted_)
            return;
        for (const QString& name : QDir(full_).entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (!before_.contains(name))
                QFile::remove(full_ + QLatin1Char('/') + name);
    }

    void cleanupTestCase()
    {
        if (!mounted_)
            return;
        QProcess::execute(QStringLiteral("umount"), {full_});
        vgn::testing::reportFigure(
            QStringLiteral("writes on a full disk: %1, reported as done or left partial: %2").arg(tried_).arg(tried_ - clean_));
    }

    void writesFailCleanly_data()
    {
        QTest::addColumn<QStringList>("args");
        for (const char* format : {"pdf", "png", "jpeg", "bmp", "csv", "xlsx", "docx", "html", "xml", "prn"})
            QTest::newRow(format) << QStringList{"report", "list", "--out", QStringLiteral("@/out.%1").arg(format),
                                                 "--format", format, "--db", "#"};
        QTest::newRow("layout builtin") << QStringList{"layout", "builtin", "frxRptInicial", "@/start.fr3"};
        QTest::newRow("layout resave") << QStringList{"layout", "resave", "%", "@/start.fr3"};
        QTest::newRow("layout migrate") << QStringList{"layout", "migrate", "%", "@/start.fr3"};
        QTest::newRow("report render") << QStringList{"report", "render", "%", "--out", "@/start.csv"};
        QTest::newRow("db init") << QStringList{"db", "init", "@/new.db"};
        QTest::newRow("db init --demo") << QStringList{"db", "init", "@/new.db", "--demo"};
        QTest::newRow("db init over the existing database") << QStringList{"db", "init", "@/existing.db", "--demo"};
    }

    void writesFailCleanly()
    {
        QFETCH(QStringList, args);
        for (QString& a : args) {
            a.replace(QLatin1Char('@'), full_);
            if (a == QLatin1String("#"))
                a = database_;
            if (a == QLatin1String("%"))
                a = layout_;
        }
        const QByteArray existing = digest(existing_);
        const Run r = tool(args);
        ++tried_;
        QVERIFY2(r.code == 1, qPrintable(QStringLiteral("exit %1: %2").arg(r.code).arg(r.err)));
        QVERIFY2(oneLine(r.err), qPrintable(r.err));
        QStringList left = QDir(full_).entryList(QDir::Files | QDir::Hidden | QDir::System);
        // SQLite's own shared-memory and log files beside the existing database are its
        // business: it takes them up again at the next open.
        left.removeOne(QStringLiteral("existing.db-wal"));
        left.removeOne(QStringLiteral("existing.db-shm"));
        QCOMPARE(left, before_);
        QCOMPARE(digest(existing_), existing);
        ++clean_;
    }

private:
    QTemporaryDir dir_;
    QString database_;
    QString layout_;
    QString full_;
    QString existing_;
    QStringList before_;
    bool mounted_ = false;
    int tried_ = 0;
    int clean_ = 0; // failed with one line, left nothing
};

QTEST_GUILESS_MAIN(FullDiskTest)
#include "full_disk_test.moc"
