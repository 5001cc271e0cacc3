// The module boundary: the exported entry points over a real database file, the login
// globals the start writes, the launch filter, the version text, the object references,
// the server identities, the resize exports and the unload.
#include "module/library/CGnPplad.h"
#include "module/core/DGnPplad.h"
#include "module/core/ModuleReferences.h"
#include "suite/core/ApplicationObject.h"
#include "suite/widgets/TfrmFormaMaestro.h"
#include "suite/core/Ugnnorma.h"
#include "TestDatabase.h"

#include <QApplication>
#include <QTest>

using namespace vgn;

// Drives the exported entry points from start to unload against one SQLite demo database, built
// once and shared by the tests that start the module. Starting writes process-wide login globals
// and creates the module's form and data objects, so a test that calls start() ends with
// VOpUnLoadDll() before the next one begins. Errors do not leave the entry points as exceptions:
// the return value or the unchanged form shows the failure, and VOpUltimoError() gives its text.
// The two table-driven tests and the identity test need no start at all.
class CGnPpladTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void versionFecha_data();
    void versionFecha();
    void startWritesTheLoginAndCreatesTheObjects();
    void blankFilterIsKeptAndParsesNothing();
    void failedStartReportsTheError();
    void identities();
    void resizeExports();
    void integerTexts_data();
    void integerTexts();

private:
    // Returns VOpLoadDllW's result, the main form's window id or zero on failure. The user and
    // company are fixed, so the expected login globals follow from this helper.
    uintptr_t start(const QString& filtro, const QString& version = QStringLiteral("26.0;15/01/2026"));
    std::unique_ptr<testing::TestDatabase> db_;
};

namespace {
// The pointer is borrowed from the string's own buffer, so it is good only while that string lives
// and is not changed.
const char16_t* w(const QString& s) { return reinterpret_cast<const char16_t*>(s.utf16()); }
} // namespace

void CGnPpladTest::initTestCase()
{
    db_ = std::make_unique<testing::TestDatabase>(QStringLiteral("sqlite"));
    db_->seedDemo();
}

uintptr_t CGnPpladTest::start(const QString& filtro, const QString& version)
{
    // srv is left null on purpose: utf16() still gives a terminated empty text, so the entry point
    // receives no null pointer.
    const QString proto = QStringLiteral("SQLITE"), alias = db_->params().database, srv, usu = QStringLiteral("ADMIN"),
                  clave = QStringLiteral("secreto"), emp = QStringLiteral("1");
    return VOpLoadDllW(12345, w(proto), w(alias), w(srv), w(usu), w(clave), w(emp), w(filtro), w(version));
}

void CGnPpladTest::versionFecha_data()
{
    // Pieces are read by position: the first is the version, the second the date, the rest is
    // ignored. A missing piece gives empty text, not an error.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("fecha");
    QTest::newRow("both") << "26.0;15/01/2026" << "26.0" << "15/01/2026";
    QTest::newRow("leading semicolon") << ";15/01/2026" << "" << "15/01/2026";
    QTest::newRow("third piece dropped") << "a;b;c" << "a" << "b";
    QTest::newRow("no semicolon") << "26.0" << "26.0" << "";
    QTest::newRow("nothing after it") << "26.0;" << "26.0" << "";
    QTest::newRow("empty") << "" << "" << "";
}

void CGnPpladTest::versionFecha()
{
    QFETCH(QString, text);
    QFETCH(QString, version);
    QFETCH(QString, fecha);
    QString v, f;
    module::splitVersionFecha(text, v, f);
    // QString equality treats null and empty alike, so a missing piece may come back as either.
    QCOMPARE(v, version);
    QCOMPARE(f, fecha);
}

void CGnPpladTest::startWritesTheLoginAndCreatesTheObjects()
{
    // The filter carries both kinds of content: the bare 7 ends in gSlParams, and the quoted part,
    // without its quotes, in gStParHpv.
    const uintptr_t handle = start(QStringLiteral("7 \"AND COD_PPLA > 1\""), QStringLiteral(";01/02/2026"));
    QVERIFY2(handle != 0, qPrintable(QString::fromUtf16(VOpUltimoError())));
    QCOMPARE(suite::gStProtocolo, QStringLiteral("SQLITE"));
    QCOMPARE(suite::gStParUsu, QStringLiteral("ADMIN"));
    QCOMPARE(suite::gStParEmp, QStringLiteral("1"));
    QCOMPARE(suite::gStParHpv, QStringLiteral("AND COD_PPLA > 1"));
    QCOMPARE(*suite::gSlParams, QStringList{"7"});
    QCOMPARE(suite::gStVersionCliente, QString());
    QCOMPARE(suite::gStFechaCliente, QStringLiteral("01/02/2026"));
    QCOMPARE(suite::gStServerGUID, QStringLiteral("{5FCB67EE-73DB-46F1-B5BA-C31A4C025840}"));
    QCOMPARE(suite::gStServerName, QStringLiteral("VGnPplad.VGnPpladDmr"));
    QCOMPARE(suite::gStPublicKeyToken, QStringLiteral("3c7a0d91e6b2f458"));
    QCOMPARE(suite::gStCodiUsua, QStringLiteral("ADMIN"));
    QCOMPARE(suite::ApplicationObject::instance().tag(), 1);
    QVERIFY(module::DtmGnPplad && module::DtmGnRelac);
    suite::TfrmFormaMaestro* form = module::mainForm();
    QVERIFY(form);
    // The handle given to the caller is the form's native window id, not a pointer to the form.
    QCOMPARE(static_cast<uintptr_t>(form->winId()), handle);
    QVERIFY(module::DtmGnPplad->QryGnPplad->isActive());
    // The count uses company 1 because start() passes "1" as the company; the two must change
    // together.
    QCOMPARE(module::DtmGnPplad->QryGnPplad->recordCount(),
             db_->count(QStringLiteral("GN_PPLAD"), QStringLiteral("COD_EMPR = :E"), {1}));

    VOpUnLoadDll();
    QVERIFY(!module::DtmGnPplad && !module::DtmGnRelac && !module::mainForm());
    VOpUnLoadDll(); // finds nothing, does nothing
    QVERIFY(QString::fromUtf16(VOpUltimoError()).isEmpty());
    QCOMPARE(suite::gStParUsu, QStringLiteral("ADMIN")); // the login globals stay
}

void CGnPpladTest::blankFilterIsKeptAndParsesNothing()
{
    QVERIFY(start(QStringLiteral("x y")) != 0);
    // The address is kept, not the content, because only the address tells whether the second
    // start replaced the list.
    const QStringList* list = suite::gSlParams.get();
    VOpUnLoadDll();
    QVERIFY(start(QStringLiteral(" \t ")) != 0);
    QCOMPARE(suite::gStParHpv, QStringLiteral(" \t ")); // kept as passed
    QCOMPARE(suite::gSlParams.get(), list);              // no new list
    VOpUnLoadDll();
}

void CGnPpladTest::failedStartReportsTheError()
{
    const QString proto = QStringLiteral("ORACLE"), alias = QStringLiteral("x"), empty;
    // The failure comes back as a zero handle and not as an exception. The cast is there because
    // QCOMPARE wants the same type on both sides.
    QCOMPARE(VOpLoadDllW(0, w(proto), w(alias), w(empty), w(empty), w(empty), w(empty), w(empty), w(empty)),
             uintptr_t(0));
    QVERIFY(!QString::fromUtf16(VOpUltimoError()).isEmpty());
    VOpUnLoadDll();
}

void CGnPpladTest::identities()
{
    const char16_t* out = nullptr;
    const char16_t* first = getServerPublicTW(&out);
    // The text is handed out twice, as result and through the argument, and a second call gives
    // the same address. The BSTR variants below allocate for each call instead.
    QCOMPARE(out, first);
    QCOMPARE(getServerPublicTW(&out), first);
    QCOMPARE(QString::fromUtf16(first), QStringLiteral("3c7a0d91e6b2f458"));
    // This GUID and the name below differ from what the start writes to gStServerGUID and
    // gStServerName; the public key token is the same in both places.
    QCOMPARE(QString::fromUtf16(getServerGuidNetW(&out)), QStringLiteral("{21C02F42-295B-4191-B1AC-3A41F84ADF63}"));
    QCOMPARE(QString::fromUtf16(getServerNameNetW(&out)), QStringLiteral("VGnPpladBD.VGnPplad"));

    BSTR s = VgnBStrAlloc(u"previo");
    getServerPublicT(&s); // frees the previous string and gives a new one
    // A null BSTR is the other accepted starting state, with no previous string to free.
    BSTR again = nullptr;
    getServerPublicT(&again);
    QVERIFY(s != again);
    QCOMPARE(module::fromBStr(s), QStringLiteral("3c7a0d91e6b2f458"));
    // The length counts characters, not bytes: the token has 16 of them.
    QCOMPARE(VgnBStrLen(s), 16u);
    getServerNameNet(&again);
    QCOMPARE(module::fromBStr(again), QStringLiteral("VGnPpladBD.VGnPplad"));
    // Both strings belong to the caller, one allocation each, so each is freed once.
    VgnBStrFree(s);
    VgnBStrFree(again);
}

void CGnPpladTest::resizeExports()
{
    QVERIFY(start(QString()) != 0);
    suite::TfrmFormaMaestro* form = module::mainForm();
    CambiarTamano(800, 600);
    QCOMPARE(form->size(), QSize(800, 600));
    // Moves away from 800 by 600 first, so the next check cannot pass on the size left by the
    // earlier call.
    CambiarTamano(700, 500);
    CambiarTamanoW(u"800", u"600");
    QCOMPARE(form->size(), QSize(800, 600));
    CambiarTamanoW(u"900", u"abc"); // refused before anything is resized
    QCOMPARE(form->size(), QSize(800, 600));
    QVERIFY(QString::fromUtf16(VOpUltimoError()).contains(QLatin1String("abc")));
    CambiarAltura(450);
    QCOMPARE(form->height(), 450);
    VOpUnLoadDll();
    CambiarTamano(10, 10); // no form: nothing to act on
}

void CGnPpladTest::integerTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("plain") << "800" << true << 800;
    QTest::newRow("sign") << "-5" << true << -5;
    // Blanks are tolerated on one side only: " 12" is 12, while "12 " is refused.
    QTest::newRow("leading blank") << " 12" << true << 12;
    QTest::newRow("trailing blank") << "12 " << false << 0;
    QTest::newRow("empty") << "" << false << 0;
    QTest::newRow("letters") << "8a" << false << 0;
    // Above 2147483647, the largest 32-bit int, so it must be refused and not wrapped.
    QTest::newRow("too big") << "99999999999" << false << 0;
}

void CGnPpladTest::integerTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, value);
    // A row passes by one of two ways: the text parses, matches value and ok is true, or
    // std::invalid_argument arrives and ok is false. An overflow reported as std::out_of_range
    // would not be caught here.
    try {
        QCOMPARE(module::parseInteger(text), value);
        QVERIFY(ok);
    } catch (const std::invalid_argument&) {
        QVERIFY(!ok);
    }
}

QTEST_MAIN(CGnPpladTest)
#include "cgnpplad_test.moc"
