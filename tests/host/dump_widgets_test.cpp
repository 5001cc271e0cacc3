// vgnpplad-host on the demo database (SQLite file or PostgreSQL): the screen opens in the
// host, and --dump-widgets writes its widget tree with the given names, states and values,
// once shown and again after --cycles.
#include "TestDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vgn;

namespace {

// Searches depth first, the node itself before its children, and hands back the first match. With
// A holding B and C the order is A, B, what lies below B, then C.
QJsonObject findNamed(const QJsonObject& node, const QString& name)
{
    if (node.value(QStringLiteral("objectName")).toString() == name)
        return node;
    for (const QJsonValue& child : node.value(QStringLiteral("children")).toArray()) {
        const QJsonObject found = findNamed(child.toObject(), name);
        // A match carries at least its objectName, so for a non-empty name an empty object can
        // only mean that this branch lacks it, and the next child is tried.
        if (!found.isEmpty())
            return found;
    }
    return {};
}

} // namespace

class DumpWidgetsTest : public QObject
{
    Q_OBJECT
private slots:
    // These are global rows: the test runs once for each pair of a backend row and a row of its
    // own data.
    void initTestCase_data() { testing::addBackendRows(); }
    void dumpsTheShownScreen_data();
    void dumpsTheShownScreen();
};

void DumpWidgetsTest::dumpsTheShownScreen_data()
{
    QTest::addColumn<QStringList>("extra");
    QTest::newRow("shown") << QStringList{"--quit-after", "1500"};
    QTest::newRow("after cycles") << QStringList{"--cycles", "2"};
}

void DumpWidgetsTest::dumpsTheShownScreen()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QStringList, extra);
    testing::TestDatabase db(backend);
    db.seedDemo();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("widgets.json"));
    const server::ConnectionParams& p = db.params();
    QStringList args{"--alias", p.database, "--company", "1", "--dump-widgets", file};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // The port is joined to the host only when it is above 0: host db with port 5433 gives
    // db:5433, with port 0 just db. The password travels in the environment, not in the arguments.
    if (p.dialect == server::Dialect::PostgreSQL) {
        args << "--protocol" << "PGSQL" << "--server"
             << (p.port > 0 ? p.host + QLatin1Char(':') + QString::number(p.port) : p.host) << "--user" << p.user;
        env.insert(QStringLiteral("VGNPPLAD_PASSWORD"), p.password);
    } else {
        args << "--user" << "ADMIN";
    }
    QProcess host;
    host.setProcessEnvironment(env);
    host.start(QStringLiteral(VGN_HOST_PROGRAM), args + extra);
    // False on a timeout as well as on a host that never started. The dump is read only after this
    // wait, when the host has finished writing it.
    QVERIFY(host.waitForFinished(60000));
    QVERIFY2(host.exitCode() == 0, host.readAllStandardError().constData());

    QFile json(file);
    QVERIFY(json.open(QIODevice::ReadOnly));
    // Malformed JSON gives a null document and so an empty root; the class comparison below then
    // fails instead of the parse.
    const QJsonObject root = QJsonDocument::fromJson(json.readAll()).object();
    const QJsonObject screen = findNamed(root, QStringLiteral("FrmGnPplad"));
    QCOMPARE(screen.value(QStringLiteral("class")).toString(), QStringLiteral("vgn::module::TFrmGnPplad"));
    QVERIFY(screen.value(QStringLiteral("visible")).toBool());
    const QJsonObject list = findNamed(root, QStringLiteral("DBGFrm"));
    QCOMPARE(list.value(QStringLiteral("rows")).toInt(), 6);
    QVERIFY(list.value(QStringLiteral("visible")).toBool());
    // The first template: code read-only in grey, workflow off, the query-design tab hidden.
    const QJsonObject code = findNamed(root, QStringLiteral("DBEdtCodPpla"));
    QCOMPARE(code.value(QStringLiteral("text")).toString(), QStringLiteral("1"));
    QVERIFY(code.value(QStringLiteral("readOnly")).toBool());
    QCOMPARE(code.value(QStringLiteral("base")).toString(), QStringLiteral("#e9e9e9"));
    const QJsonObject flwt = findNamed(root, QStringLiteral("DBChckBxMAN_FLWT"));
    // Compared before the check mark, because a widget that was not found would also read as
    // unchecked; the matching text proves that it was found.
    QCOMPARE(flwt.value(QStringLiteral("text")).toString(), QStringLiteral("Maneja Flujo de Tareas"));
    QCOMPARE(flwt.value(QStringLiteral("checked")).toBool(), false);
    QCOMPARE(findNamed(root, QStringLiteral("DBChckBxMAN_DGST")).value(QStringLiteral("enabled")).toBool(), false);
    const QJsonArray tabs = findNamed(root, QStringLiteral("PageControl2")).value(QStringLiteral("tabs")).toArray();
    // A hidden tab stays in the array with visible set to false, so the count is 2 although one
    // tab shows.
    QCOMPARE(tabs.size(), 2);
    QCOMPARE(tabs.at(1).toObject().value(QStringLiteral("text")).toString(), QStringLiteral("Diseño de Consulta"));
    QCOMPARE(tabs.at(1).toObject().value(QStringLiteral("visible")).toBool(), false);
    const QJsonObject geometry = screen.value(QStringLiteral("geometry")).toObject();
    QVERIFY(geometry.value(QStringLiteral("width")).toInt() > 0);
    QCOMPARE(findNamed(root, QStringLiteral("CbxTags")).value(QStringLiteral("count")).toInt(), 20);
}

QTEST_GUILESS_MAIN(DumpWidgetsTest)
#include "dump_widgets_test.moc"
