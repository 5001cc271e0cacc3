// The template screen's writes with the SQLite database on a file system filled to the last
// block (a small tmpfs; mounting needs root, elsewhere the test is skipped): a template post,
// a delete and a stage edit fail with a message that says the disk is full, the row keeps the
// person's values (a deleted row stays listed), the database file is whole and holds what it
// held, and once space is freed the same action goes through, once.
#include "Figures.h"
#include "module_stack.h"
#include "screen_write_fixture.h"
#include "TestDatabase.h"

#include "data/Field.h"
#include "server/Database.h"
#include "suite/core/UserAction.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <functional>

using namespace vgn;
using data::SClientDataSet;
using testing::ModuleStack;

namespace {

// One user action on a full disk: `prepare` brings the screen to where the person acts,
// `act` is what the person does (tried again, unchanged, once there is space), `kept` proves
// that the screen still holds what the person did, `done` counts the rows the action makes.
struct Action
{
    std::function<void(ModuleStack&)> prepare;
    std::function<void(ModuleStack&)> act;
    std::function<void(ModuleStack&)> kept;
    QString done; // a condition on GN_PPLAD or GN_DFADC that exactly one row meets afterwards
};

Action templateInsert()
{
    return {[](ModuleStack& s) {
                SClientDataSet& t = s.at(1, 2);
                t.insert();
                t.fieldByName("COD_PPLA").setAsInteger(901);
                t.fieldByName("NOM_PPLA").setAsString("NUEVA EN DISCO LLENO");
            },
            [](ModuleStack& s) { s.dtm.QryGnPplad->post(); },
            [](ModuleStack& s) {
                QCOMPARE(s.dtm.QryGnPplad->state(), data::DataSetState::Insert);
                QCOMPARE(s.dtm.QryGnPplad->fieldByName("NOM_PPLA").asString(), QString("NUEVA EN DISCO LLENO"));
            },
            "GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 901 AND NOM_PPLA = 'NUEVA EN DISCO LLENO'"};
}

Action templateEdit()
{
    return {[](ModuleStack& s) {
                SClientDataSet& t = s.at(1, 2);
                t.edit();
                t.fieldByName("NOM_PPLA").setAsString("CAMBIADA EN DISCO LLENO");
                t.fieldByName("MAN_FLAD").setAsString("N"); // deletes its stages with the post
            },
            [](ModuleStack& s) { s.dtm.QryGnPplad->post(); },
            [](ModuleStack& s) {
                QCOMPARE(s.dtm.QryGnPplad->state(), data::DataSetState::Edit);
                QCOMPARE(s.dtm.QryGnPplad->fieldByName("NOM_PPLA").asString(), QString("CAMBIADA EN DISCO LLENO"));
                QCOMPARE(s.dtm.QryGnPplad->fieldByName("MAN_FLAD").asString(), QString("N"));
            },
            "GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 2 AND NOM_PPLA = 'CAMBIADA EN DISCO LLENO'"};
}

Action templateDelete()
{
    return {[](ModuleStack& s) { s.at(1, 4); },
            [](ModuleStack& s) { s.dtm.QryGnPplad->deleteRecord(); },
            [](ModuleStack& s) {
                SClientDataSet& t = *s.dtm.QryGnPplad;
                QCOMPARE(t.fieldByName("COD_PPLA").asInteger(), 4); // still listed, still current
            },
            // Deleted: no row of template 4 is left, and the one count that stays is its company's.
            "GN_EMPRE WHERE COD_EMPR = 1 AND NOT EXISTS "
            "(SELECT 1 FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = 4)"};
}

Action stageEdit()
{
    return {[](ModuleStack& s) {
                s.at(1, 2);
                SClientDataSet& stages = *s.dtm.SClntGnDfadc;
                stages.first();
                stages.edit();
                stages.fieldByName("NOM_ETFA").setAsString("REVISION EN DISCO LLENO");
            },
            [](ModuleStack& s) { s.dtm.SClntGnDfadc->post(); },
            [](ModuleStack& s) {
                QCOMPARE(s.dtm.SClntGnDfadc->state(), data::DataSetState::Edit);
                QCOMPARE(s.dtm.SClntGnDfadc->fieldByName("NOM_ETFA").asString(), QString("REVISION EN DISCO LLENO"));
            },
            "GN_DFADC WHERE COD_EMPR = 1 AND COD_PPLA = 2 AND NOM_ETFA = 'REVISION EN DISCO LLENO'"};
}

// A picture larger than SQLite's page cache: its pages reach the file system while the
// statement runs, before the commit.
Action largeGraphImageStore()
{
    return {[](ModuleStack& s) {
                s.at(1, 3);
                SClientDataSet& graph = *s.dtm.SClntDtStGnGrpla;
                graph.insert();
                QByteArray image("BM");
                image.append(QByteArray(3 * 1024 * 1024, 'g'));
                graph.fieldByName("GRA_DGST").setAsBytes(image);
            },
            [](ModuleStack& s) { s.dtm.SClntDtStGnGrpla->post(); },
            [](ModuleStack& s) {
                QCOMPARE(s.dtm.SClntDtStGnGrpla->state(), data::DataSetState::Insert);
                QCOMPARE(s.dtm.SClntDtStGnGrpla->fieldByName("GRA_DGST").asBytes().size(), 2 + 3 * 1024 * 1024);
            },
            "GN_GRPLA WHERE COD_EMPR = 1 AND COD_PPLA = 3"};
}

QString integrity(const server::ConnectionParams& params)
{
    server::Database db;
    db.open(params);
    QSqlQuery& q = db.execute(QStringLiteral("PRAGMA integrity_check"), {});
    const QString result = q.next() ? q.value(0).toString() : QStringLiteral("<no answer>");
    q.finish();
    return result;
}

} // namespace

Q_DECLARE_METATYPE(Action)

class FullDiskPostTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        mountPoint_ = dir_.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(mountPoint_));
        if (QProcess::execute(QStringLiteral("mount"), {"-t", "tmpfs", "-o", "size=16m", "vgn-full-post", mountPoint_}) != 0)
            QSKIP("this system does not let the test mount a small file system (it needs root)");
        mounted_ = true;
        dialogs_ = &testing::installScriptedDialogs();
    }

    void cleanupTestCase()
    {
        if (!mounted_)
            return;
        QProcess::execute(QStringLiteral("umount"), {mountPoint_});
        testing::reportFigure(QStringLiteral("actions on a full disk: %1, reported as done or not kept whole: %2")
                                  .arg(tried_)
                                  .arg(tried_ - whole_));
    }

    void cleanup()
    {
        if (!mounted_)
            return;
        for (const QString& name : QDir(mountPoint_).entryList(QDir::Files | QDir::Hidden | QDir::System))
            QFile::remove(mountPoint_ + QLatin1Char('/') + name);
    }

    void actionOnAFullDiskFailsAndKeepsEverything_data()
    {
        QTest::addColumn<Action>("action");
        QTest::newRow("template insert") << templateInsert();
        QTest::newRow("template edit deleting stages") << templateEdit();
        QTest::newRow("template delete") << templateDelete();
        QTest::newRow("stage edit") << stageEdit();
        QTest::newRow("large graph image store") << largeGraphImageStore();
    }

    void actionOnAFullDiskFailsAndKeepsEverything()
    {
        QFETCH(Action, action);
        testing::TestDatabase db(QStringLiteral("sqlite"), mountPoint_);
        db.seedDemo();
        // The write-ahead log emptied (by the server's connection, whose cached statements
        // would keep another connection's checkpoint waiting), so the action needs new blocks.
        db.server()->database().executePlain(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        QCOMPARE(QFileInfo(db.params().database + QStringLiteral("-wal")).size(), 0);
        ModuleStack screen(db, true);
        action.prepare(screen);
        if (QTest::currentTestFailed())
            return;
        const QStringList before = testing::tableRows(db.params(), true);
        const QString done = QStringLiteral("SELECT COUNT(*) FROM ") + action.done;
        QCOMPARE(db.scalar(done).toInt(), 0);

        fill();
        ++tried_;
        dialogs_->clear();
        const bool ended = suite::runUserAction([&] { action.act(screen); });
        const QString shown = dialogs_->texts().join(QLatin1Char('\n'));
        QVERIFY2(!ended, "the action reported success on a full disk");
        QVERIFY2(shown.contains(QLatin1String("disk is full"), Qt::CaseInsensitive)
                     || shown.contains(QLatin1String("lleno"), Qt::CaseInsensitive),
                 qPrintable(QStringLiteral("the message does not say the disk is full: ") + shown));
        action.kept(screen);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(integrity(db.params()), QStringLiteral("ok"));
        QCOMPARE(testing::tableRows(db.params(), true), before);
        QVERIFY(!QFile::exists(db.params().database + QStringLiteral("-journal")));
        ++whole_;

        QVERIFY(QFile::remove(fillerPath()));
        dialogs_->clear();
        QVERIFY2(suite::runUserAction([&] { action.act(screen); }), qPrintable(dialogs_->texts().join(QLatin1Char('\n'))));
        QCOMPARE(db.scalar(done).toInt(), 1);
        QCOMPARE(integrity(db.params()), QStringLiteral("ok"));
    }

private:
    QString fillerPath() const { return mountPoint_ + QStringLiteral("/filler"); }

    // Takes every free block of the small file system.
    void fill()
    {
        QFile filler(fillerPath());
        QVERIFY(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'x');
        while (filler.write(block) == block.size()) {
        }
        const QByteArray byte(1, 'x');
        while (filler.write(byte) == 1) {
        }
    }

    QTemporaryDir dir_;
    QString mountPoint_;
    bool mounted_ = false;
    int tried_ = 0;
    int whole_ = 0; // failed clearly, kept the person's values and the database as it was
    suite::ScriptedDialogService* dialogs_ = nullptr;
};

QTEST_GUILESS_MAIN(FullDiskPostTest)
#include "full_disk_post_test.moc"
