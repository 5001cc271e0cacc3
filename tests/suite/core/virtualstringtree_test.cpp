// The string tree's core: nodes with their records and depth, batched updates announced
// once, clearing, and the text, image, font and double-click events as a view sees them.
#include "suite/core/VirtualStringTree.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace vgn::suite;

namespace {

// Holds a QString, so a node's record has to be properly constructed and destroyed; raw zeroed
// memory would not do.
struct Rec
{
    int code = 0;
    QString name;
};

} // namespace

// Each test builds its own tree, so neither nodes nor handlers carry over.
class VirtualStringTreeTest : public QObject
{
    Q_OBJECT
private slots:
    void nodesOwnRecordsAndKnowTheirDepth();
    void batchIsAnnouncedOnceAtTheOutermostEnd();
    void insertsOutsideABatchAreAnnouncedPerNode();
    void clearDropsNodesAndFocus();
    void rolesComeFromTheEvents();
    void doubleClickPassesTheTreeAsSender();
};

void VirtualStringTreeTest::nodesOwnRecordsAndKnowTheirDepth()
{
    VirtualStringTree tree;
    // The tester follows the model's signals and checks rows, parents and indexes after each
    // change; in this mode an inconsistency fails the test.
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // The record type is set before the first addChild, so the nodes added below carry a Rec.
    tree.setNodeDataType<Rec>();
    QCOMPARE(tree.nodeDataSize(), int(sizeof(Rec)));

    // Builds a chain of three nodes and a second top-level one: 2 at the root, 4 in total, with
    // levels counted from 0.
    VirtualNode* root = tree.addChild(nullptr);
    VirtualNode* child = tree.addChild(root);
    VirtualNode* grandChild = tree.addChild(child);
    tree.addChild(nullptr);

    QCOMPARE(VirtualStringTree::getNodeLevel(root), 0);
    QCOMPARE(VirtualStringTree::getNodeLevel(child), 1);
    QCOMPARE(VirtualStringTree::getNodeLevel(grandChild), 2);
    QCOMPARE(tree.rootNodeCount(), 2);
    QCOMPARE(tree.totalCount(), 4);
    QCOMPARE(child->parent(), root);
    QCOMPARE(tree.rowCount(tree.indexFromNode(root)), 1);

    Rec* r = VirtualStringTree::getNodeData<Rec>(child);
    QVERIFY(r);
    QCOMPARE(r->code, 0); // value-initialised
    // Writes through the pointer and reads through a second lookup, which shows that the pointer
    // leads to the node's own record and not to a copy.
    r->code = 42;
    QCOMPARE(VirtualStringTree::getNodeData<Rec>(child)->code, 42);
    // Asking for a type other than the one stored gives null instead of reading the record's bytes
    // as an int.
    QCOMPARE(VirtualStringTree::getNodeData<int>(child), nullptr); // another record type
    QCOMPARE(VirtualStringTree::getNodeData<Rec>(nullptr), nullptr);
    QCOMPARE(tree.nodeFromIndex(tree.indexFromNode(grandChild)), grandChild);
}

void VirtualStringTreeTest::batchIsAnnouncedOnceAtTheOutermostEnd()
{
    VirtualStringTree tree;
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy resets(&tree, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&tree, &QAbstractItemModel::rowsInserted);

    // Two begins need two ends: the first endUpdate only lowers the nesting, and the second
    // announces the whole batch as one model reset.
    tree.beginUpdate();
    tree.beginUpdate();
    tree.clear();
    // Adds 100 top-level nodes with one child each, so 200 nodes raise no rowsInserted signal.
    for (int i = 0; i < 100; ++i)
        tree.addChild(tree.addChild(nullptr));
    tree.endUpdate();
    QCOMPARE(resets.count(), 0);
    QVERIFY(tree.isUpdating());
    tree.endUpdate();
    QVERIFY(!tree.isUpdating());
    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserts.count(), 0);
    // Without a parent, rowCount counts top-level nodes only, hence 100 and not 200.
    QCOMPARE(tree.rowCount(), 100);
    tree.endUpdate(); // an unmatched end is harmless
    QCOMPARE(resets.count(), 1);
}

void VirtualStringTreeTest::insertsOutsideABatchAreAnnouncedPerNode()
{
    VirtualStringTree tree;
    QAbstractItemModelTester tester(&tree, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QSignalSpy inserts(&tree, &QAbstractItemModel::rowsInserted);
    VirtualNode* root = tree.addChild(nullptr);
    tree.addChild(root);
    tree.addChild(root);
    QCOMPARE(inserts.count(), 3);
    // The signal carries parent, first and last row. The third insert is root's second child, so
    // its parent is root's index and its first row is 1.
    QCOMPARE(inserts.at(2).at(0).value<QModelIndex>(), tree.indexFromNode(root));
    QCOMPARE(inserts.at(2).at(1).toInt(), 1);
}

void VirtualStringTreeTest::clearDropsNodesAndFocus()
{
    VirtualStringTree tree;
    tree.setNodeDataType<Rec>();
    VirtualNode* root = tree.addChild(nullptr);
    tree.addChild(root);
    // Focus is a pointer to a node, so clear has to reset it or it would point to a node that is
    // gone.
    tree.setFocusedNode(root);
    tree.clear();
    QCOMPARE(tree.focusedNode(), nullptr);
    QCOMPARE(tree.rowCount(), 0);
    QCOMPARE(tree.totalCount(), 0);
}

void VirtualStringTreeTest::rolesComeFromTheEvents()
{
    VirtualStringTree tree;
    tree.setNodeDataType<Rec>();
    QImage red(16, 16, QImage::Format_ARGB32);
    red.fill(Qt::red);
    QImage blue(16, 16, QImage::Format_ARGB32);
    blue.fill(Qt::blue);
    tree.setImages({red, blue});

    VirtualNode* n = tree.addChild(nullptr);
    VirtualStringTree::getNodeData<Rec>(n)->name = QStringLiteral("Nombre");
    QList<int> columnsAsked;
    // Records the columns asked for, so the test can check that one read of the display role calls
    // the handler exactly once, for column 0.
    tree.onGetText = [&](VirtualStringTree& s, VirtualNode* node, int column, VstTextType, QString& text) {
        QCOMPARE(&s, &tree);
        columnsAsked << column;
        text = VirtualStringTree::getNodeData<Rec>(node)->name;
    };
    // Index 0 is the red image and 1 the blue one, so the colour returned tells which kind the
    // tree asked for.
    tree.onGetImageIndex = [](VirtualStringTree&, VirtualNode*, VstImageKind kind, int, bool&, int& index) {
        index = kind == VstImageKind::Selected ? 1 : 0;
    };
    tree.onPaintText = [](VirtualStringTree&, QFont& f, VirtualNode*, int, VstTextType) { f.setPointSize(8); };

    const QModelIndex i = tree.indexFromNode(n);
    QCOMPARE(tree.data(i, Qt::DisplayRole).toString(), QStringLiteral("Nombre"));
    QCOMPARE(columnsAsked, QList<int>{0});
    QCOMPARE(tree.data(i, Qt::DecorationRole).value<QImage>(), red);
    // The spy starts after the first reads, so it counts only what the selection causes: one
    // dataChanged, after which the same index gives the blue image.
    QSignalSpy changed(&tree, &QAbstractItemModel::dataChanged);
    tree.setSelected(n, true);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(tree.data(i, Qt::DecorationRole).value<QImage>(), blue);
    QCOMPARE(tree.data(i, Qt::FontRole).value<QFont>().pointSize(), 8);
    // No width was set in this test, so 280 is the tree's default.
    QCOMPARE(tree.columnWidth(0), 280);

    // An index outside the image list shows no image rather than failing.
    tree.onGetImageIndex = [](VirtualStringTree&, VirtualNode*, VstImageKind, int, bool&, int& index) { index = 9; };
    QVERIFY(!tree.data(i, Qt::DecorationRole).isValid());
}

void VirtualStringTreeTest::doubleClickPassesTheTreeAsSender()
{
    VirtualStringTree tree;
    tree.dblClick(); // no handler: nothing happens
    // Starts as null, so the comparison at the end also fails if the handler is never called.
    QObject* seen = nullptr;
    tree.onDblClick = [&](QObject* sender) { seen = sender; };
    tree.dblClick();
    QCOMPARE(seen, &tree);
}

// QFont needs a GUI application, which this macro creates.
QTEST_MAIN(VirtualStringTreeTest)
#include "virtualstringtree_test.moc"
