// The navigator's keys on the master form over a real database: each key acts on the
// record from a text field, a memo, a check box and the list grid, and the focused control
// never takes the key for itself; an open popup and a dialog of the screen keep their Esc.
#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "data/SDataSource.h"
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/core/Ugnnorma.h"
#include "suite/widgets/TDBCheckBox.h"
#include "suite/widgets/TDBEdit.h"
#include "suite/widgets/TDBMemo.h"
#include "suite/widgets/TVelmorDBgrid.h"
#include "suite/widgets/TVmCmbCodigo.h"
#include "suite/widgets/TfrmFormaMaestro.h"
#include "TestDatabase.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

using namespace vgn;
using data::DataSetState;

// Sends key clicks to a shown form and judges them by what they leave behind: the dataset's state
// and row number, and the name read straight from the database. Form builds the screen, binds
// three controls and the grid to one dataset, and gives the focus to the control under test. The
// window must be active before keys are sent, so the tests wait for that first. Questions go to a
// scripted dialog service, renewed before each test, which answers without a person and keeps the
// texts it was asked.
class NavigatorKeysTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }
    void init();
    void keyActsOnTheRecordFromEveryControl_data();
    void keyActsOnTheRecordFromEveryControl();
    void openComboPopupKeepsItsEsc();
    void dialogOfTheScreenKeepsItsKeys();
    void disabledControlHandsTheFocusOn();
    void keyFromAGridCellEndsItsEdit_data();
    void keyFromAGridCellEndsItsEdit();
};

namespace {

struct Form
{
    // The user, the company, the connection and the bindings are set before FormCreate and show;
    // once both have run, the tests find the dataset open on its first record. Company "1" must
    // match the one in storedName's query.
    explicit Form(const QString& backend) : db(backend)
    {
        db.seedDemo();
        suite::gStParUsu = QStringLiteral("PRUEBA");
        suite::gStParEmp = QStringLiteral("1");
        form.DCOMCnction->attach(db.server());
        ds.setProviderName(QStringLiteral("DtsPGnPplad"));
        form.dtsFrm->setDataSet(&ds);
        form.DBGFrm->addColumn(QStringLiteral("COD_PPLA"));
        form.DBGFrm->addColumn(QStringLiteral("NOM_PPLA"));
        // Adding the controls to the layout makes them children of the form's widgets, which is
        // how control() can find them by object name.
        for (QWidget* control : std::initializer_list<QWidget*>{&edit, &memo, &check})
            form.recordLayout()->addWidget(control);
        edit.setDataSource(form.dtsFrm);
        edit.setDataField(QStringLiteral("NOM_PPLA"));
        memo.setDataSource(form.dtsFrm);
        memo.setDataField(QStringLiteral("TXT_NOTI"));
        check.setDataSource(form.dtsFrm);
        check.setDataField(QStringLiteral("USA_DQBE"));
        form.FormCreate();
        form.resize(900, 700);
        form.show();
    }
    QWidget* control(const QString& name)
    {
        if (name == QLatin1String("grid"))
            return form.DBGFrm;
        return form.findChild<QWidget*>(name);
    }
    // Brings the control's page forward and gives it the focus, as a click would.
    void focus(QWidget* w)
    {
        // A control on a page that is not current is hidden and could not hold the focus, so the
        // page comes first.
        form.PgCtrlFrm->setCurrentWidget(w == form.DBGFrm ? form.TbShtLista : form.TbShtRegistro);
        w->setFocus(Qt::OtherFocusReason);
    }
    // Asks the database for the current record's name without going through the dataset, which
    // tells a saved change from one still in the record buffer. The dataset must stand on a stored
    // record.
    QString storedName()
    {
        return db.scalar(QStringLiteral("SELECT NOM_PPLA FROM GN_PPLAD WHERE COD_EMPR = 1 AND COD_PPLA = :P"),
                         {ds.fieldByName(QStringLiteral("COD_PPLA")).asInteger()})
            .toString();
    }

    // Order matters at destruction. The three controls, declared last, go first and detach
    // themselves from their parent; otherwise the form would try to delete members it did not
    // allocate. The form then goes before its dataset and the database.
    testing::TestDatabase db;
    data::SClientDataSet ds;
    suite::TfrmFormaMaestro form;
    suite::TDBEdit edit{nullptr, QStringLiteral("DBENOM_PPLA")};
    suite::TDBMemo memo{nullptr, QStringLiteral("DBMTXT_NOTI")};
    suite::TDBCheckBox check{QStringLiteral("Usar Diseño QBE"), nullptr, QStringLiteral("DBChkBUsaDqbe")};
};

// The cast holds only because init() installs this type before each test; the reference ends when
// the next one replaces it.
suite::ScriptedDialogService& scripted()
{
    return static_cast<suite::ScriptedDialogService&>(suite::ApplicationObject::instance().dialogs());
}

// Where the record stands before the key: a row number, and an edit of the name or not.
enum class Start { Row1, Row2, LastRow, EditedName };

} // namespace

// Qt Test calls this before each data row as well, so unused answers and recorded texts do not
// pass from one row to the next.
void NavigatorKeysTest::init()
{
    suite::ApplicationObject::instance().setDialogs(std::make_unique<suite::ScriptedDialogService>());
}

// Crosses nine keys with four controls, 36 rows for each backend, as a key that works in one
// control may be taken by another.
void NavigatorKeysTest::keyActsOnTheRecordFromEveryControl_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("row");   // expected row afterwards; -1 the last
    QTest::addColumn<int>("state"); // expected state afterwards
    QTest::addColumn<QString>("stored"); // what the database holds for the row: "old" or "new"

    const int ctrl = Qt::ControlModifier;
    const int none = Qt::NoModifier;
    const int browse = int(DataSetState::Browse);
    struct Case
    {
        const char* name;
        int key, modifiers;
        Start start;
        // Row 0 leaves the position unchecked, which the insert case uses.
        int row, state;
        // Empty for the insert: a record not yet saved has nothing in the database to compare.
        const char* stored;
    };
    const Case cases[] = {
        {"Ctrl+Home", Qt::Key_Home, ctrl, Start::LastRow, 1, browse, "old"},
        {"Ctrl+PgUp", Qt::Key_PageUp, ctrl, Start::Row2, 1, browse, "old"},
        {"Ctrl+PgDn", Qt::Key_PageDown, ctrl, Start::Row1, 2, browse, "old"},
        {"Ctrl+End", Qt::Key_End, ctrl, Start::Row1, -1, browse, "old"},
        {"Ctrl+Ins", Qt::Key_Insert, ctrl, Start::Row1, 0, int(DataSetState::Insert), ""},
        {"Ctrl+Del", Qt::Key_Delete, ctrl, Start::Row1, 1, browse, "old"},
        {"F2", Qt::Key_F2, none, Start::Row1, 1, int(DataSetState::Edit), "old"},
        {"Ctrl+S", Qt::Key_S, ctrl, Start::EditedName, 1, browse, "new"},
        {"Esc", Qt::Key_Escape, none, Start::EditedName, 1, browse, "old"},
    };
    for (const char* control : {"DBENOM_PPLA", "DBMTXT_NOTI", "DBChkBUsaDqbe", "grid"})
        for (const Case& c : cases)
            QTest::addRow("%s in %s", c.name, control)
                << QString::fromLatin1(control) << c.key << c.modifiers << int(c.start) << c.row << c.state
                << QString::fromLatin1(c.stored);
}

// Puts the record in its starting place, focuses the control, sends one key and checks state,
// count, position and stored name.
void NavigatorKeysTest::keyActsOnTheRecordFromEveryControl()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(QString, control);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, start);
    QFETCH(int, row);
    QFETCH(int, state);
    QFETCH(QString, stored);
    Form f(backend);
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    // With fewer than three records the second would also be the last, and Ctrl+PgDn could not be
    // told from Ctrl+End.
    QVERIFY(f.ds.recordCount() >= 3);
    const QString oldName = f.ds.fieldByName(QStringLiteral("NOM_PPLA")).asString();
    switch (Start(start)) {
    case Start::Row1: break;
    case Start::Row2: f.ds.next(); break;
    case Start::LastRow: f.ds.last(); break;
    case Start::EditedName:
        // The change is made through the dataset and not typed, so the same pending edit exists
        // whichever control has the focus.
        f.ds.edit();
        f.ds.fieldByName(QStringLiteral("NOM_PPLA")).setValue(QStringLiteral("NOMBRE CAMBIADO"));
        break;
    }
    const int rows = f.ds.recordCount();
    QWidget* w = f.control(control);
    QVERIFY(w);
    f.focus(w);
    QVERIFY(w->hasFocus());
    const QString shownBefore = f.edit.text();
    // Queued for all keys though only the delete asks. With No the record stays, hence the same
    // count and row 1 in that case.
    scripted().pushAnswer(suite::Answer::No); // the delete's question

    QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(int(f.ds.state()), state);
    // Holds for the insert too: the new record is not counted while it is unsaved.
    QCOMPARE(f.ds.recordCount(), rows);
    if (row > 0)
        QCOMPARE(f.ds.recNo(), row);
    else if (row < 0)
        QCOMPARE(f.ds.recNo(), rows);
    // After a No nothing has changed, so the question is the only proof that the key reached the
    // delete.
    if (key == Qt::Key_Delete)
        QVERIFY(scripted().texts().contains(QStringLiteral("¿Borrar el registro?")));
    // A save must show in the database itself. For the other keys the stored name is compared with
    // the dataset's, which alone would not show which name it is; for Esc the last check settles
    // that.
    if (stored == QLatin1String("new"))
        QCOMPARE(f.storedName(), QStringLiteral("NOMBRE CAMBIADO"));
    else if (stored == QLatin1String("old"))
        QCOMPARE(f.storedName().trimmed(), f.ds.fieldByName(QStringLiteral("NOM_PPLA")).asString().trimmed());
    // Of the nine keys only Ctrl+Del meets this condition. In a text field it normally deletes up
    // to the end of the word, which would change the text shown.
    if (Start(start) == Start::Row1 && row == 1 && state == int(DataSetState::Browse))
        QCOMPARE(f.edit.text(), shownBefore); // the field kept its text: the key was not a deletion
    if (Start(start) == Start::EditedName && key == Qt::Key_Escape)
        QCOMPARE(f.ds.fieldByName(QStringLiteral("NOM_PPLA")).asString(), oldName);
}

// The first Esc may only close the list; the second, with the list closed, cancels the record.
void NavigatorKeysTest::openComboPopupKeepsItsEsc()
{
    QFETCH_GLOBAL(QString, backend);
    Form f(backend);
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    // The pending edit makes a stray Esc visible, as it would turn Edit into Browse.
    f.ds.edit();
    f.form.cmbEmpresa->setFocus();
    f.form.cmbEmpresa->showPopup();
    QAbstractItemView* list = f.form.cmbEmpresa->view();
    QTRY_VERIFY(list->isVisible());
    QTest::keyClick(list, Qt::Key_Escape);
    QTRY_VERIFY(!list->isVisible());
    QCOMPARE(f.ds.state(), DataSetState::Edit);
    // Closed, the box passes Esc on to the record.
    QTest::keyClick(f.form.cmbEmpresa, Qt::Key_Escape);
    QCOMPARE(f.ds.state(), DataSetState::Browse);
}

// The dialog belongs to the form, yet keys typed in it must not act on the record behind it.
void NavigatorKeysTest::dialogOfTheScreenKeepsItsKeys()
{
    QFETCH_GLOBAL(QString, backend);
    Form f(backend);
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.ds.edit();
    QDialog dialog(&f.form);
    auto* text = new QLineEdit(&dialog);
    (new QVBoxLayout(&dialog))->addWidget(text);
    // Unlike exec(), open() returns at once, so the test can go on to send keys.
    dialog.open();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    text->setFocus();
    QCOMPARE(QApplication::focusWidget(), text);
    // On the form this key would start a new record; the state must stay Edit.
    QTest::keyClick(text, Qt::Key_Insert, Qt::ControlModifier);
    QCOMPARE(f.ds.state(), DataSetState::Edit);
    // Esc closes the dialog by Qt's usual rule, and the record's edit survives it.
    QTest::keyClick(text, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(f.ds.state(), DataSetState::Edit);
}

// If the focus were lost along with the disabled control, the navigator's keys would stop working
// until the next click.
void NavigatorKeysTest::disabledControlHandsTheFocusOn()
{
    QFETCH_GLOBAL(QString, backend);
    Form f(backend);
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.focus(&f.memo);
    f.memo.parentWidget()->setEnabled(false); // a whole section, as a record move does
    // The focus may move a little later, so the test waits for it to land on some control of this
    // form, whichever that is.
    QTRY_VERIFY(QApplication::focusWidget() && f.form.isAncestorOf(QApplication::focusWidget()));
    QVERIFY(QApplication::focusWidget()->isEnabled());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(f.ds.recNo(), f.ds.recordCount());
}

void NavigatorKeysTest::keyFromAGridCellEndsItsEdit_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("stored");
    QTest::newRow("Ctrl+S stores what was typed") << int(Qt::Key_S) << "CERTIFICADO LABORAL ZZ";
    QTest::newRow("Esc drops it") << int(Qt::Key_Escape) << "CERTIFICADO LABORAL";
}

// Types into a cell of the list and ends with a key of the navigator, which has to deal with the
// cell's open editor as well as with the record.
void NavigatorKeysTest::keyFromAGridCellEndsItsEdit()
{
    QFETCH_GLOBAL(QString, backend);
    QFETCH(int, key);
    QFETCH(QString, stored);
    Form f(backend);
    QVERIFY(QTest::qWaitForWindowActive(&f.form));
    f.focus(f.form.DBGFrm);
    // Column 1 is NOM_PPLA, the second one added by Form, and row 0 is the first record.
    const QModelIndex cell = f.form.DBGFrm->model()->index(0, 1);
    f.form.DBGFrm->setCurrentIndex(cell);
    f.form.DBGFrm->edit(cell);
    // The grid destroys the editor when the edit ends, so a guarded pointer is used: it turns null
    // instead of dangling.
    QPointer<QWidget> editor = QApplication::focusWidget();
    QVERIFY(editor && f.form.DBGFrm->isAncestorOf(editor));
    // A cell's editor usually opens with its text selected, and typing would replace it. End drops
    // the selection, so " ZZ" is added after the old name.
    QTest::keyClick(editor, Qt::Key_End);
    QTest::keyClicks(editor, QStringLiteral(" ZZ"));
    QTest::keyClick(editor, Qt::Key(key), key == Qt::Key_S ? Qt::ControlModifier : Qt::NoModifier);
    // Neither key may raise a question or an error message.
    QVERIFY2(scripted().texts().isEmpty(), qPrintable(scripted().texts().join(QLatin1Char('\n'))));
    QTRY_VERIFY(!editor || !editor->isVisible()); // the cell's editor is closed
    QCOMPARE(f.ds.state(), DataSetState::Browse);
    // The typed text has to be in the database after Ctrl+S and gone after Esc; the next check
    // asks the same of the dataset, so the screen and the stored record agree.
    QCOMPARE(f.storedName().trimmed(), stored);
    QCOMPARE(f.ds.fieldByName(QStringLiteral("NOM_PPLA")).asString().trimmed(), stored);
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(NavigatorKeysTest)
#include "navigatorkeys_test.moc"
