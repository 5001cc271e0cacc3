// The dataset navigator over a real dataset: the chosen buttons show, each button's
// action reaches the dataset, the buttons' enabled states follow the dataset's state and
// position (also when someone else moves it), and a refused action is shown, not lost.
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/widgets/TVNavegador.h"
#include "TestDatabase.h"

#include <QTest>
#include <QToolButton>

using namespace vgn;
using suite::NavigateBtn;

// Every test clicks the navigator's real buttons and then checks the dataset, the table behind it,
// or the messages collected by the scripted dialog service.
class TVNavegadorTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }
    void init();
    void onlyTheChosenButtonsShow();
    void movesReachTheDataSet();
    void editPostCancelInsert();
    void deleteAsksFirst();
    void refusedPostIsShownAndKeepsTheRecord();
    void buttonsFollowTheState();
};

namespace {

struct Fixture
{
    // With the default of four rows the notes are numbered 1 to 4 and read "nota 1" to "nota 4";
    // the tests count on these numbers to tell where the cursor stands.
    explicit Fixture(const QString& backend, int rows = 4) : db(backend)
    {
        db.createSchema();
        for (int i = 1; i <= rows; ++i)
            db.exec(QStringLiteral("INSERT INTO GN_NOTAS (ACT_USUA, ACT_HORA, ACT_ESTA, COD_EMPR, NOM_FORM, LLA_REGI, "
                                   "SEC_NOTA, TXT_NOTA) VALUES ('T', '2026-01-01 00:00:00', 'A', 1, 'F', 'K', :S, :T)"),
                    {i, QStringLiteral("nota %1").arg(i)});
        cnx.attach(db.server());
        ds.setProviderName(QStringLiteral("DtsPGnNotas"));
        ds.setRemoteServer(&cnx);
        // The three parameters repeat the company, form and key of the inserted rows, so the
        // dataset holds exactly those rows. They have to be set before open(), which runs the
        // query with them.
        ds.params().add(QStringLiteral("PSM_COD_EMPR"), data::ParamType::SmallInt).setAsSmallInt(1);
        ds.params().add(QStringLiteral("P_NOM_FORM"), data::ParamType::String).setAsString(QStringLiteral("F"));
        ds.params().add(QStringLiteral("P_LLA_REGI"), data::ParamType::String).setAsString(QStringLiteral("K"));
        ds.open();
        source.setDataSet(&ds);
        nav.setDataSource(&source);
        nav.setConfirmDelete(true);
    }
    // The buttons are found by object name, the navigator's own name followed by the button's:
    // "First" looks for "DBNavFirst". An unknown name gives null.
    QToolButton* button(const char* name) { return nav.findChild<QToolButton*>(QStringLiteral("DBNav") + QLatin1String(name)); }
    void click(const char* name)
    {
        QToolButton* b = button(name);
        // A disabled button would swallow the click without a sign, so it is checked first. On
        // failure QVERIFY2 leaves only this helper: the test is marked as failed, but its next
        // lines still run.
        QVERIFY2(b && b->isEnabled(), name);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    // Enabled buttons, in the navigator's order.
    QStringList enabled()
    {
        QStringList out;
        // The order of this list is the order of the result, so the expected lists in the tests
        // must follow it too.
        for (const char* n : {"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel", "Refresh"})
            if (button(n)->isEnabled())
                out << QLatin1String(n);
        return out;
    }
    // The sequence number of the current record, used as the cursor's position.
    int seq() { return ds.fieldByName(QStringLiteral("SEC_NOTA")).asInteger(); }

    testing::TestDatabase db;
    data::SDCOMConnection cnx;
    data::SClientDataSet ds;
    data::SDataSource source;
    suite::TVNavegador nav{nullptr, QStringLiteral("DBNav")};
};

// The cast holds only because init() has put a ScriptedDialogService into the application object
// before the test starts.
suite::ScriptedDialogService& scripted()
{
    return static_cast<suite::ScriptedDialogService&>(suite::ApplicationObject::instance().dialogs());
}

} // namespace

// Qt Test calls this before each test function and each data row, so messages and queued answers
// left by one run never reach the next.
void TVNavegadorTest::init()
{
    suite::ApplicationObject::instance().setDialogs(std::make_unique<suite::ScriptedDialogService>());
}

void TVNavegadorTest::onlyTheChosenButtonsShow()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.nav.setVisibleButtons({NavigateBtn::First, NavigateBtn::Prior, NavigateBtn::Next, NavigateBtn::Last});
    f.nav.show();
    // isVisible() is true only when the parent window is shown as well, so without this step even
    // the chosen buttons would count as hidden.
    QVERIFY(QTest::qWaitForWindowExposed(&f.nav));
    QStringList shown;
    for (const char* n : {"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Post", "Cancel", "Refresh"})
        if (f.button(n)->isVisible())
            shown << QLatin1String(n);
    QCOMPARE(shown, (QStringList{"First", "Prior", "Next", "Last"}));
    QCOMPARE(f.nav.visibleButtons().size(), 4);
}

void TVNavegadorTest::movesReachTheDataSet()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    QCOMPARE(f.seq(), 1);
    f.click("Last");
    QCOMPARE(f.seq(), 4);
    f.click("Prior");
    QCOMPARE(f.seq(), 3);
    f.click("First");
    QCOMPARE(f.seq(), 1);
    f.click("Next");
    QCOMPARE(f.seq(), 2);
    // None of the four moves may have raised a message.
    QVERIFY(scripted().texts().isEmpty());
}

void TVNavegadorTest::editPostCancelInsert()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.click("Next");
    f.click("Edit");
    QCOMPARE(f.ds.state(), data::DataSetState::Edit);
    f.ds.fieldByName(QStringLiteral("TXT_NOTA")).setAsString(QStringLiteral("cambiada"));
    f.click("Cancel");
    QCOMPARE(f.ds.state(), data::DataSetState::Browse);
    // Next had moved to the second record, so cancelling must bring back its loaded text, "nota
    // 2", in place of "cambiada".
    QCOMPARE(f.ds.fieldByName(QStringLiteral("TXT_NOTA")).asString(), QStringLiteral("nota 2"));

    f.click("Edit");
    f.ds.fieldByName(QStringLiteral("TXT_NOTA")).setAsString(QStringLiteral("grabada"));
    f.click("Post");
    QCOMPARE(f.ds.state(), data::DataSetState::Browse);
    // Read from the table through the test's own connection: the new text must have reached the
    // database, not just the dataset's buffer.
    QCOMPARE(f.db.scalar(QStringLiteral("SELECT TXT_NOTA FROM GN_NOTAS WHERE SEC_NOTA = 2")).toString(),
             QStringLiteral("grabada"));

    f.click("Insert");
    QCOMPARE(f.ds.state(), data::DataSetState::Insert);
    // Values and names are paired by position, so the two lists must keep the same order. Sequence
    // 9 is free, as the fixture used 1 to 4.
    const QVariantList values{QStringLiteral("T"), QDateTime(QDate(2026, 2, 1), QTime(8, 0)), QStringLiteral("A"), 1,
                              QStringLiteral("F"), QStringLiteral("K"), 9, QStringLiteral("nueva")};
    const QStringList names{"ACT_USUA", "ACT_HORA", "ACT_ESTA", "COD_EMPR", "NOM_FORM", "LLA_REGI", "SEC_NOTA", "TXT_NOTA"};
    for (int i = 0; i < names.size(); ++i)
        f.ds.fieldByName(names.at(i)).setValue(values.at(i));
    f.click("Post");
    QCOMPARE(f.ds.recordCount(), 5);
    // After the post the cursor stays on the new record, whose sequence is 9.
    QCOMPARE(f.seq(), 9);
    QCOMPARE(f.db.count(QStringLiteral("GN_NOTAS")), 5);
    QVERIFY(scripted().texts().isEmpty());
}

void TVNavegadorTest::deleteAsksFirst()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.click("Last");
    // The answer is queued before the click, because the question is asked and answered while the
    // click is being handled.
    scripted().pushAnswer(suite::Answer::No);
    f.click("Delete");
    QCOMPARE(scripted().shown().size(), 1);
    QCOMPARE(scripted().shown().first().text, QStringLiteral("¿Borrar el registro?"));
    // After No, all four rows are still in the table.
    QCOMPARE(f.db.count(QStringLiteral("GN_NOTAS")), 4);

    scripted().pushAnswer(suite::Answer::Yes);
    f.click("Delete");
    QCOMPARE(f.ds.recordCount(), 3);
    QCOMPARE(f.db.count(QStringLiteral("GN_NOTAS")), 3);
    // Last had moved to sequence 4, so that is the row which must be gone, not just any one of the
    // four.
    QCOMPARE(f.db.count(QStringLiteral("GN_NOTAS"), QStringLiteral("SEC_NOTA = 4")), 0);

    f.nav.setConfirmDelete(false);
    f.click("Delete");
    // The count of dialogs stays at the two from before, so this third delete ran without asking,
    // and the table goes from 3 rows to 2.
    QCOMPARE(scripted().shown().size(), 2);
    QCOMPARE(f.db.count(QStringLiteral("GN_NOTAS")), 2);
}

void TVNavegadorTest::refusedPostIsShownAndKeepsTheRecord()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.click("Insert");
    // Only the text is filled in; the company, form, key and sequence stay empty, and the post is
    // refused for it.
    f.ds.fieldByName(QStringLiteral("TXT_NOTA")).setAsString(QStringLiteral("sin clave"));
    f.click("Post");
    QCOMPARE(scripted().shown().size(), 1);
    // The one dialog shown must be a message, not a question that waits for a choice.
    QCOMPARE(scripted().shown().first().icon == suite::MessageIcon::Question, false);
    // The dataset stays in Insert with the typed text, so the user can complete the record and
    // post again, or cancel it.
    QCOMPARE(f.ds.state(), data::DataSetState::Insert);
    QCOMPARE(f.ds.fieldByName(QStringLiteral("TXT_NOTA")).asString(), QStringLiteral("sin clave"));
    QCOMPARE(f.enabled(), (QStringList{"Post", "Cancel"}));
    QCOMPARE(f.db.count(QStringLiteral("GN_NOTAS")), 4);
}

void TVNavegadorTest::buttonsFollowTheState()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    // Just opened, the cursor is on the first of four records: First and Prior have nowhere to go,
    // and Post and Cancel have nothing to finish.
    QCOMPARE(f.enabled(), (QStringList{"Next", "Last", "Insert", "Delete", "Edit", "Refresh"}));
    // Moved by someone else: the navigator follows.
    f.ds.last();
    QCOMPARE(f.enabled(), (QStringList{"First", "Prior", "Insert", "Delete", "Edit", "Refresh"}));
    f.ds.prior();
    // One step back from the last is record 3 of 4, with rows on both sides, so all four moves are
    // enabled.
    QCOMPARE(f.enabled(), (QStringList{"First", "Prior", "Next", "Last", "Insert", "Delete", "Edit", "Refresh"}));
    f.ds.edit();
    QCOMPARE(f.enabled(), (QStringList{"Post", "Cancel"}));
    f.ds.cancel();
    f.ds.insert();
    QCOMPARE(f.enabled(), (QStringList{"Post", "Cancel"}));
    f.ds.cancel();
    QVERIFY(f.enabled().contains(QStringLiteral("Edit")));
    f.ds.close();
    // A closed dataset leaves no button enabled, not even Refresh.
    QVERIFY(f.enabled().isEmpty());

    // No rows: only insert and refresh.
    f.ds.paramByName(QStringLiteral("P_LLA_REGI")).setAsString(QStringLiteral("ninguna"));
    // The parameter was changed while the dataset was closed; this open() runs the query with the
    // new key, which no row has.
    f.ds.open();
    QCOMPARE(f.enabled(), (QStringList{"Insert", "Refresh"}));
}

QTEST_MAIN(TVNavegadorTest)
#include "tvnavegador_test.moc"
