// The designer driven through its widgets on the offscreen platform: the modal entry, bands and
// memos added from the menus, a field dragged from the data tree, the inspector, the keyboard,
// undo and redo, the clipboard within and between reports, the memo and script editors, the
// check panel, and saving through the scripted file chooser.
#include "designer_fixtures.h"

#include "SkipMissing.h"
#include "report/designer/DataTree.h"
#include "report/designer/Designer.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/MemoEditor.h"
#include "report/designer/ObjectInspector.h"
#include "report/designer/PageCanvas.h"
#include "report/designer/ScriptEditor.h"
#include "report/model/PictureView.h"
#include "report/preview/PreviewWindow.h"
#include "report/xml/LayoutReader.h"
#include "report/xml/LayoutWriter.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vgn::report;
using vgn::testing::LetterLayout;
using vgn::testing::mmToPx;

namespace {

// The dialog door of a test: files chosen from a queue, messages collected.
struct ScriptedDialogs
{
    QStringList files;
    QStringList errors;
    QStringList messages;
    // The callbacks capture this, so the ScriptedDialogs must outlive the window they are given
    // to. The tests declare it before the window, which is then destroyed first.
    DesignerDialogs dialogs()
    {
        DesignerDialogs d;
        // Files are handed out in the order they were queued. An empty queue answers with a null
        // string, as QFileDialog does when it is cancelled.
        d.chooseFile = [this](const QString&, const QString&, bool) { return files.isEmpty() ? QString() : files.takeFirst(); };
        d.showError = [this](const QString& t) { errors << t; };
        d.showMessage = [this](const QString& t) { messages << t; };
        return d;
    }
};

// Gives null both when the name is not found and when the object found is not a band.
Band* band(Report& r, const char* name) { return dynamic_cast<Band*>(r.findObject(QString::fromLatin1(name))); }

// The widget position of a point given in millimetres inside a band.
QPoint inBand(const PageCanvas& canvas, const Band& b, double xMm, double yMm)
{
    // The millimetre offset is added in layout pixels before toWidget, so the canvas does the
    // mapping to the widget; toPoint then rounds to a whole pixel, as a mouse position is.
    const QRectF r = canvas.bandRect(b);
    return canvas.toWidget(r.topLeft() + QPointF(mmToPx(xMm), mmToPx(yMm))).toPoint();
}

// Picks an entry of a combo box as a user does: its list opened, the entry made current, Enter.
void pick(QComboBox* combo, const QString& value)
{
    // A failed check in this helper returns from the helper alone; the calling test is marked as
    // failed but runs on.
    const int index = combo->findText(value);
    QVERIFY2(index >= 0, qPrintable(value));
    combo->showPopup();
    QAbstractItemView* list = combo->view();
    list->setCurrentIndex(list->model()->index(index, 0));
    // The key goes to the popup's list, not to the combo box, because the list is what has the
    // keyboard while it is open.
    QTest::keyClick(list, Qt::Key_Return);
}

// A value set through the inspector as a user does: the row made current, F2, the value typed
// and Enter, or picked from the list of a choice (which applies at once).
void setInspectorValue(ObjectInspector* inspector, const QString& id, const QString& value)
{
    QApplication::processEvents(); // the inspector refreshes once events run
    const int row = inspector->rowOf(id);
    QVERIFY2(row >= 0, qPrintable(id));
    inspector->setCurrentRow(row);
    QTest::keyClick(inspector, Qt::Key_F2);
    QWidget* editor = inspector->editor();
    // Checks the row as well as the editor, so an editor left open on another row is not taken for
    // the one just asked for.
    QVERIFY2(editor && inspector->editedRow() == row, qPrintable(id));
    // The editor's class decides how the value is entered: a combo box is a choice from a list,
    // and otherwise a line edit is expected.
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        pick(combo, value);
    } else {
        auto* line = qobject_cast<QLineEdit*>(editor);
        QVERIFY(line);
        QCOMPARE(line->selectedText(), line->text()); // what is typed replaces the value
        QTest::keyClicks(line, value);
        QTest::keyClick(line, Qt::Key_Return);
    }
    // The editor must be gone whether the value was accepted or refused; a refusal shows up in the
    // dialogs' error list instead, as the "abc" case relies on.
    QVERIFY2(!inspector->editor(), qPrintable(id));
    // Lets the inspector refresh after the change, so the next call finds current rows.
    QApplication::processEvents();
}

// The written layout serves as a fingerprint of the whole report: two equal byte arrays mean that
// the writer sees no difference.
QByteArray saved(const Report& r) { return LayoutWriter().write(r); }

} // namespace

// Drives the designer with synthetic events and actions and then reads the result from the report,
// the document and the widgets. The slots share no members. Within a slot the order of declaration
// counts: the report and the scripted dialogs come before the window that refers to them, so they
// are still alive when it is destroyed.
class DesignerTest : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this before each test function. The clipboard belongs to the application, so
    // without the clearing a paste could pick up what an earlier test copied.
    void init() { QApplication::clipboard()->clear(); }

    // The modal entry returns when the window closes; what was done inside stays in the report.
    void execEditsTheReportInPlaceAndReturnsOnClose()
    {
        LetterLayout l;
        ScriptedDialogs door;
        DesignerDialogs d = door.dialogs();
        bool shown = false;
        // exec does not return until the window closes, so the work on the window has to happen in
        // this callback, with close() as its last step.
        d.onShown = [&](DesignerWindow& w) {
            shown = true;
            QVERIFY(w.isModal() || w.windowModality() == Qt::ApplicationModal);
            QVERIFY(w.isWindow());
            w.action(QStringLiteral("actBand_TfrxReportSummary"))->trigger();
            w.close();
        };
        const bool changed = Designer::exec(l.report, DesignerSettings(), nullptr, d);
        // The checks inside the callback prove nothing if it was not called, so the flag is
        // verified first.
        QVERIFY(shown);
        QVERIFY(changed);
        // The new band is named after its class without the Tfrx prefix, followed by the first
        // free number.
        QVERIFY(l.report.findObject(u"ReportSummary1"));
    }

    // The steps build on each other: the dropped memo stays selected and is the one the inspector,
    // the keys and the mouse change. The undo loop then has to unwind everything since the
    // snapshot, so an edit added to this test must be undoable as well.
    void bandsMemosDragInspectorKeysUndoRedoAndSave()
    {
        LetterLayout l;
        // Taken before the window exists, so the undo loop further down is compared with the
        // untouched layout.
        const QByteArray original = saved(l.report);
        ScriptedDialogs door;
        DesignerWindow w(l.report, DesignerSettings(), door.dialogs());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PageCanvas* canvas = w.canvas();

        // Every band kind the engine prepares can be added.
        for (const char* cls : {"TfrxReportTitle", "TfrxHeader", "TfrxDetailData", "TfrxGroupHeader", "TfrxGroupFooter",
                                "TfrxFooter", "TfrxChild", "TfrxColumnHeader", "TfrxColumnFooter", "TfrxOverlay",
                                "TfrxSubdetailData"}) {
            QAction* a = w.action(QStringLiteral("actBand_") + QLatin1String(cls));
            QVERIFY2(a, cls);
            a->trigger();
            // A command that adds an object selects it; later lines depend on this to get hold of
            // new objects.
            QCOMPARE(w.document().selection().front()->className(), QString::fromLatin1(cls));
        }
        w.action(QStringLiteral("actBand_TfrxReportSummary"))->trigger();
        Band* summary = band(l.report, "ReportSummary1");
        QVERIFY(summary);
        // The band must span the width between the page margins without being told to.
        QCOMPARE(summary->width(), l.report.pages().front()->printableWidthPx());
        w.action(QStringLiteral("actInsertMemo"))->trigger();
        // The summary is still selected from its own insertion, which is why the memo lands in it.
        QCOMPARE(w.document().selection().front()->parent(), summary);

        // A field dragged from the data tree becomes a memo where it is dropped.
        Band* master = band(l.report, "MasterData1");
        // An entry is looked up by its path: section, then group, then the name of the field.
        const DataTree::Entry* field = w.dataTree()->find(QStringLiteral("Datasets"), QStringLiteral("Empleados"), QStringLiteral("SAL_EMPL"));
        QVERIFY(field);
        // mimeData hands over ownership, hence the unique_ptr. The drag events keep a bare pointer
        // to the data, so it has to live until both have been sent.
        std::unique_ptr<QMimeData> mime(w.dataTree()->mimeData(field));
        QVERIFY(mime);
        // Slightly off the grid on purpose: 140.2 mm has to snap to 140, and 0.4 mm to 0.
        const QPoint dropAt = inBand(*canvas, *master, 140.2, 0.4);
        // The events go straight to the canvas, without a platform drag. As in a real one, the
        // enter event has to be accepted before the drop follows.
        QDragEnterEvent enter(dropAt, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(dropAt, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &drop);
        // Checked before the selection is used, so a refused drop fails with its message and not
        // with a puzzling wrong object.
        QVERIFY2(door.errors.isEmpty(), qPrintable(door.errors.join(QLatin1Char('\n'))));
        auto* dropped = dynamic_cast<MemoView*>(w.document().selection().front());
        QVERIFY(dropped);
        QCOMPARE(dropped->parent(), master);
        QCOMPARE(dropped->text(), QStringLiteral("[Empleados.\"SAL_EMPL\"]"));
        QCOMPARE(dropped->left(), mmToPx(140)); // snapped to the 1 mm grid
        QCOMPARE(dropped->top(), 0.0);
        // A variable too.
        const DataTree::Entry* variable = w.dataTree()->find(QStringLiteral("Variables"), QStringLiteral("Globales"), QStringLiteral("gStCodUsua"));
        QVERIFY(variable);
        // A variable is inserted by its bare name in brackets, where the field above carries its
        // dataset and quotes.
        QCOMPARE(variable->insertText(), QStringLiteral("[gStCodUsua]"));
        std::unique_ptr<QMimeData> variableMime(w.dataTree()->mimeData(variable));
        QVERIFY(variableMime && variableMime->text() == variable->insertText());

        // Font and position through the inspector, in points and millimetres.
        setInspectorValue(w.inspector(), QStringLiteral("Font.Size"), QStringLiteral("14"));
        setInspectorValue(w.inspector(), QStringLiteral("Font.Bold"), QStringLiteral("True"));
        setInspectorValue(w.inspector(), QStringLiteral("Left"), QStringLiteral("150"));
        // 14 points at 96 dpi are 14 × 96 / 72 = 18.67, rounded to 19 pixels; the height is stored
        // as a negative number.
        QCOMPARE(dropped->font().height, -19);
        QVERIFY(dropped->font().style & FontBold);
        QCOMPARE(dropped->left(), mmToPx(150));
        // A value that is not a number is refused, with nothing changed.
        setInspectorValue(w.inspector(), QStringLiteral("Top"), QStringLiteral("abc"));
        // Exactly one message: the list was verified empty after the drop, so the refusal was
        // reported once and the three edits before it raised nothing.
        QCOMPARE(door.errors.size(), 1);
        QCOMPARE(dropped->top(), 0.0);

        // The keyboard: arrows move by the grid, shift-arrows resize, control-arrows move a pixel.
        canvas->setFocus();
        QTest::keyClick(canvas, Qt::Key_Right);
        QCOMPARE(dropped->left(), mmToPx(151));
        QTest::keyClick(canvas, Qt::Key_Down, Qt::ShiftModifier);
        // Shift+Down moves the bottom edge, with the top still at 0, so the height itself ends on
        // a grid line.
        QCOMPARE(dropped->height(), mmToPx(6));
        QTest::keyClick(canvas, Qt::Key_Left, Qt::ControlModifier);
        // Leaves the memo one pixel off the grid, which the mouse drag below then has to correct.
        QCOMPARE(dropped->left(), mmToPx(151) - 1);

        // The mouse: drag by 10 mm, held by the grid.
        const QPoint from = canvas->toWidget(canvas->objectRect(*dropped).center()).toPoint();
        // The distance is multiplied by the zoom because the mouse moves in widget pixels while
        // mmToPx gives layout pixels.
        const QPoint to = from + QPoint(qRound(mmToPx(-10) * canvas->zoom()), 0);
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        // Built by hand so that it reports the left button as held, which is what makes a move
        // part of a drag.
        QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        // The memo started one pixel short of 151 mm, so 10 mm to the left would be one pixel
        // short of 141; the grid pulls it onto 141 exactly.
        QCOMPARE(dropped->left(), mmToPx(141));

        // Undo walks back every step, redo forward again.
        const QByteArray edited = saved(l.report);
        QAction* undo = w.action(QStringLiteral("actUndo"));
        QAction* redo = w.action(QStringLiteral("actRedo"));
        int steps = 0;
        // The steps are counted rather than assumed, so the same number of redos can be run and
        // the test need not know how many commands an edit makes.
        while (undo->isEnabled()) {
            undo->trigger();
            ++steps;
        }
        QCOMPARE(saved(l.report), original);
        for (int i = 0; i < steps; ++i)
            redo->trigger();
        QCOMPARE(saved(l.report), edited);

        // Saved through the chooser, the file reads back as the layout on screen.
        QTemporaryDir dir;
        // Chosen without an extension on purpose: the window has to add .fr3 itself, as the next
        // check shows.
        door.files << dir.filePath(QStringLiteral("certificado"));
        w.action(QStringLiteral("actSaveAs"))->trigger();
        QCOMPARE(w.filePath(), dir.filePath(QStringLiteral("certificado.fr3")));
        Report reloaded;
        LayoutReader().readFile(w.filePath(), reloaded);
        // Compares the reports as objects and not as bytes, so both the writer and the reader take
        // part in the round trip.
        QVERIFY(reloaded.sameAs(l.report));
        // A save that cannot be written says so.
        w.setFilePath(dir.filePath(QStringLiteral("missing/folder/x.fr3")));
        door.errors.clear();
        QVERIFY(!w.save());
        QCOMPARE(door.errors.size(), 1);
        QVERIFY(door.errors.front().contains(QLatin1String("was not saved")));
        w.close();
    }

    void rubberBandShiftClickAndGuides()
    {
        LetterLayout l;
        ScriptedDialogs door;
        DesignerSettings settings;
        // With the grid on, an edge could line up because of the grid and the guide test below
        // would prove nothing.
        settings.snapToGrid = false; // the guides alone hold the object
        DesignerWindow w(l.report, settings, door.dialogs());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PageCanvas* canvas = w.canvas();
        Band* header = band(l.report, "PageHeader1");
        auto* memo1 = static_cast<View*>(l.report.findObject(u"Memo1"));
        auto* memo2 = static_cast<View*>(l.report.findObject(u"Memo2"));
        // Runs a whole drag as press, move and release. The optional callback runs between the
        // move and the release, the one moment when the state of a drag in progress can be seen.
        const auto drag = [&](QPoint from, QPoint to, const std::function<void()>& during = {}) {
            QTest::mousePress(canvas, Qt::LeftButton, {}, from);
            QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(canvas, &move);
            if (during)
                during();
            QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        };

        // A rubber band from the empty paper below the header takes the memos it touches.
        drag(inBand(*canvas, *header, 45, 33), inBand(*canvas, *header, 120, 1));
        QCOMPARE(w.document().selection(), (std::vector<ReportComponent*>{memo1, memo2}));
        // This point lies on Memo1; a shift-click on an object that is already selected takes it
        // out and leaves the rest.
        QTest::mouseClick(canvas, Qt::LeftButton, Qt::ShiftModifier, inBand(*canvas, *header, 100, 5));
        QCOMPARE(w.document().selection(), (std::vector<ReportComponent*>{memo2}));

        // Memo2 dragged so its right edge comes within half a millimetre of Memo1's: it lines up,
        // and a guide shows while the drag lasts.
        QTest::mouseClick(canvas, Qt::LeftButton, {}, inBand(*canvas, *header, 60, 14));
        bool guided = false;
        drag(inBand(*canvas, *header, 60, 14), inBand(*canvas, *header, 110.5, 14),
             [&] { guided = !canvas->verticalGuides().isEmpty(); });
        QVERIFY(guided);
        QVERIFY(canvas->verticalGuides().isEmpty());
        // With the grid off, exact equality of the two right edges comes from the guide and not
        // from where the mouse stopped.
        QCOMPARE(memo2->left() + memo2->width(), memo1->left() + memo1->width());
        // The drag was purely horizontal, so the vertical position must not have been pulled by a
        // guide.
        QCOMPARE(memo2->top(), mmToPx(12));

        // The bottom handle of a band changes its height.
        w.document().select({header});
        // The band's handle sits in the middle of its bottom edge; 5 mm down from there takes the
        // header from 25 to 30 mm.
        const QRectF hr = canvas->bandRect(*header);
        const QPoint handle = canvas->toWidget(QPointF(hr.center().x(), hr.bottom())).toPoint();
        drag(handle, handle + QPoint(0, qRound(mmToPx(5) * canvas->zoom())));
        QVERIFY(std::abs(header->height() - mmToPx(30)) < 1); // off the grid: to the mouse's pixel
    }

    void checkPanelListsPlantedMistakesAndSelectsTheirObjects()
    {
        LetterLayout l;
        // The mistakes are planted before the window exists: an unknown field, an unknown function
        // and a script whose third line does not parse. The rest of the layout has to be free of
        // problems for the count of three to hold.
        static_cast<MemoView*>(l.report.findObject(u"Memo3"))->setText(QStringLiteral("[Empleados.\"NO_ESTA\"]"));
        static_cast<MemoView*>(l.report.findObject(u"Memo5"))->setText(QStringLiteral("[Deletrear(5)]"));
        l.report.setScriptText(QStringLiteral("procedure Memo1OnBeforePrint(Sender: TfrxComponent);\r\nbegin\r\n  if then;\r\nend;\r\nbegin\r\nend."));
        ScriptedDialogs door;
        DesignerWindow w(l.report, DesignerSettings(), door.dialogs());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.action(QStringLiteral("actCheck"))->trigger();
        QListWidget* panel = w.checkPanel();
        QStringList lines;
        for (int i = 0; i < panel->count(); ++i)
            lines << panel->item(i)->text();
        // The script's error comes first, then the objects in the order of the layout; the index
        // of a line is used below to find its object.
        QVERIFY2(lines.size() == 3, qPrintable(lines.join(QLatin1Char('\n'))));
        QVERIFY2(lines[0].startsWith(QLatin1String("Report TfrxReport: script error")) && lines[0].contains(QLatin1String("at 3:")),
                 qPrintable(lines[0]));
        // The position counts from one within the memo's text: the bracket is column 1, so the
        // expression starts at 1:2.
        QCOMPARE(lines[1], QStringLiteral("Memo3 TfrxMemoView: unknown field \"NO_ESTA\" of dataset \"Empleados\" in [Empleados.\"NO_ESTA\"] at 1:2"));
        QCOMPARE(lines[2], QStringLiteral("Memo5 TfrxMemoView: unknown function 'Deletrear' in [Deletrear(5)] at 1:2"));

        // A click on an entry selects its object.
        const QRect r = panel->visualItemRect(panel->item(2));
        // The click goes to the viewport because visualItemRect gives its rectangle in the
        // viewport's coordinates.
        QTest::mouseClick(panel->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(w.document().selection().size(), size_t(1));
        QCOMPARE(w.document().selection().front(), l.report.findObject(u"Memo5"));

        // Closing reports the problems and closes all the same.
        w.close();
        QVERIFY(!w.isVisible());
        // The mistakes are still there, so closing has to say so, in a single message and not one
        // for each problem.
        QCOMPARE(door.messages.size(), 1);
        QVERIFY(door.messages.front().contains(QLatin1String("Deletrear")));
    }

    void clipboardWithinAndBetweenReports()
    {
        LetterLayout a;
        LetterLayout b;
        ScriptedDialogs door;
        DesignerWindow wa(a.report, DesignerSettings(), door.dialogs());
        DesignerWindow wb(b.report, DesignerSettings(), door.dialogs());
        MemoView* memo3 = static_cast<MemoView*>(a.report.findObject(u"Memo3"));
        wa.document().select({memo3, a.report.findObject(u"Memo4")});
        wa.action(QStringLiteral("actCopy"))->trigger();
        // The selection at the moment of pasting decides the target, so it is moved to the footer
        // after the copy.
        wa.document().select({band(a.report, "PageFooter1")});
        wa.action(QStringLiteral("actPaste"))->trigger();
        // Pasted into the selected band with fresh names, the originals untouched.
        QCOMPARE(wa.document().selection().size(), size_t(2));
        // The layout already uses names up to Memo5, so the two pasted memos become Memo6 and
        // Memo7.
        QCOMPARE(wa.document().selection()[0]->name(), QStringLiteral("Memo6"));
        QCOMPARE(wa.document().selection()[0]->parent(), band(a.report, "PageFooter1"));
        QCOMPARE(static_cast<MemoView*>(wa.document().selection()[0])->text(), memo3->text());
        QCOMPARE(memo3->parent(), band(a.report, "MasterData1"));

        // Into the other report's designer.
        wb.document().select({band(b.report, "PageHeader1")});
        wb.action(QStringLiteral("actPaste"))->trigger();
        QCOMPARE(wb.document().selection().size(), size_t(2));
        // Names are unique within a report and not between reports: here too the second pasted
        // memo is Memo7, though the first report already has one.
        QCOMPARE(wb.document().selection()[1]->name(), QStringLiteral("Memo7"));
        QCOMPARE(wb.document().selection()[1]->parent(), band(b.report, "PageHeader1"));

        // Cut takes the objects out; undo brings them back.
        wa.document().select({memo3});
        wa.action(QStringLiteral("actCut"))->trigger();
        QVERIFY(!a.report.findObject(u"Memo3"));
        wa.action(QStringLiteral("actUndo"))->trigger();
        // Compares the pointer: undo puts back the very object that was cut and not a copy, so
        // memo3 can still be used.
        QCOMPARE(a.report.findObject(u"Memo3"), memo3);
    }

    void memoEditorInsertsFromItsTreeAndChecksExpressions()
    {
        LetterLayout l;
        ScriptedDialogs door;
        DesignerWindow w(l.report, DesignerSettings(), door.dialogs());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* memo = static_cast<MemoView*>(l.report.findObject(u"Memo2"));
        QStringList problemsSeen;
        // editMemo blocks while its dialog is open, so the work on the dialog is queued beforehand
        // and runs in the dialog's own event loop.
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<MemoEditor*>(QApplication::activeModalWidget());
            QVERIFY(editor);
            // Accepts the dialog on whichever path the lambda is left, including a failed QVERIFY,
            // which returns early. Without it the dialog would stay open and editMemo would not
            // come back.
            auto guard = qScopeGuard([&] { editor->accept(); });
            QVERIFY(QTest::qWaitForWindowExposed(editor));
            QPlainTextEdit* text = editor->editor();
            // The cursor goes to the end first, so the text is appended; the function chosen from
            // the tree is later inserted at that same cursor.
            text->moveCursor(QTextCursor::End);
            text->insertPlainText(QStringLiteral(" [Nada(1)] "));
            DataTree* tree = editor->dataTree();
            const DataTree::Entry* fn = tree->find(QStringLiteral("Functions"), QStringLiteral("Velmor"), QStringLiteral("ValorEscrito"));
            QVERIFY(fn);
            QVERIFY(fn->toolTip().contains(QLatin1String("function ValorEscrito(pExValor: Extended): string;")));
            QVERIFY(fn->toolTip().contains(QLatin1String("The amount in words")));
            QVERIFY(!tree->mimeData(fn)); // a function goes into a text, it makes no memo
            // The item has to be in view before its rectangle is used, or the clicks would miss
            // it.
            tree->scrollTo(fn);
            QVERIFY2(tree->visualRect(fn).isValid() && tree->isVisible(), "function item not shown");
            const QPoint at = tree->visualRect(fn).center();
            QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
            // Read while the dialog is still open; the list belongs to it, so the texts are copied
            // out for the check after editMemo returns.
            for (int i = 0; i < editor->problems()->count(); ++i)
                problemsSeen << editor->problems()->item(i)->text();
        });
        w.editMemo(memo);
        // The original text, then the typed piece with its spaces, then the function with empty
        // parentheses from the double click.
        QCOMPARE(memo->text(), QStringLiteral("Usuario: [gStCodUsua] [Nada(1)] [ValorEscrito()]"));
        // "Usuario: " has 9 characters and [gStCodUsua] has 12, so after the space the bracket is
        // column 23 and Nada starts at 24. ValorEscrito without its argument is not reported.
        QCOMPARE(problemsSeen, QStringList{QStringLiteral("1:24  unknown function 'Nada' in [Nada(1)]")});
        // Typing and inserting in the dialog count as one step for the document, so a single undo
        // restores the old text.
        w.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(memo->text(), QStringLiteral("Usuario: [gStCodUsua]"));
    }

    void scriptEditorShowsParserErrorsWithTheirPlace()
    {
        // The editor works on a text alone, without a report or a window around it.
        ScriptEditor editor(QStringLiteral("begin\r\nend."));
        QCOMPARE(editor.status(), QStringLiteral("no errors"));
        editor.editor()->setPlainText(QStringLiteral("var i: Integer;\nbegin\n  i := (1 + ;\nend."));
        QCOMPARE(editor.errorLine(), 3);
        QVERIFY(editor.errorColumn() > 0);
        QVERIFY2(editor.status().startsWith(QLatin1String("line 3, column")), qPrintable(editor.status()));
        // The text was set with bare line feeds, and script() gives it back with CR LF, the form
        // in which layouts keep it.
        QCOMPARE(editor.script(), QStringLiteral("var i: Integer;\r\nbegin\r\n  i := (1 + ;\r\nend."));
    }

    void unknownAttributesAreShownReadOnlyAndKept()
    {
        LetterLayout l;
        auto* memo = static_cast<MemoView*>(l.report.findObject(u"Memo3"));
        memo->setProperty(QStringLiteral("TagStr"), QStringLiteral("kept"));
        memo->setProperty(QStringLiteral("Highlight.Font.Color"), QStringLiteral("255"));
        // Longer than the 200 characters the inspector shows, to test the cut further down.
        memo->setProperty(QStringLiteral("Description"), QString(300, QLatin1Char('d')));
        ScriptedDialogs door;
        DesignerWindow w(l.report, DesignerSettings(), door.dialogs());
        w.document().select({memo});
        QApplication::processEvents();
        ObjectInspector* inspector = w.inspector();
        const int row = inspector->rowOf(QStringLiteral("TagStr"));
        QVERIFY(row >= 0);
        // Three separate answers about the same row: it is read-only, it is marked as kept from
        // the file, and it offers no edit.
        QVERIFY(inspector->isReadOnlyRow(row));
        QVERIFY(inspector->isKeptRow(row));
        QVERIFY(!inspector->isEditable(row));
        QCOMPARE(inspector->text(row, 1), QStringLiteral("kept"));
        QCOMPARE(inspector->cellToolTip(row, 1), QStringLiteral("Kept as read from the file"));
        // No way of starting an edit opens an editor on it.
        QVERIFY(!inspector->editRow(row));
        // The row is made current first, so that F2 and the character would open an editor on it
        // if it could be edited.
        inspector->setCurrentRow(row);
        QTest::keyClick(inspector, Qt::Key_F2);
        QTest::keyClick(inspector, Qt::Key_X);
        QTest::mouseDClick(inspector->viewport(), Qt::LeftButton, {}, inspector->cellRect(row, 1).center());
        QVERIFY(!inspector->editor());
        // A long kept value is cut as shown, and the pointer over it shows it whole.
        const int longRow = inspector->rowOf(QStringLiteral("Description"));
        QVERIFY(longRow >= 0);
        QCOMPARE(inspector->text(longRow, 1), QString(200, QLatin1Char('d')) + QStringLiteral("…"));
        // The expected tooltip is the cell's text as shown, 200 letters and the ellipsis, then an
        // empty line and the note.
        QCOMPARE(inspector->cellToolTip(longRow, 1),
                 inspector->text(longRow, 1) + QStringLiteral("\n\nKept as read from the file"));
        // An ordinary edit on the same memo, to show that changing a known property leaves the
        // kept ones as they were, the long one at its full 300 characters.
        setInspectorValue(inspector, QStringLiteral("HAlign"), QStringLiteral("haCenter"));
        QCOMPARE(memo->hAlign(), HAlign::Center);
        QCOMPARE(memo->property(u"TagStr"), QStringLiteral("kept"));
        QCOMPARE(memo->property(u"Highlight.Font.Color"), QStringLiteral("255"));
        QCOMPARE(memo->property(u"Description"), QString(300, QLatin1Char('d')));
        // A dataset chosen from the report's list is written by both its names.
        setInspectorValue(inspector, QStringLiteral("DataSetName"), QStringLiteral("Empleados"));
        QCOMPARE(memo->property(u"DataSetName"), QStringLiteral("Empleados"));
        // Choosing the dataset by the name users see also fills DataSet with the component name
        // that goes with it.
        QCOMPARE(memo->property(u"DataSet"), QStringLiteral("frxDBDtsEmple"));
    }

    // Every way an item view starts an edit opens the inspector's editor on the value; Enter and
    // leaving the editor apply it as one undoable step, Escape drops it.
    void inspectorEditsStartAndEndAsInATable()
    {
        LetterLayout l;
        auto* memo = static_cast<MemoView*>(l.report.findObject(u"Memo3"));
        // The line break between the words is for the Text row near the end of this test.
        memo->setText(QStringLiteral("Uno\r\nDos"));
        ScriptedDialogs door;
        DesignerWindow w(l.report, DesignerSettings(), door.dialogs());
        w.show();
        // Waits for the window to be active and not merely exposed, because the checks on hasFocus
        // below need an active window.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.document().select({memo});
        QApplication::processEvents();
        ObjectInspector* grid = w.inspector();
        const int row = grid->rowOf(QStringLiteral("Left"));
        QVERIFY(row >= 0);
        const QPoint value = grid->cellRect(row, 1).center();
        const QPoint label = grid->cellRect(row, 0).center();
        // One way of starting an edit. An empty shown means that the editor has to open on the
        // present value; otherwise it is the text expected in its place.
        struct Start
        {
            const char* how;
            std::function<void()> start;
            QString shown; // the editor's text once open
        };
        const QString left = grid->text(row, 1);
        const std::vector<Start> starts = {
            {"click on the value", [&] { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, value); }, {}},
            {"double click", [&] { QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, label); }, {}},
            {"F2", [&] { QTest::keyClick(grid, Qt::Key_F2); }, {}},
            {"Enter", [&] { QTest::keyClick(grid, Qt::Key_Return); }, {}},
            {"a character", [&] { QTest::keyClick(grid, Qt::Key_4); }, QStringLiteral("4")},
        };
        // Goes up by one for each typed value, so the memo really moves each time; an unchanged
        // value could not show that exactly one undo step was added.
        double mm = 20;
        QLineEdit* line = nullptr;
        for (const Start& s : starts) {
            QApplication::processEvents();
            // Puts focus and current row back to the same start, because the way of starting tried
            // before has moved them.
            grid->setFocus();
            grid->setCurrentRow(row);
            const int steps = w.document().undoStack().count();
            s.start();
            line = qobject_cast<QLineEdit*>(grid->editor());
            QVERIFY2(line && grid->editedRow() == row, s.how);
            // The editor has to cover the value cell exactly, with nothing of the old text showing
            // beside it.
            QCOMPARE(line->geometry(), grid->cellRect(row, 1));
            QVERIFY2(line->hasFocus(), s.how);
            if (s.shown.isEmpty()) {
                QCOMPARE(line->text(), grid->text(row, 1));
                QTest::keyClicks(line, QString::number(++mm));
            } else {
                // The character that started the edit is already in the editor in place of the old
                // value, so nothing more is typed and the result is 4 mm.
                QCOMPARE(line->text(), s.shown);
                mm = 4;
            }
            QTest::keyClick(line, Qt::Key_Return);
            QVERIFY2(!grid->editor() && grid->hasFocus(), s.how);
            QCOMPARE(memo->left(), mmToPx(mm));
            QCOMPARE(w.document().undoStack().count(), steps + 1);
            // The inspector refreshes its rows from the event loop, so the cell's text is compared
            // after the events have run. The refresh must not lose the current row.
            QApplication::processEvents();
            QCOMPARE(grid->text(row, 1).toDouble(), mm);
            QCOMPARE(grid->currentRow(), row);
        }
        QVERIFY(left != grid->text(row, 1));

        // Escape drops what was typed; leaving the editor applies it.
        const int steps = w.document().undoStack().count();
        // Escape has to leave both the value and the undo stack as they were; the memo is still at
        // the 4 mm of the last start.
        QVERIFY(grid->editRow(row));
        QTest::keyClicks(grid->editor(), QStringLiteral("99"));
        QTest::keyClick(grid->editor(), Qt::Key_Escape);
        QVERIFY(!grid->editor());
        QCOMPARE(memo->left(), mmToPx(4));
        QCOMPARE(w.document().undoStack().count(), steps);
        QVERIFY(grid->editRow(row));
        QTest::keyClicks(grid->editor(), QStringLiteral("33"));
        // Taking the focus away is enough to apply the value, without Enter.
        w.canvas()->setFocus();
        QVERIFY(!grid->editor());
        QCOMPARE(memo->left(), mmToPx(33));
        QCOMPARE(w.document().undoStack().count(), steps + 1);
        // A click on the next value applies the one edited and opens the next; that one stays
        // open when the rows are refreshed after the first applied.
        QApplication::processEvents();
        const int top = grid->rowOf(QStringLiteral("Top"));
        QVERIFY(grid->editRow(row));
        QTest::keyClicks(grid->editor(), QStringLiteral("35"));
        // One click does two things, in this order: the open editor loses the focus and applies
        // 35, then the clicked cell opens its own editor.
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(top, 1).center());
        QCOMPARE(memo->left(), mmToPx(35));
        // Runs the refresh that the first edit queued, which must not close the editor just opened
        // on Top.
        QApplication::processEvents();
        QVERIFY(grid->editor() && grid->editedRow() == top);
        QTest::keyClicks(grid->editor(), QStringLiteral("3"));
        QTest::keyClick(grid->editor(), Qt::Key_Return);
        QCOMPARE(memo->top(), mmToPx(3));
        QVERIFY(door.errors.isEmpty());

        // A choice edits in a list of its values and a pick applies at once; a character typed
        // picks the next value it starts.
        QApplication::processEvents();
        const int wrap = grid->rowOf(QStringLiteral("WordWrap"));
        QVERIFY(wrap >= 0);
        // The present value is read first, so that the pick is a real change whichever way the
        // memo starts.
        const bool wrapped = memo->wordWrap();
        QVERIFY(grid->editRow(wrap));
        auto* combo = qobject_cast<QComboBox*>(grid->editor());
        QVERIFY(combo);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->currentText(), grid->text(wrap, 1));
        pick(combo, wrapped ? QStringLiteral("False") : QStringLiteral("True"));
        QVERIFY(!grid->editor());
        QCOMPARE(memo->wordWrap(), !wrapped);
        QApplication::processEvents();
        grid->setFocus();
        grid->setCurrentRow(grid->rowOf(QStringLiteral("HAlign")));
        // A precondition: the search for a typed character starts after the current value, so H
        // gives haRight only if haLeft is current.
        QCOMPARE(memo->hAlign(), HAlign::Left);
        QTest::keyClick(grid, Qt::Key_H); // haRight, after haLeft, is picked at once
        QVERIFY(!grid->editor());
        QCOMPARE(memo->hAlign(), HAlign::Right);

        // A text's line breaks are edited as single ones and stored as the layout keeps them.
        QApplication::processEvents();
        const int text = grid->rowOf(QStringLiteral("Text"));
        QCOMPARE(grid->text(text, 1), QStringLiteral("Uno\nDos"));
        QVERIFY(grid->editRow(text));
        line = qobject_cast<QLineEdit*>(grid->editor());
        QVERIFY(line);
        QCOMPARE(line->text(), QStringLiteral("Uno\nDos"));
        // Opening the editor selects the whole text; moving to the end without a selection makes
        // the "!" append to it and not replace it.
        line->end(false);
        QTest::keyClicks(line, QStringLiteral("!"));
        QTest::keyClick(line, Qt::Key_Return);
        QCOMPARE(memo->text(), QStringLiteral("Uno\r\nDos!"));
        QVERIFY(door.errors.isEmpty());

        // Closing the window applies an edit still open before the check on the way out.
        QVERIFY(grid->editRow(row));
        QTest::keyClicks(grid->editor(), QStringLiteral("12"));
        w.close();
        // The memo belongs to the report and not to the window, so it can still be read after the
        // close.
        QCOMPARE(memo->left(), mmToPx(12));
        // A window destroyed with an edit open drops it with the document it belonged to.
        {
            // The block ends the window's life while its editor has the focus. The layout is
            // declared first, so it is still there while the window is taken down.
            LetterLayout other;
            DesignerWindow gone(other.report, DesignerSettings(), door.dialogs());
            gone.show();
            QVERIFY(QTest::qWaitForWindowActive(&gone));
            gone.document().select({other.report.findObject(u"Memo3")});
            QApplication::processEvents();
            QVERIFY(gone.inspector()->editRow(gone.inspector()->rowOf(QStringLiteral("Left"))));
            QTest::keyClicks(gone.inspector()->editor(), QStringLiteral("7"));
            // Makes sure of the hard case: a focused editor going away loses its focus, which at
            // other times applies the edit.
            QVERIFY(gone.inspector()->editor()->hasFocus());
        }
        QVERIFY(door.errors.isEmpty());
    }

    // The keyboard and the mouse move the current row as in a list; the current row is always in
    // view, and the wheel scrolls without moving it.
    void inspectorMovesTheCurrentRowAndKeepsItInView()
    {
        LetterLayout l;
        ScriptedDialogs door;
        DesignerWindow w(l.report, DesignerSettings(), door.dialogs());
        // Made low on purpose, so that the rows do not fit and scrolling can be tested.
        w.resize(1000, 420);
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.document().select({l.report.findObject(u"Memo3")});
        QApplication::processEvents();
        ObjectInspector* grid = w.inspector();
        QScrollBar* bar = grid->verticalScrollBar();
        // The whole rows that fit in the view, by integer division; Page Up and Page Down are
        // expected to move by this many.
        const int page = grid->viewport()->height() / grid->rowHeight();
        const int last = grid->rowCount() - 1;
        QVERIFY2(last > page + 2, "the rows must not all fit");
        // The value cell must lie wholly inside the viewport; a row cut off at the edge does not
        // count as in view.
        const auto inView = [grid](int row) { return grid->viewport()->rect().contains(grid->cellRect(row, 1)); };
        struct Step
        {
            Qt::Key key;
            int row;
        };
        QCOMPARE(grid->currentRow(), -1);
        // With no current row, Down goes to the first row, as if it came from above the list.
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(grid->currentRow(), 0);
        grid->setCurrentRow(-1);
        grid->setFocus(Qt::TabFocusReason); // the keyboard arriving starts on the first row
        QCOMPARE(grid->currentRow(), 0);
        // Each step starts from the row the one before it ended on, so the order of the list
        // matters. The second Up and the Down after End check that the ends hold and do not wrap
        // around.
        for (const Step& s : std::initializer_list<Step>{{Qt::Key_Down, 1},
                                                        {Qt::Key_Up, 0},
                                                        {Qt::Key_Up, 0},
                                                        {Qt::Key_PageDown, page},
                                                        {Qt::Key_End, last},
                                                        {Qt::Key_Down, last},
                                                        {Qt::Key_PageUp, last - page},
                                                        {Qt::Key_Home, 0}}) {
            QTest::keyClick(grid, s.key);
            QCOMPARE(grid->currentRow(), s.row);
            QVERIFY(inView(s.row));
            QVERIFY(!grid->editor());
        }
        QCOMPARE(bar->value(), 0);
        // A row beyond the view, made current, is scrolled into it.
        grid->setCurrentRow(last);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(inView(last));
        // The wheel scrolls; a click on a label makes its row current without an edit.
        QTest::keyClick(grid, Qt::Key_Home);
        // One notch of an ordinary wheel towards the user: an angle delta of 120, negative for
        // down.
        QWheelEvent wheel(QPointF(10, 10), grid->viewport()->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid->viewport(), &wheel);
        QVERIFY(bar->value() > 0);
        QCOMPARE(grid->currentRow(), 0);
        const int clicked = grid->rowAt(grid->viewport()->height() / 2);
        // The row must differ from the current row 0, or the click that follows would prove
        // nothing.
        QVERIFY(clicked > 0);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->cellRect(clicked, 0).center());
        QCOMPARE(grid->currentRow(), clicked);
        QVERIFY(!grid->editor());
        // The divider is dragged in the header and follows a resize as a share of the width.
        const int from = grid->dividerPosition();
        QTest::mousePress(grid->header(), Qt::LeftButton, {}, QPoint(from, grid->header()->height() / 2));
        QTest::mouseMove(grid->header(), QPoint(from + 40, grid->header()->height() / 2));
        QTest::mouseRelease(grid->header(), Qt::LeftButton, {}, QPoint(from + 40, grid->header()->height() / 2));
        QCOMPARE(grid->dividerPosition(), from + 40);
        // The value column begins at the divider, so the cells have to move with it and not just
        // the header.
        QCOMPARE(grid->cellRect(clicked, 1).left(), from + 40);
        // Right to left, the columns are mirrored and the value still edits where it is shown.
        grid->setLayoutDirection(Qt::RightToLeft);
        const QRect label = grid->cellRect(clicked, 0);
        const QRect value = grid->cellRect(clicked, 1);
        QVERIFY(label.left() > value.right());
        // QRect::right() is the last pixel inside the rectangle, so a cell that touches the edge
        // ends at the width minus one.
        QCOMPARE(label.right(), grid->viewport()->width() - 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, value.center());
        QVERIFY(grid->editor() && grid->editor()->geometry() == value);
        // Closes the editor before the label is clicked, so that the check after it looks at the
        // click alone.
        QTest::keyClick(grid->editor(), Qt::Key_Escape);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, label.center());
        QVERIFY(!grid->editor());
        grid->setLayoutDirection(Qt::LeftToRight);
        // Assistive tools read the rows: label, value, the current one selected.
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(grid);
        QVERIFY(list);
        QCOMPARE(list->childCount(), grid->rowCount());
        QAccessibleInterface* item = list->child(clicked);
        QVERIFY(item);
        QCOMPARE(item->text(QAccessible::Name), grid->text(clicked, 0));
        QCOMPARE(item->text(QAccessible::Value), grid->text(clicked, 1));
        // Row 0 is checked too, so an interface that reports every row as selected would fail.
        QVERIFY(item->state().selected && !list->child(0)->state().selected);
        QCOMPARE(list->indexOfChild(item), clicked);
        // childAt takes screen coordinates, so the middle of the cell is mapped from the viewport
        // first.
        const QPoint middle = grid->viewport()->mapToGlobal(grid->cellRect(clicked, 1).center());
        // The same interface object has to come back for a row, whether it is asked for by index
        // or by position.
        QCOMPARE(list->childAt(middle.x(), middle.y()), item);
    }

    // Undo or a key press in the middle of a mouse drag would act on objects the drag still
    // holds; they wait until it ends, and the drag becomes one step.
    void editsWaitForADragToEnd()
    {
        LetterLayout l;
        ScriptedDialogs door;
        DesignerWindow w(l.report, DesignerSettings(), door.dialogs());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        PageCanvas* canvas = w.canvas();
        w.action(QStringLiteral("actInsertMemo"))->trigger(); // into the page header
        auto* added = w.document().selection().front();
        const QPoint from = canvas->toWidget(canvas->objectRect(*added).center()).toPoint();
        const QPoint to = from + QPoint(40, 0);
        // The press and the move are sent without a release, which leaves the drag open while the
        // undo and the Delete key arrive.
        QTest::mousePress(canvas, Qt::LeftButton, {}, from);
        QMouseEvent move(QEvent::MouseMove, to, canvas->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QVERIFY(canvas->isDragging());
        w.action(QStringLiteral("actUndo"))->trigger();
        QTest::keyClick(canvas, Qt::Key_Delete);
        // Both commands would have taken the memo out: undo by reverting its insertion, Delete by
        // removing it.
        QVERIFY(w.document().contains(added));
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        QCOMPARE(w.document().undoStack().count(), 2); // the insert and the move
        // The first undo takes back the move and the second the insertion, after which the memo is
        // no longer part of the document.
        w.action(QStringLiteral("actUndo"))->trigger();
        w.action(QStringLiteral("actUndo"))->trigger();
        QVERIFY(!w.document().contains(added));
    }

    void settingsApplyToNewReportsAndObjects()
    {
        Report r;
        ScriptedDialogs door;
        DesignerSettings settings;
        // Constructing the window on a report without pages is what adds the page checked below;
        // no command is run for it.
        DesignerWindow w(r, settings, door.dialogs());
        // An empty report starts as a new one: A4 portrait, 10 mm margins, PascalScript.
        QCOMPARE(r.pages().size(), size_t(1));
        ReportPage* page = r.pages().front();
        QCOMPARE(page->paperWidth(), 210.0);
        QCOMPARE(page->paperHeight(), 297.0);
        QCOMPARE(page->paperSize(), 9);
        QCOMPARE(page->orientation(), Orientation::Portrait);
        QCOMPARE(page->leftMargin(), 10.0);
        QCOMPARE(page->bottomMargin(), 10.0);
        QCOMPARE(r.scriptLanguage(), QStringLiteral("PascalScript"));
        QCOMPARE(w.document().settings().gradientEnd, QColor(218, 214, 182));
        QCOMPARE(w.document().settings().fileExtension, QStringLiteral("fr3"));
        QCOMPARE(w.layoutDirection(), Qt::LeftToRight);
        // The band comes first, so that the memo has a band to go into.
        w.action(QStringLiteral("actBand_TfrxMasterData"))->trigger();
        w.action(QStringLiteral("actInsertMemo"))->trigger();
        auto* memo = dynamic_cast<MemoView*>(w.document().selection().front());
        QVERIFY(memo);
        QVERIFY(!memo->parentFont());
        QCOMPARE(memo->font(), FontSpec::fromPoints(QStringLiteral("Arial"), 10, 0, colors::windowText));

        Report r2;
        // Changes the settings after the first window was built and hands them to a second one
        // with its own empty report.
        settings.memoParentFont = true;
        settings.orientation = Orientation::Landscape;
        DesignerWindow w2(r2, settings, door.dialogs());
        // Landscape swaps the two sides of the paper, so the width is now the 297 mm that was the
        // height above.
        QCOMPARE(r2.pages().front()->paperWidth(), 297.0);
        w2.action(QStringLiteral("actBand_TfrxMasterData"))->trigger();
        w2.action(QStringLiteral("actInsertMemo"))->trigger();
        QVERIFY(static_cast<MemoView*>(w2.document().selection().front())->parentFont());
    }

    void picturesFromAFileAreStoredInTheLayout()
    {
        LetterLayout l;
        QTemporaryDir dir;
        QImage image(20, 10, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString png = dir.filePath(QStringLiteral("logo.png"));
        QVERIFY(image.save(png));
        ScriptedDialogs door;
        // The queue answers the two insertions in turn: first the file that exists, then one that
        // does not.
        door.files << png << dir.filePath(QStringLiteral("missing.png"));
        DesignerWindow w(l.report, DesignerSettings(), door.dialogs());
        w.document().select({band(l.report, "PageHeader1")});
        w.action(QStringLiteral("actInsertPicture"))->trigger();
        auto* picture = dynamic_cast<PictureView*>(w.document().selection().front());
        QVERIFY(picture);
        QCOMPARE(picture->pictureClass(), QStringLiteral("TPNGObject"));
        // PNG loses nothing, so the stored bytes have to decode to exactly the red that was
        // painted.
        QCOMPARE(QImage::fromData(picture->pictureBytes()).pixelColor(0, 0), QColor(Qt::red));
        w.action(QStringLiteral("actInsertPicture"))->trigger();
        QCOMPARE(door.errors.size(), 1);
    }

    void alignSizeAndOrder()
    {
        LetterLayout l;
        DesignDocument doc(l.report, DesignerSettings());
        auto* m1 = static_cast<View*>(l.report.findObject(u"Memo1"));
        auto* m2 = static_cast<View*>(l.report.findObject(u"Memo2"));
        auto* m3 = static_cast<View*>(l.report.findObject(u"Memo3")); // another band
        // The first object in the list is the reference: Memo2 and Memo3 move to the right edge of
        // Memo1, which stays where it is.
        doc.align({m1, m2, m3}, AlignMode::Right);
        QCOMPARE(m2->left() + m2->width(), m1->left() + m1->width());
        QCOMPARE(m3->left() + m3->width(), m1->left() + m1->width());
        doc.align({m1, m3}, AlignMode::Top);
        // Positions are kept relative to the band, so two tops in different bands can be compared
        // just after each band's own top is added.
        QCOMPARE(band(l.report, "MasterData1")->top() + m3->top(), band(l.report, "PageHeader1")->top() + m1->top());
        doc.sameSize({m1, m2}, SizeMode::Both);
        QCOMPARE(m2->width(), m1->width());
        QCOMPARE(m2->height(), m1->height());
        Band* header = band(l.report, "PageHeader1");
        doc.bringToFront({m1});
        // The order of a band's children is their stacking order: the last is in front and the
        // first is at the back.
        QCOMPARE(header->children().back().get(), m1);
        doc.sendToBack({m1});
        QCOMPARE(header->children().front().get(), m1);
        // Five commands were run, two aligns, one resize and two changes of order, and each is one
        // undo step.
        for (int i = 0; i < 5; ++i)
            doc.undo();
        QCOMPARE(header->children().front().get(), m1); // the original order: Memo1 first
        QCOMPARE(m2->width(), mmToPx(70));
        QCOMPARE(m3->left(), 0.0);
    }

    void renameIsCheckedAndOpenKeepsTheLayoutOnAFailedRead()
    {
        LetterLayout l;
        ScriptedDialogs door;
        QTemporaryDir dir;
        const QString broken = dir.filePath(QStringLiteral("broken.fr3"));
        QFile f(broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Breaks off inside a tag, so the reader has to fail with part of the report already read.
        f.write("<?xml version=\"1.0\"?><TfrxReport><TfrxReportPage");
        f.close();
        door.files << broken;
        DesignerWindow w(l.report, DesignerSettings(), door.dialogs());
        auto* memo = l.report.findObject(u"Memo3");
        // Memo1 is already taken, and the next name starts with a digit; both have to throw and
        // leave the old name.
        QVERIFY_THROWS_EXCEPTION(std::exception, w.document().rename(memo, QStringLiteral("Memo1")));
        QVERIFY_THROWS_EXCEPTION(std::exception, w.document().rename(memo, QStringLiteral("1abc")));
        QCOMPARE(memo->name(), QStringLiteral("Memo3"));
        w.action(QStringLiteral("actOpen"))->trigger();
        QCOMPARE(door.errors.size(), 1);
        // The same pointer as before: a failed open must not have replaced the objects of the
        // report that is on screen.
        QCOMPARE(l.report.findObject(u"Memo3"), memo);
    }

    void previewOpensOverTheDesignerOrSaysWhyNot()
    {
        LetterLayout l;
        ScriptedDialogs door;
        DesignerWindow w(l.report, DesignerSettings(), door.dialogs());
        w.show();
        w.action(QStringLiteral("actPreview"))->trigger();
        // The preview is found as a child of the designer, which is how the test reaches a window
        // it did not create.
        auto* preview = w.findChild<PreviewWindow*>();
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
        QVERIFY(preview->preparedReport().pageCount() >= 1);
        preview->close();
        QApplication::processEvents();
        // A layout the engine cannot prepare: the reason reaches the door, no preview opens.
        l.report.setScriptText(QStringLiteral("begin\r\n  x := ;\r\nend."));
        w.action(QStringLiteral("actPreview"))->trigger();
        QCOMPARE(door.errors.size(), 1);
        // The first preview may still exist as a closed child, so either none or a hidden one is
        // accepted.
        QVERIFY(!w.findChild<PreviewWindow*>() || !w.findChild<PreviewWindow*>()->isVisible());
    }

    void pagesComeAndGoWithUndo()
    {
        LetterLayout l;
        ScriptedDialogs door;
        DesignerWindow w(l.report, DesignerSettings(), door.dialogs());
        w.action(QStringLiteral("actInsertPage"))->trigger();
        QCOMPARE(w.pageTabs()->count(), 2);
        ReportPage* second = l.report.pages().back();
        // Inserting a page also shows it, and so the band added next goes to the second page.
        QCOMPARE(w.canvas()->page(), second);
        QCOMPARE(second->paperWidth(), 210.0); // the settings' paper, not the first page's
        w.action(QStringLiteral("actBand_TfrxMasterData"))->trigger();
        QCOMPARE(w.document().selection().front()->parent(), second);
        // Two steps back: the band first, then the page that held it. The canvas has to return to
        // the first page, because the one it showed is gone.
        w.action(QStringLiteral("actUndo"))->trigger();
        w.action(QStringLiteral("actUndo"))->trigger();
        QCOMPARE(w.pageTabs()->count(), 1);
        QCOMPARE(w.canvas()->page(), l.report.pages().front());
        w.action(QStringLiteral("actRedo"))->trigger();
        QCOMPARE(w.pageTabs()->count(), 2);
        // Pages are counted from zero, so this shows the second one, which the delete then
        // removes.
        w.showPage(1);
        w.action(QStringLiteral("actDeletePage"))->trigger();
        QCOMPARE(l.report.pages().size(), size_t(1));
        w.action(QStringLiteral("actDeletePage"))->trigger(); // the last page stays
        QCOMPARE(door.errors.size(), 1);
        QCOMPARE(l.report.pages().size(), size_t(1));
    }

    // Menus take their entries when first opened; each entry appears once, in order, submenus too.
    void menusShowTheirEntriesWhenOpened()
    {
        LetterLayout l;
        ScriptedDialogs door;
        DesignerWindow w(l.report, DesignerSettings(), door.dialogs());
        w.show();
        auto* bar = w.findChild<QMenuBar*>();
        QVERIFY(bar);
        // Turns a menu into a list that can be compared: a dash for a separator, the title for a
        // submenu and the object name for an action.
        auto names = [](const QMenu* m) {
            QStringList out;
            for (const QAction* a : m->actions())
                out << (a->isSeparator() ? QStringLiteral("-") : a->menu() ? a->menu()->title() : a->objectName());
            return out;
        };
        // Popping the menu up is what makes it fill itself; it is closed at once because its
        // entries stay.
        auto open = [](QMenu* m) {
            m->popup(QPoint(10, 10));
            m->close();
        };
        QMenu* file = bar->actions().at(0)->menu();
        QMenu* insert = bar->actions().at(2)->menu();
        // Opened twice, since filling on each opening would list the entries double.
        open(file);
        open(file);
        QCOMPARE(names(file), QStringList({QStringLiteral("actNew"), QStringLiteral("actOpen"), QStringLiteral("actSave"),
                                           QStringLiteral("actSaveAs"), QStringLiteral("-"), QStringLiteral("actPreview"),
                                           QStringLiteral("-"), QStringLiteral("actClose")}));
        open(insert);
        QCOMPARE(names(insert).first(), QStringLiteral("&Band"));
        QMenu* bands = insert->actions().first()->menu();
        open(bands);
        QCOMPARE(bands->actions().size(), 15);
        QCOMPARE(bands->actions().first(), w.action(QStringLiteral("actBand_TfrxReportTitle")));
        // Shortcuts work before any menu was opened.
        QCOMPARE(w.action(QStringLiteral("actUndo"))->shortcut(), QKeySequence(QKeySequence::Undo));
        // A shortcut in a menu that is still empty could not fire, so the action has to be
        // attached to the window itself.
        QVERIFY(w.actions().contains(w.action(QStringLiteral("actUndo"))));
    }

    void opensSampleLayouts()
    {
        const QDir dir(QStringLiteral(VGN_FR3_SAMPLES));
        const QStringList files = dir.entryList({QStringLiteral("*.fr3")}, QDir::Files);
        if (files.isEmpty())
            VGN_SKIP_MISSING("the public sample layouts in " VGN_FR3_SAMPLES);
        for (const QString& name : files) {
            Report r;
            LayoutReader().readFile(dir.filePath(name), r);
            // The report is written once after reading, and the check below compares with that and
            // not with the file, so differences in how the sample was formatted do not matter.
            const QByteArray before = saved(r);
            ScriptedDialogs door;
            DesignerWindow w(r, DesignerSettings(), door.dialogs());
            w.show();
            // Grabbing the window makes it paint, so the canvas has to draw whatever the sample
            // contains.
            QVERIFY(!w.grab().isNull());
            w.runCheck();
            QCOMPARE(saved(r), before); // opening and checking change nothing
        }
    }
};

// Creates a full QApplication, which the widgets and the clipboard in these tests need.
QTEST_MAIN(DesignerTest)
#include "designer_test.moc"
