// The designer's tool bar, zoom field and data tree: what these widgets draw themselves looks
// and acts as the standard widgets do, and the zoom typed or picked is the zoom the page takes.
#include "designer_fixtures.h"
#include "quiet_dialogs.h"

#include "report/designer/DataTree.h"
#include "report/designer/DesignerWindow.h"
#include "report/designer/PageCanvas.h"
#include "report/designer/ScrollBarStyle.h"
#include "report/designer/ToolStrip.h"
#include "report/designer/ZoomField.h"

#include <QAccessible>
#include <QAction>
#include <QListWidget>
#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace vgn::report;
using vgn::testing::LetterLayout;
using vgn::testing::quietDialogs;

class WindowChromeTest : public QObject
{
    Q_OBJECT
private slots:
    // Each button looks exactly as a tool button of the same action, size and state.
    void buttonsLookAsToolButtons()
    {
        ToolStrip strip;
        auto* plain = new QAction(QStringLiteral("&Save"), &strip);
        auto* off = new QAction(QStringLiteral("Undo"), &strip);
        off->setEnabled(false);
        auto* on = new QAction(QStringLiteral("Snap"), &strip);
        on->setCheckable(true);
        on->setChecked(true);
        strip.addActions({plain, off, on});
        strip.resize(strip.sizeHint());
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        const QImage drawn = strip.grab().toImage();
        for (QAction* a : {plain, off, on}) {
            const QRect r = strip.buttonRect(a);
            QVERIFY(!r.isEmpty());
            QToolButton button;
            button.setAutoRaise(true);
            button.setToolButtonStyle(Qt::ToolButtonTextOnly);
            button.setDefaultAction(a);
            button.setFixedSize(r.size());
            QCOMPARE(drawn.copy(r), button.grab().toImage());
        }
        // Its width is what the tool button asks for.
        QToolButton measured;
        measured.setToolButtonStyle(Qt::ToolButtonTextOnly);
        measured.setDefaultAction(plain);
        QCOMPARE(strip.buttonRect(plain).size(), measured.sizeHint());
    }

    // A click triggers the action once; a press let go elsewhere, or on a disabled action, none.
    void clicksTriggerTheirAction()
    {
        ToolStrip strip;
        auto* first = new QAction(QStringLiteral("First"), &strip);
        auto* second = new QAction(QStringLiteral("Second"), &strip);
        strip.addActions({first, second});
        strip.resize(strip.sizeHint());
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QSignalSpy one(first, &QAction::triggered), two(second, &QAction::triggered);
        const QPoint a = strip.buttonRect(first).center(), b = strip.buttonRect(second).center();
        QTest::mouseClick(&strip, Qt::LeftButton, {}, a);
        QCOMPARE(one.count(), 1);
        QTest::mousePress(&strip, Qt::LeftButton, {}, a);
        QTest::mouseRelease(&strip, Qt::LeftButton, {}, b);
        QCOMPARE(one.count(), 1);
        QCOMPARE(two.count(), 0);
        second->setEnabled(false);
        QTest::mouseClick(&strip, Qt::LeftButton, {}, b);
        QCOMPARE(two.count(), 0);
        // A renamed action gets a button of its new width; a hidden one none.
        const int before = strip.buttonRect(second).left();
        first->setText(QStringLiteral("A much longer first"));
        QVERIFY(strip.buttonRect(second).left() > before);
        first->setVisible(false);
        QVERIFY(strip.buttonRect(first).isEmpty());
        QCOMPARE(strip.actionAt(strip.buttonRect(second).center()), second);
        // Assistive tools read the buttons: their texts and states.
        QAccessibleInterface* bar = QAccessible::queryAccessibleInterface(&strip);
        QVERIFY(bar && bar->role() == QAccessible::ToolBar && bar->childCount() == 2);
        QCOMPARE(bar->child(1)->text(QAccessible::Name), QStringLiteral("Second"));
        QVERIFY(bar->child(1)->state().disabled && bar->child(0)->state().invisible);
    }

    // The zoom typed (with or without the sign) or picked is the page's zoom; a zoom out of
    // range shows as the nearest one the page takes, and text that is no zoom changes nothing.
    void zoomFieldSetsThePageZoom()
    {
        LetterLayout l;
        DesignerWindow w(l.report, DesignerSettings(), quietDialogs());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* field = w.findChild<ZoomField*>(QStringLiteral("ZoomBox"));
        QVERIFY(field);
        QCOMPARE(field->text(), QStringLiteral("100%"));
        const auto type = [&](const QString& text) {
            field->setFocus();
            field->selectAll();
            QTest::keyClicks(field, text);
            QTest::keyClick(field, Qt::Key_Return);
        };
        const struct
        {
            const char* typed;
            double zoom;
            const char* shown;
        } cases[] = {{"150", 1.5, "150%"}, {"80%", 0.8, "80%"}, {"5000", 8.0, "800%"}, {"0", 8.0, "800%"}, {"abc", 8.0, "800%"}};
        for (const auto& c : cases) {
            type(QString::fromLatin1(c.typed));
            QCOMPARE(w.canvas()->zoom(), c.zoom);
            QCOMPARE(field->text(), QString::fromLatin1(c.shown));
        }
        field->presetMenu()->actions().at(1)->trigger(); // 75%
        QCOMPARE(w.canvas()->zoom(), 0.75);
        QCOMPARE(field->text(), QStringLiteral("75%"));
        w.action(QStringLiteral("actZoomIn"))->trigger();
        QCOMPARE(field->text(), QStringLiteral("94%"));
    }
    // The tree's rows look exactly as a tree widget of the same entries draws them: open and
    // closed parents, the current row highlighted, texts cut at the edge.
    void dataTreeLooksAsATreeWidget()
    {
        LetterLayout l;
        DataTree tree;
        tree.rebuild(l.report);
        tree.resize(100, 300); // narrow enough to cut the longer texts
        QTreeWidget reference;
        reference.setHeaderHidden(true);
        reference.resize(tree.size());
        reference.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const auto copy = [&](const auto& self, QTreeWidgetItem* parent, const DataTree::Entry& e) -> QTreeWidgetItem* {
            auto* item = parent ? new QTreeWidgetItem(parent, {e.text()}) : new QTreeWidgetItem(&reference, {e.text()});
            if (e.isGrey())
                item->setForeground(0, Qt::gray);
            for (const auto& child : e.children())
                self(self, item, *child);
            item->setExpanded(e.isExpanded());
            return item;
        };
        for (const auto& section : tree.sections())
            copy(copy, nullptr, *section);
        const DataTree::Entry* field = tree.find(QStringLiteral("Datasets"), QStringLiteral("Empleados"), QStringLiteral("COD_EMPL"));
        QVERIFY(field);
        tree.setCurrentEntry(field);
        reference.setCurrentItem(reference.topLevelItem(0)->child(0)->child(0));
        tree.setExpanded(tree.sections()[2].get(), false); // the functions closed
        reference.topLevelItem(2)->setExpanded(false);
        tree.show();
        reference.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree) && QTest::qWaitForWindowExposed(&reference));
        QCOMPARE(tree.viewport()->grab().toImage(), reference.viewport()->grab().toImage());
    }

    // Keys, clicks and double clicks do what they do in a tree view; a double click or Enter on
    // an entry with a text for memos asks for it, and typing finds an entry by its first letters.
    void dataTreeKeysAndClicks()
    {
        LetterLayout l;
        DataTree tree;
        tree.rebuild(l.report);
        tree.resize(220, 300);
        tree.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tree));
        QSignalSpy inserted(&tree, &DataTree::insertRequested);
        const DataTree::Entry* variables = tree.sections()[1].get();
        const DataTree::Entry* category = variables->children().front().get();
        const DataTree::Entry* variable = category->children().front().get();
        tree.setFocus();
        tree.setCurrentEntry(variables);
        QTest::keyClick(&tree, Qt::Key_Left); // closes it
        QVERIFY(!variables->isExpanded());
        QTest::keyClick(&tree, Qt::Key_Right); // opens it
        QTest::keyClick(&tree, Qt::Key_Right); // to its first child
        QCOMPARE(tree.currentEntry(), category);
        QTest::keyClick(&tree, Qt::Key_Down);
        QCOMPARE(tree.currentEntry(), variable);
        QTest::keyClick(&tree, Qt::Key_Return);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.back().front().toString(), variable->insertText());
        QTest::mouseDClick(tree.viewport(), Qt::LeftButton, {}, tree.visualRect(variable).center());
        QCOMPARE(inserted.count(), 2);
        // A click on a parent's arrow closes it, the current entry going to the parent.
        const QRect row = tree.visualRect(category);
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, QPoint(row.left() - 10, row.center().y()));
        QVERIFY(!category->isExpanded());
        QCOMPARE(tree.currentEntry(), category);
        QVERIFY(tree.visualRect(variable).isEmpty());
        // Typing the first letters of an entry makes it current, opening nothing it is not in.
        tree.setCurrentEntry(tree.sections()[0].get());
        QTest::keyClicks(&tree, QStringLiteral("fu"));
        QCOMPARE(tree.currentEntry(), tree.sections()[2].get());
        QTest::keyClick(&tree, Qt::Key_End);
        QCOMPARE(tree.currentEntry(), tree.sections()[2]->children().back()->children().back().get());

        // Assistive tools read the tree as its rows shown: their texts, the current one, open and closed.
        QAccessibleInterface* shown = QAccessible::queryAccessibleInterface(&tree);
        QVERIFY(shown);
        QCOMPARE(shown->role(), QAccessible::Tree);
        QCOMPARE(shown->childCount(), tree.accessibleRowCount());
        QAccessibleInterface* last = shown->child(shown->childCount() - 1);
        QCOMPARE(last->text(QAccessible::Name), tree.currentEntry()->text());
        QVERIFY(last->state().selected);
        QAccessibleInterface* first = shown->child(0);
        QCOMPARE(first->text(QAccessible::Name), QStringLiteral("Datasets"));
        QVERIFY(first->state().expanded && !first->state().collapsed);
        QCOMPARE(shown->childAt(last->rect().center().x(), last->rect().center().y()), last);
    }
    // Until a check has run, the check panel is an empty panel that looks exactly as the empty
    // list; the first check puts the list in its place, at the same size.
    void checkPanelIsMadeWhenThereIsSomethingToList()
    {
        LetterLayout l;
        DesignerWindow w(l.report, DesignerSettings(), quietDialogs());
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        auto* before = w.findChild<QWidget*>(QStringLiteral("CheckPanel"));
        QVERIFY(before && !qobject_cast<QListWidget*>(before));
        const QRect place = before->geometry();
        const QImage empty = before->grab().toImage();
        QListWidget reference;
        reference.resize(place.size());
        reference.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        reference.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QCOMPARE(empty, reference.grab().toImage());
        w.action(QStringLiteral("actCheck"))->trigger();
        QListWidget* list = w.checkPanel();
        QCOMPARE(w.findChild<QWidget*>(QStringLiteral("CheckPanel")), list);
        QCOMPARE(list->geometry(), place);
        QVERIFY(list->isVisible() && list->count() > 0);
    }
    // A view's frame drawn as filled lines is the frame the style draws: at several sizes,
    // enabled and disabled, and in another palette.
    void viewFramesLookAsTheStyleDrawsThem()
    {
        QObject owner;
        ScrollBarStyle* style = ScrollBarStyle::forApplicationStyle(&owner);
        QVERIFY(style);
        QPalette tinted = QApplication::palette();
        tinted.setColor(QPalette::Window, QColor(200, 120, 40));
        for (const QSize size : {QSize(40, 30), QSize(280, 700), QSize(3, 3)})
            for (const bool enabled : {true, false})
                for (const bool tint : {false, true}) {
                    QListWidget drawn, reference;
                    drawn.setStyle(style);
                    for (QListWidget* l : {&drawn, &reference}) {
                        l->resize(size);
                        l->setEnabled(enabled);
                        if (tint)
                            l->setPalette(tinted);
                    }
                    QCOMPARE(drawn.grab().toImage(), reference.grab().toImage());
                }
    }
};

QTEST_MAIN(WindowChromeTest)
#include "window_chrome_test.moc"
