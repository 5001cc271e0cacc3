// The screen as a person sees it at 966 x 758, in its main states: browsing, inserting,
// the workflow tab with every feature on, the query-design tab after a generation, and
// the picker over the employees. Nothing is cut off or needs scrolling; with
// VGN_SHOTS_DIR set, each state is also saved there as a picture.
#include "screen_fixture.h"

#include "data/Field.h"
#include "suite/widgets/TDBCheckBox.h"
#include "suite/widgets/TVPField.h"
#include "suite/widgets/TVelmorDBgrid.h"
#include "suite/widgets/VirtualStringTreeView.h"
#include "suite/core/VirtualStringTree.h"
#include "suite/widgets/TDBEdit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

using namespace vgn;
using testing::ScreenFixture;

namespace {

// QFETCH_GLOBAL reads the row that initTestCase_data added to the class-wide table, so a test
// calling this runs once per row. It works only while QTest is running a test function.
QString backend()
{
    QFETCH_GLOBAL(QString, backend);
    return backend;
}

// Three passes because handling one event can post another, as a layout change leads to resizes
// and then repaints. The count is fixed, so this does not wait for timers.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

// Visible captioned controls narrower than their text, or reaching out of the window.
QStringList cutOff(const QWidget& window)
{
    // Gathers every misfit instead of stopping at the first, so one failed run names them all. An
    // empty list means the window fits.
    QStringList out;
    const QRect area = window.rect();
    for (const QWidget* w : window.findChildren<QWidget*>()) {
        // isVisible is false for widgets on a tab page that is not in front, so a page must be
        // brought forward before it can be checked here. Names starting with qt_ are Qt's own
        // inner parts, such as a scroll area's viewport.
        if (!w->isVisible() || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        const bool captioned = qobject_cast<const QLabel*>(w) || qobject_cast<const QAbstractButton*>(w) ||
                               qobject_cast<const QComboBox*>(w);
        const QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        // A button 80 pixels wide whose minimum hint is 95 is reported; at 95 or wider it passes.
        if (captioned && w->width() < w->minimumSizeHint().width())
            out << name + QStringLiteral(" narrower than its text");
        // The position is carried into window coordinates first, since a widget's own position is
        // relative to its parent. In a 966 x 758 window a widget 100 wide fits at x = 866 and is
        // reported at x = 867.
        const QRect r(w->mapTo(&window, QPoint(0, 0)), w->size());
        if (!area.contains(r))
            out << name + QStringLiteral(" outside the window");
    }
    return out;
}

// QVERIFY returns from this helper only: a picture that cannot be saved marks the test as failed,
// but the calling test goes on.
void shoot(QWidget& w, const char* name)
{
    const QString dir = qEnvironmentVariable("VGN_SHOTS_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(w.grab().save(dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png")));
}

// Sets the size before the window is shown, because the fit results hold for this size only, and
// settles after the page switch so that geometry is read from the finished layout.
void showRecordView(ScreenFixture& f)
{
    module::TFrmGnPplad& s = f.screen();
    s.resize(966, 758);
    s.show();
    s.PgCtrlFrm->setCurrentWidget(s.TbShtRegistro);
    settle();
}

// Call it after settle, with the page to be judged in front. A failed check ends this helper but
// not its caller.
void checkFits(ScreenFixture& f)
{
    module::TFrmGnPplad& s = f.screen();
    const QStringList bad = cutOff(s);
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
    // A scroll bar's maximum is 0 when the contents fit the view, so one pixel of overflow already
    // fails here.
    QCOMPARE(s.ScrBxFrm->verticalScrollBar()->maximum(), 0);
    QCOMPARE(s.ScrBxFrm->horizontalScrollBar()->maximum(), 0);
}

} // namespace

class ScreenLayoutTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { testing::addBackendRows(); }
    void browse();
    void insert();
    void workflowTabAllOn();
    void queryTabAfterGeneration();
    void pickerOverEmployees();
};

void ScreenLayoutTest::browse()
{
    ScreenFixture f(backend());
    module::TFrmGnPplad& s = f.screen();
    s.resize(966, 758);
    s.show();
    settle();
    // The list view is measured before the switch to the record view, because afterwards its
    // widgets are hidden and cutOff would pass over them.
    const QStringList bad = cutOff(s);
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
    shoot(s, "browse");
    f.show(2);
    showRecordView(f);
    checkFits(f);
    shoot(s, "browse-record");
}

void ScreenLayoutTest::insert()
{
    ScreenFixture f(backend());
    // The insert comes before the view is shown, so the code edit is already writable when it
    // takes the focus.
    f.plantillas().insert();
    showRecordView(f);
    f.screen().DBEdtCodPpla->setFocus();
    settle();
    QVERIFY(!f.screen().DBEdtCodPpla->isReadOnly());
    checkFits(f);
    shoot(f.screen(), "insert");
    // Drops the unposted record, so the test leaves no insert pending when the fixture goes away.
    f.plantillas().cancel();
}

void ScreenLayoutTest::workflowTabAllOn()
{
    ScreenFixture f(backend());
    f.show(2);
    showRecordView(f);
    // The flags can be changed only while the record is being edited; a tick made while browsing
    // is refused.
    f.plantillas().edit();
    for (const char* name : {"DBChckBxMAN_ONLI", "DBChckBxMAN_PAKC", "DBChckBxMAN_INGD", "DBChckBxEMA_NOTI",
                             "DBChckBxMAN_DGST", "DBChckBxMAN_FLAD", "DBChckBxMAN_GRAF", "DBChckBxMAN_MKWR"}) {
        auto* box = f.find<suite::TDBCheckBox>(name);
        // A click toggles, so a box that the record already has ticked must be left alone or it
        // would be switched off.
        if (!box->isChecked())
            box->click();
        // Catches a click that had no effect, for instance on a disabled box, before the layout of
        // a half-enabled screen is measured.
        QVERIFY2(box->isChecked(), name);
    }
    // Every box on: every section enabled.
    for (const char* name : {"DBECOD_TIPO", "DBECOD_DOCU", "DBECOD_GENE", "CbxTags", "DBMemoTXT_NOTI",
                             "SpdBttnLoadGrafo", "DBImageGRA_DGST"})
        QVERIFY2(f.find<QWidget>(name)->isEnabled(), name);
    settle();
    checkFits(f);
    shoot(f.screen(), "workflow-all-on");
    // The inner pages are measured one after the other, since only the front one has visible
    // widgets for cutOff to look at.
    f.screen().PageControl1->setCurrentWidget(f.screen().TbShtGrafo);
    settle();
    checkFits(f);
    shoot(f.screen(), "workflow-graph");
    f.screen().PageControl1->setCurrentWidget(f.screen().TbShtFlujoAprobacion);
    settle();
    checkFits(f);
    shoot(f.screen(), "workflow-stages");
    f.plantillas().cancel();
}

void ScreenLayoutTest::queryTabAfterGeneration()
{
    ScreenFixture f(backend());
    f.show(2);
    showRecordView(f);
    module::TFrmGnPplad& s = f.screen();
    s.PageControl2->setCurrentWidget(s.TbsSQLQbe);
    // The first root's children, so the tree shows more than one level.
    s.VstGnRelacTree->setFocusedNode(s.VstGnRelacTree->rootNode(0));
    // The double click acts on the focused node and reads its children, so the focus must be set
    // first and expandAll must come after.
    s.VstGnRelacTree->dblClick();
    s.VstGnRelac->expandAll();
    s.BitBtnGenerarSQL->click();
    QVERIFY2(f.dialogs().texts().isEmpty(), qPrintable(f.dialogs().texts().join('\n')));
    settle();
    // The test never selects this page itself: the generation has to bring it forward.
    QCOMPARE(s.PgCDatos->currentWidget(), s.SQL);
    checkFits(f);
    shoot(s, "query-design");
}

void ScreenLayoutTest::pickerOverEmployees()
{
    ScreenFixture f(backend());
    f.show(2);
    showRecordView(f);
    f.plantillas().edit();
    int rows = 0;
    QStringList bad;
    // Stands in for the modal run of the picker. The findings are carried out through captured
    // variables because QVERIFY cannot return from a lambda that yields an int. Rejected closes
    // the picker without a choice.
    f.picker().execDialog = [&](module::TCaptura& d) {
        d.show();
        settle();
        rows = d.CdsTmp->recordCount();
        bad = cutOff(d);
        shoot(d, "picker-employees");
        d.hide();
        return int(QDialog::Rejected);
    };
    f.find<suite::TVPField>("VPFieldCOD_GENE")->click();
    // rows starts at 0, so this also fails when the click never opened the picker.
    QVERIFY(rows > 0);
    QVERIFY2(bad.isEmpty(), qPrintable(bad.join(QLatin1Char('\n'))));
    f.plantillas().cancel();
}

QTEST_MAIN(ScreenLayoutTest)
#include "screen_layout_test.moc"
