// The string tree on screen, driven by real mouse and key events: a double click that loads
// a level opens it, an entry that may have children shows its arrow before its level is
// read and opens by the arrow keys, and the keys move through the tree as on any tree.
#include "suite/core/ApplicationObject.h"
#include "suite/core/DialogService.h"
#include "suite/core/VirtualStringTree.h"
#include "suite/widgets/VirtualStringTreeView.h"

#include <QImage>
#include <stdexcept>
#include <QTest>

using namespace vgn;
using suite::VirtualNode;
using suite::VirtualStringTree;

// Checks a tree view over a small catalogue whose levels are read only when they are wanted. A
// double click or Enter reaches onDblClick, while opening an unread entry that is marked as having
// children reaches onInitChildren; both end in the same load, which fills a level once. The tests
// send events to the view, then compare expansion, current entry, child counts and, for the
// arrows, painted pixels. Each test builds its own catalogue and waits until the window is exposed
// before sending input.
class VirtualStringTreeViewTest : public QObject
{
    Q_OBJECT
private slots:
    void doubleClickThatLoadsALevelOpensIt();
    void doubleClickOnAnOpenGroupClosesIt();
    void entryThatMayHaveChildrenShowsItsArrow();
    void emptyLevelLosesItsArrowOnceOpened();
    void keysMoveOpenAndClose_data();
    void keysMoveOpenAndClose();
    void failedLoadIsShownAndKeepsWhatItAdded();
};

namespace {

// The data kept in each tree node. A group is an entry whose name is a key in the catalogue's
// levels, even if that level is empty; loaded is set by the first read and stops a second one.
struct Entry
{
    QString name;
    bool group = false;
    bool loaded = false;
};

// A catalogue read level by level, as the relations tree is: roots A, B, C, D; A has three
// fields, B a group B1 and a field, D two fields that a count has not announced.
struct Catalogue
{
    Catalogue()
    {
        // Has to come before the first addChild, because add writes an Entry into the node it has
        // just created.
        tree.setNodeDataType<Entry>();
        tree.onGetText = [](VirtualStringTree&, VirtualNode* n, int, suite::VstTextType, QString& text) {
            text = VirtualStringTree::getNodeData<Entry>(n)->name;
        };
        // Counts every call, also for fields and for levels already read, so the tests can tell
        // this path from onInitChildren. The node to load is the focused one, which the click or
        // key has made current.
        tree.onDblClick = [this](QObject*) {
            ++dblClicks;
            load(tree.focusedNode());
        };
        tree.onInitChildren = [this](VirtualStringTree&, VirtualNode* n) { load(n); };
        for (const char* root : {"A", "B", "C", "D"})
            add(nullptr, QLatin1String(root));
        // The roots are in place before the view receives the tree and is shown.
        view.setTree(&tree);
        view.resize(300, 400);
        view.show();
    }
    VirtualNode* add(VirtualNode* parent, const QString& name)
    {
        VirtualNode* n = tree.addChild(parent);
        Entry* e = VirtualStringTree::getNodeData<Entry>(n);
        e->name = name;
        e->group = levels.contains(name);
        // Decides whether an arrow is announced. A is a group with fields, so it is; C is no
        // group; E has an empty level; D has two fields but is left out by name, to play the entry
        // whose children nobody announced.
        tree.setHasChildren(n, e->group && name != QLatin1String("D") && !levels.value(name).isEmpty());
        return n;
    }
    // Does nothing without an entry, for a field, or for a level already read, so both handlers
    // may call it for the same node.
    void load(VirtualNode* n)
    {
        Entry* e = VirtualStringTree::getNodeData<Entry>(n);
        if (!e || !e->group || e->loaded)
            return;
        // Set before the children are added, so a call that arrives while they are being added
        // finds nothing left to do.
        e->loaded = true;
        for (const QString& child : levels.value(e->name))
            add(n, child);
    }
    // Searches depth first, testing an entry before its children, and sees only nodes already
    // read: B1 gives null until B has been loaded. Without a starting node it begins at the roots.
    VirtualNode* node(const QString& name, VirtualNode* under = nullptr) const
    {
        const int count = under ? under->childCount() : tree.rootNodeCount();
        for (int i = 0; i < count; ++i) {
            VirtualNode* n = under ? under->child(i) : tree.rootNode(i);
            if (VirtualStringTree::getNodeData<Entry>(n)->name == name)
                return n;
            if (VirtualNode* found = node(name, n))
                return found;
        }
        return nullptr;
    }
    QModelIndex index(const QString& name) const { return tree.indexFromNode(node(name)); }
    // The point is in viewport coordinates, which is why mouse events go to the viewport and not
    // to the view. The entry must be showing, as one inside a closed group has no rectangle.
    QPoint centre(const QString& name) const { return view.visualRect(index(name)).center(); }
    // The branch area left of an entry, where its arrow is drawn.
    QImage branch(const QString& name)
    {
        const QRect item = view.visualRect(index(name));
        // The strip ends where the item begins, so the name is left out and two roots can be
        // compared by their arrows alone.
        return view.viewport()->grab(QRect(0, item.top(), item.left(), item.height())).toImage();
    }

    QMap<QString, QStringList> levels{{QStringLiteral("A"), {"A1", "A2", "A3"}},
                                      {QStringLiteral("B"), {"B1", "B2"}},
                                      {QStringLiteral("B1"), {"B1a"}},
                                      {QStringLiteral("D"), {"D1", "D2"}},
                                      {QStringLiteral("E"), {}}};
    VirtualStringTree tree;
    // Declared after the tree so that it is destroyed first, while the tree it shows still exists.
    suite::VirtualStringTreeView view;
    int dblClicks = 0;
};

} // namespace

void VirtualStringTreeViewTest::doubleClickThatLoadsALevelOpensIt()
{
    Catalogue c;
    QVERIFY(QTest::qWaitForWindowExposed(&c.view));
    // D has no children and no arrow at this point; the handler adds two, and the view then has to
    // open the entry by itself.
    QTest::mouseDClick(c.view.viewport(), Qt::LeftButton, {}, c.centre(QStringLiteral("D")));
    QCOMPARE(c.dblClicks, 1);
    QCOMPARE(c.node(QStringLiteral("D"))->childCount(), 2);
    QVERIFY(c.view.isExpanded(c.index(QStringLiteral("D"))));
    QVERIFY(c.view.visualRect(c.index(QStringLiteral("D2"))).isValid());
    // A field's double click reaches the handler and opens nothing.
    QTest::mouseDClick(c.view.viewport(), Qt::LeftButton, {}, c.centre(QStringLiteral("D1")));
    // The count is cumulative: one for D and one for D1.
    QCOMPARE(c.dblClicks, 2);
    QCOMPARE(c.tree.focusedNode(), c.node(QStringLiteral("D1")));
}

void VirtualStringTreeViewTest::doubleClickOnAnOpenGroupClosesIt()
{
    Catalogue c;
    QVERIFY(QTest::qWaitForWindowExposed(&c.view));
    QTest::mouseDClick(c.view.viewport(), Qt::LeftButton, {}, c.centre(QStringLiteral("A")));
    QVERIFY(c.view.isExpanded(c.index(QStringLiteral("A"))));
    QCOMPARE(c.node(QStringLiteral("A"))->childCount(), 3);
    QTest::mouseDClick(c.view.viewport(), Qt::LeftButton, {}, c.centre(QStringLiteral("A")));
    QVERIFY(!c.view.isExpanded(c.index(QStringLiteral("A"))));
    // Closing hides the children without removing them. The second double click also calls load,
    // but the loaded mark keeps the count at 3 instead of 6.
    QCOMPARE(c.node(QStringLiteral("A"))->childCount(), 3);
    QCOMPARE(c.dblClicks, 2);
}

void VirtualStringTreeViewTest::entryThatMayHaveChildrenShowsItsArrow()
{
    // With the mouse elsewhere: a group not read yet has an arrow, a field has none.
    Catalogue c;
    QVERIFY(QTest::qWaitForWindowExposed(&c.view));
    // Parks the pointer near the lower edge of the 300 by 400 view, so that hover painting does
    // not alter the rows compared.
    QTest::mouseMove(c.view.viewport(), QPoint(250, 390));
    // With no child nodes yet, the arrow can only come from the announcement made in add.
    QCOMPARE(c.node(QStringLiteral("A"))->childCount(), 0);
    QVERIFY(c.branch(QStringLiteral("A")) != c.branch(QStringLiteral("C")));
    QCOMPARE(c.branch(QStringLiteral("A")), c.branch(QStringLiteral("B")));
}

void VirtualStringTreeViewTest::emptyLevelLosesItsArrowOnceOpened()
{
    Catalogue c;
    VirtualNode* e = c.add(nullptr, QStringLiteral("E"));
    // Needed because add announces nothing for an empty level.
    c.tree.setHasChildren(e, true); // announced by a count, gone when read
    QVERIFY(QTest::qWaitForWindowExposed(&c.view));
    c.view.setCurrentIndex(c.index(QStringLiteral("E")));
    // Opening E runs onInitChildren, which finds no names to add; the entry must then stop
    // claiming children.
    QTest::keyClick(&c.view, Qt::Key_Right);
    QCOMPARE(e->childCount(), 0);
    QVERIFY(!c.tree.hasChildren(c.index(QStringLiteral("E"))));
    c.view.clearSelection(); // a selected row's branch is painted as selected
    // Retries while events are processed, since the repaint without the arrow may come a little
    // after the key.
    QTRY_COMPARE(c.branch(QStringLiteral("E")), c.branch(QStringLiteral("C")));
}

void VirtualStringTreeViewTest::keysMoveOpenAndClose_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<QStringList>("open"); // groups open before the key
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QStringList>("expanded"); // groups open after the key
    QTest::addColumn<int>("dblClicks");

    const QStringList none;
    const QStringList a{QStringLiteral("A")};
    QTest::newRow("Right opens a closed group") << "A" << none << int(Qt::Key_Right) << "A" << a << 0;
    QTest::newRow("Right goes to the first child") << "A" << a << int(Qt::Key_Right) << "A1" << a << 0;
    // B must be open beforehand, because B1 does not exist until B's level is read.
    QTest::newRow("Right opens a closed subgroup")
        << "B1" << QStringList{"B"} << int(Qt::Key_Right) << "B1" << QStringList{"B", "B1"} << 0;
    QTest::newRow("Left goes to the parent") << "A2" << a << int(Qt::Key_Left) << "A" << a << 0;
    QTest::newRow("Left closes an open group") << "A" << a << int(Qt::Key_Left) << "A" << none << 0;
    QTest::newRow("Down goes into an open group") << "A" << a << int(Qt::Key_Down) << "A1" << a << 0;
    QTest::newRow("Down passes a closed group") << "A" << none << int(Qt::Key_Down) << "B" << none << 0;
    // With A open, the row above B is A's last field, not A itself.
    QTest::newRow("Up") << "B" << a << int(Qt::Key_Up) << "A3" << a << 0;
    QTest::newRow("Home") << "C" << a << int(Qt::Key_Home) << "A" << a << 0;
    QTest::newRow("End") << "A" << none << int(Qt::Key_End) << "D" << none << 0;
    // Enter goes through the double click handler, hence the 1; the arrow keys open a group
    // through onInitChildren and leave the count at 0.
    QTest::newRow("Enter opens a group") << "A" << none << int(Qt::Key_Return) << "A" << a << 1;
    QTest::newRow("Enter loads and opens an unannounced group")
        << "D" << none << int(Qt::Key_Enter) << "D" << QStringList{"D"} << 1;
    // The handler is called here too, but the level is already loaded, so closing the group is the
    // only visible change.
    QTest::newRow("Enter closes an open group") << "A" << a << int(Qt::Key_Return) << "A" << none << 1;
    QTest::newRow("Enter on a field") << "C" << none << int(Qt::Key_Return) << "C" << none << 1;
}

void VirtualStringTreeViewTest::keysMoveOpenAndClose()
{
    QFETCH(QString, start);
    QFETCH(QStringList, open);
    QFETCH(int, key);
    QFETCH(QString, current);
    QFETCH(QStringList, expanded);
    QFETCH(int, dblClicks);
    Catalogue c;
    QVERIFY(QTest::qWaitForWindowExposed(&c.view));
    // Expanding from code reads the level through onInitChildren, so the double click count is
    // still 0 when the key is sent. A parent has to be listed before its subgroup.
    for (const QString& group : open)
        c.view.expand(c.index(group));
    // Set after the expansion, because a start such as A2 or B1 exists only once its parent has
    // been read.
    c.view.setCurrentIndex(c.index(start));
    c.view.setFocus();

    QTest::keyClick(&c.view, Qt::Key(key));

    QCOMPARE(c.view.currentIndex(), c.index(current));
    // The view's current index and the tree's focused node are separate states and must agree
    // after every key.
    QCOMPARE(c.tree.focusedNode(), c.node(current));
    for (const char* group : {"A", "B", "B1", "D"}) {
        const QString name = QString::fromLatin1(group);
        // B1 is skipped in the cases that never read B.
        if (c.node(name))
            QCOMPARE(c.view.isExpanded(c.index(name)), expanded.contains(name));
    }
    QCOMPARE(c.dblClicks, dblClicks);
    for (const QString& group : expanded)
        QVERIFY(c.node(group)->childCount() > 0);
}

void VirtualStringTreeViewTest::failedLoadIsShownAndKeepsWhatItAdded()
{
    // The application object takes ownership just below; the plain pointer is kept only to read
    // the recorded texts, and is valid while that service stays installed.
    auto* dialogs = new suite::ScriptedDialogService;
    suite::ApplicationObject::instance().setDialogs(std::unique_ptr<suite::DialogService>(dialogs));
    Catalogue c;
    // Replaces the catalogue's own handler: one child is added and then the load fails, as a
    // connection lost halfway would.
    c.tree.onDblClick = [&c](QObject*) {
        c.add(c.tree.focusedNode(), QStringLiteral("D1"));
        throw std::runtime_error("El servidor de aplicaciones no responde");
    };
    QVERIFY(QTest::qWaitForWindowExposed(&c.view));
    QTest::mouseDClick(c.view.viewport(), Qt::LeftButton, {}, c.centre(QStringLiteral("D")));
    // The exception must not leave the event handler; its text has to arrive as a single message.
    QCOMPARE(dialogs->texts(), QStringList{QStringLiteral("El servidor de aplicaciones no responde")});
    QCOMPARE(c.node(QStringLiteral("D"))->childCount(), 1);
    // The child added before the failure stays, and D opens to show it.
    QVERIFY(c.view.isExpanded(c.index(QStringLiteral("D"))));
}

QTEST_MAIN(VirtualStringTreeViewTest)
#include "virtualstringtreeview_test.moc"
