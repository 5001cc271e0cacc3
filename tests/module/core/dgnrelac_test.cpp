// The relations catalogue tree on SQLite and PostgreSQL: roots loaded in one batch,
// children added once per (parent, code) pair, images by child count and depth, texts,
// and the double click handed on to the screen.
#include "TestDatabase.h"

#include "data/SClientDataSet.h"
#include "data/SDCOMConnection.h"
#include "module/core/DGnRelac.h"
#include "suite/core/VirtualStringTree.h"

#include <QSignalSpy>
#include <QTest>
#include <stdexcept>

using namespace vgn::module;
using namespace vgn::suite;
using vgn::data::SDCOMConnection;
using vgn::testing::TestDatabase;

namespace {

// A small catalogue with the shapes the tree must cope with:
//   1 "  RAIZ UNO  " (padded) with children 10 (group), 11 (field, padded texts), 12 (empty group)
//   3 OTRA RAIZ with child 10 again (the same group at a second place)
//   2 VACIA: a root without children;  9 is no root (TIP_RELA X)
//   10 GRUPO has the children 101, 102
//   5 PROFUNDA -> 51 -> 52 -> 53 -> 54 -> 55 -> 56 -> 57 (field at depth 7)
struct Fixture
{
    // The rows go in before the connection is attached, so only what the tree code asks through
    // the connection lands in requests. Both lambdas of the fixture capture this, so a Fixture
    // must stay at its address while they can still run.
    explicit Fixture(const QString& backend) : db(backend)
    {
        db.createSchema();
        add(1, "G", "  RAIZ UNO  ", 0, "G");
        add(2, "G", "VACIA", 0, nullptr);
        add(3, "G", "OTRA RAIZ", 0, "G");
        add(9, "G", "NO RAIZ", 0, "X");
        add(10, "G", "GRUPO", 1, "G");
        add(10, "G", "GRUPO", 3, "G");
        add(11, "C", " Campo ", 1, nullptr, " BI_EMPLE A ", " a.cod_empl ", " A.X = 1 ", " AND 1=1 ");
        add(12, "G", "SIN HIJOS", 1, "G");
        add(101, "C", "Hijo Uno", 10, nullptr);
        add(102, "C", "Hijo Dos", 10, nullptr);
        add(5, "G", "PROFUNDA", 0, "G");
        // Each code takes the one before it as parent, except 51, which hangs under root 5. Code
        // 56 is thus a group at depth 6, and 57 is the only field of the chain.
        for (int code = 51; code <= 57; ++code)
            add(code, code == 57 ? "C" : "G", "NIVEL", code == 51 ? 5 : code - 1, nullptr);
        connection.attach(db.server());
        connection.onRequest = [this](const QString& what) { requests << what; };
    }
    void add(int opci, const char* tip, const char* nom, int ante, const char* tipRela, const char* tabl = nullptr,
             const char* camp = nullptr, const char* rela = nullptr, const char* rel1 = nullptr)
    {
        // A null pointer becomes an invalid QVariant, which stands for SQL NULL; an empty string
        // would be a different value, and root 2 is there to exercise the TIP_RELA IS NULL branch.
        auto text = [](const char* t) { return t ? QVariant(QString::fromUtf8(t)) : QVariant(); };
        db.exec(QStringLiteral("INSERT INTO GN_RELAC (COD_OPCI, TIP_OPCI, NOM_OPCI, COD_ANTE, TIP_RELA, NOM_TABL, "
                               "NOM_CAMP, NOM_RELA, NOM_REL1) VALUES (:P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, :P9)"),
                {opci, text(tip), text(nom), ante, text(tipRela), text(tabl), text(camp), text(rela), text(rel1)});
    }
    // Can be called again on the same fixture; nodes fetched before a reload must then be looked
    // up anew.
    void load()
    {
        relac.CargarArbol(&connection, &tree, [this](QObject* sender) { screenCalls << sender; });
    }
    // Throws when the code is not among the roots, so callers use the result without a check. The
    // child lookup returns null instead, which lets a test verify that a node is there.
    VirtualNode* root(int code) const
    {
        for (int i = 0; i < tree.rootNodeCount(); ++i)
            if (TDtmGnRelac::datosNodo(tree.rootNode(i))->COD_OPCI == code)
                return tree.rootNode(i);
        throw std::runtime_error("no such root");
    }
    static VirtualNode* child(VirtualNode* parent, int code)
    {
        for (int i = 0; i < parent->childCount(); ++i)
            if (TDtmGnRelac::datosNodo(parent->child(i))->COD_OPCI == code)
                return parent->child(i);
        return nullptr;
    }
    static QList<int> childCodes(VirtualNode* parent)
    {
        QList<int> codes;
        for (int i = 0; i < parent->childCount(); ++i)
            codes << TDtmGnRelac::datosNodo(parent->child(i))->COD_OPCI;
        return codes;
    }
    // The focus has to be set first, because dblClick takes no node and the handler works on the
    // focused one. Passing null gives a double click with nothing focused.
    void doubleClick(VirtualNode* node)
    {
        tree.setFocusedNode(node);
        tree.dblClick();
    }
    // The first number is the normal image, the second the selected one, both for column 0.
    QPair<int, int> images(VirtualNode* node) const
    {
        return {tree.imageIndex(node, VstImageKind::Normal, 0), tree.imageIndex(node, VstImageKind::Selected, 0)};
    }

    // Members are destroyed in reverse order: relac goes before the tree and connection it was
    // given, and the database outlives the connection attached to its server.
    TestDatabase db;
    SDCOMConnection connection;
    VirtualStringTree tree{nullptr, QStringLiteral("VstGnRelac")};
    TDtmGnRelac relac;
    QList<QObject*> screenCalls;
    QStringList requests;
};

} // namespace

// Qt Test runs the slots once per backend row of the global data. Each slot builds its own
// database, so no test depends on what another one left behind.
class DGnRelacTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data() { vgn::testing::addBackendRows(); }
    void rootsLoadInOneBatch();
    void nodeRecordsAreTrimmed();
    void childrenAreAddedOnce();
    void sameGroupAtTwoPlacesGetsChildrenOnce();
    void doubleClickIsPassedToTheScreen();
    void imagesFollowCountAndDepth();
    void textsAndFontOfColumnZeroOnly();
    void loadFailureStillEndsTheBatch();
    void reloadClearsTreeAndAddedChildren();
    void demoCatalogueRoots();
};

void DGnRelacTest::rootsLoadInOneBatch()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    // The spies must exist before the load. A batched load shows up as a single model reset, while
    // adding roots one by one would emit rowsInserted for them.
    QSignalSpy resets(&f.tree, &QAbstractItemModel::modelReset);
    QSignalSpy inserts(&f.tree, &QAbstractItemModel::rowsInserted);
    f.load();
    QCOMPARE(resets.count(), 1);
    QCOMPARE(inserts.count(), 0);
    QVERIFY(!f.tree.isUpdating());
    QList<int> roots;
    for (int i = 0; i < f.tree.rootNodeCount(); ++i)
        roots << TDtmGnRelac::datosNodo(f.tree.rootNode(i))->COD_OPCI;
    // Code 9 is dropped for its TIP_RELA X, and 2 stays although its TIP_RELA is NULL. Fields such
    // as 11 also have NULL there but are no roots, since their COD_ANTE is not 0.
    QCOMPARE(roots, (QList<int>{1, 2, 3, 5}));
    // The total equals the number of roots, so no children are loaded until a double click asks
    // for them.
    QCOMPARE(f.tree.totalCount(), 4);
    // One root query, then one count query per root.
    QCOMPARE(f.requests.count(QStringLiteral("DtsPGnRelac")), 1);
    QCOMPARE(f.requests.count(QStringLiteral("DtsPCountGnRelac")), 4);
    QCOMPARE(f.relac.QryGnRelac->sql().size(), 8);
    // Index 5 is the sixth of the eight lines. It ends in AND, so a following line has to complete
    // the condition; adding or moving lines shifts this index.
    QCOMPARE(f.relac.QryGnRelac->sql().at(5), QStringLiteral("WHERE (TIP_RELA = 'G' OR TIP_RELA IS NULL) AND "));
    QCOMPARE(f.relac.CdsNodosAgregados->recordCount(), 0); // roots are not recorded
}

void DGnRelacTest::nodeRecordsAreTrimmed()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.load();
    QCOMPARE(TDtmGnRelac::datosNodo(f.root(1))->NOM_OPCI, QStringLiteral("RAIZ UNO"));
    f.doubleClick(f.root(1));
    const TDatosNodoRelacion* d = TDtmGnRelac::datosNodo(Fixture::child(f.root(1), 11));
    // The lookup gives null if the double click loaded nothing, so this check has to come before
    // the record is read.
    QVERIFY(d);
    QCOMPARE(d->COD_OPCI, 11);
    QCOMPARE(d->TIP_OPCI, QStringLiteral("C"));
    QCOMPARE(d->NOM_OPCI, QStringLiteral("Campo"));
    QCOMPARE(d->NOM_TABL, QStringLiteral("BI_EMPLE A"));
    QCOMPARE(d->NOM_CAMP, QStringLiteral("a.cod_empl")); // trimmed, case kept
    QCOMPARE(d->NOM_RELA, QStringLiteral("A.X = 1"));
    QCOMPARE(d->NOM_REL1, QStringLiteral("AND 1=1"));
    QCOMPARE(d->COD_ANTE, 1);
    // The NULL column reads as an empty text; QString's comparison treats null and empty as equal.
    QCOMPARE(d->TIP_RELA, QString());
}

void DGnRelacTest::childrenAreAddedOnce()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.load();
    VirtualNode* r = f.root(1);
    f.doubleClick(r);
    QCOMPARE(Fixture::childCodes(r), (QList<int>{10, 11, 12}));
    f.doubleClick(r);
    QCOMPARE(Fixture::childCodes(r), (QList<int>{10, 11, 12}));
    // The row appears on the server after the children were loaded. The next double click queries
    // again and adds only the pair not yet recorded, (1, 13).
    f.add(13, "C", "NUEVO", 1, nullptr);
    f.doubleClick(r);
    QCOMPARE(Fixture::childCodes(r), (QList<int>{10, 11, 12, 13}));
    // Three pairs from the first double click plus one for 13; the repeated double click in
    // between recorded nothing.
    QCOMPARE(f.relac.CdsNodosAgregados->recordCount(), 4);
}

void DGnRelacTest::sameGroupAtTwoPlacesGetsChildrenOnce()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.load();
    f.doubleClick(f.root(1));
    // The pair (3, 10) differs from (1, 10), so recording the group under root 1 does not keep it
    // from appearing under root 3.
    f.doubleClick(f.root(3));
    // Code 10 delivered under two parents stands under each of them.
    VirtualNode* first = Fixture::child(f.root(1), 10);
    VirtualNode* second = Fixture::child(f.root(3), 10);
    QVERIFY(first && second);
    f.doubleClick(first);
    QCOMPARE(Fixture::childCodes(first), (QList<int>{101, 102}));
    // The second occurrence finds its children's pairs recorded and stays without them.
    f.doubleClick(second);
    // No child nodes stand here, yet the image check below still expects a folder: the image
    // follows the count of children in the catalogue, not the nodes loaded in the tree.
    QCOMPARE(second->childCount(), 0);
    // Both occurrences are groups with children: folder at depth 1.
    QCOMPARE(f.images(second), qMakePair(3, 3));
}

void DGnRelacTest::doubleClickIsPassedToTheScreen()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.load();
    f.doubleClick(f.root(1));
    QCOMPARE(f.screenCalls, QList<QObject*>{&f.tree}); // a group: children loaded and passed on
    const int nodes = f.tree.totalCount();
    // Cleared so that the check below sees only the requests made by the double click on the
    // field.
    f.requests.clear();

    f.doubleClick(Fixture::child(f.root(1), 11)); // a field: nothing loaded
    QCOMPARE(f.tree.totalCount(), nodes);
    QVERIFY(f.requests.isEmpty());
    // The count rises from 1 to 2: the screen hears of a field's double click too, even though the
    // tree loads nothing for it.
    QCOMPARE(f.screenCalls.size(), 2);

    f.doubleClick(nullptr); // no focused node
    QCOMPARE(f.tree.totalCount(), nodes);
    QCOMPARE(f.screenCalls.size(), 3);

    // Without a screen callback the tree's handler only loads.
    f.relac.CargarArbol(&f.connection, &f.tree, nullptr);
    QVERIFY(!f.relac.gDobleClick);
    // The reload replaced the nodes and forgot the recorded pairs, so the root is looked up again
    // and gets its three children back. The callback count staying at 3 shows that the earlier
    // callback is gone.
    f.doubleClick(f.root(1));
    QCOMPARE(f.root(1)->childCount(), 3);
    QCOMPARE(f.screenCalls.size(), 3);
}

void DGnRelacTest::imagesFollowCountAndDepth()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.load();
    QCOMPARE(f.images(f.root(1)), qMakePair(2, 2));
    QCOMPARE(f.images(f.root(2)), qMakePair(0, 1)); // a root without children looks like a field
    f.doubleClick(f.root(1));
    QCOMPARE(f.images(Fixture::child(f.root(1), 11)), qMakePair(0, 1));
    QCOMPARE(f.images(Fixture::child(f.root(1), 12)), qMakePair(0, 1)); // a group without children

    VirtualNode* node = f.root(5);
    QList<QPair<int, int>> seen{f.images(node)};
    for (int code = 51; code <= 57; ++code) {
        // Each level exists only after its parent was double-clicked, so the walk has to load and
        // descend step by step.
        f.doubleClick(node);
        node = Fixture::child(node, code);
        QVERIFY(node);
        seen << f.images(node);
    }
    // From depth 0 to 5 a node with children shows image depth + 2: the root 5 gives 2, and 55 at
    // depth 5 gives 7. Code 56 at depth 6 falls back to 0 for both states, and the childless 57
    // gets 0 and 1.
    const QList<QPair<int, int>> expected{{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7},
                                          {0, 0}, // depth 6 with children
                                          {0, 1}};
    QCOMPARE(seen, expected);
    // Eight images make 7 the highest index, the one used at depth 5.
    QCOMPARE(f.relac.ImgArbolReportes.size(), 8);
    for (const QImage& img : f.relac.ImgArbolReportes)
        QCOMPARE(img.size(), QSize(16, 16));
    QCOMPARE(f.tree.images().size(), 8);
}

void DGnRelacTest::textsAndFontOfColumnZeroOnly()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.load();
    f.doubleClick(f.root(1));
    QCOMPARE(f.tree.text(f.root(1), 0), QStringLiteral("RAIZ UNO"));
    VirtualNode* field = Fixture::child(f.root(1), 11);
    // A root shows its name alone, while this child has its code in front. The check after it
    // reads the same text through the model's display role.
    QCOMPARE(f.tree.text(field, 0), QStringLiteral("11 Campo"));
    QCOMPARE(f.tree.data(f.tree.indexFromNode(field), Qt::DisplayRole).toString(), QStringLiteral("11 Campo"));

    QString text = QStringLiteral("untouched");
    // The handler is called directly with column 1 and must leave the text passed by reference as
    // it was.
    f.relac.VirtualStringTreeGetText(f.tree, field, 1, VstTextType::Normal, text);
    QCOMPARE(text, QStringLiteral("untouched"));
    // The value -5 is none of the indexes the tree hands out, so an assignment by the handler
    // would be noticed.
    int image = -5;
    bool ghosted = false;
    f.relac.VirtualStringTreeGetImageIndex(f.tree, field, VstImageKind::Selected, 1, ghosted, image);
    QCOMPARE(image, -5);
    QCOMPARE(f.tree.imageIndex(field, VstImageKind::State, 0), 0);
    QCOMPARE(f.tree.imageIndex(field, VstImageKind::Overlay, 0), 0);

    // Family and size start out different from the expected Arial 8, so the check proves that the
    // handler sets both.
    QFont font(QStringLiteral("Courier"), 12);
    font.setBold(true);
    f.relac.VirtualStringTreePaintText(f.tree, font, field, 0, VstTextType::Normal);
    QCOMPARE(font.family(), QStringLiteral("Arial"));
    QCOMPARE(font.pointSize(), 8);
    QVERIFY(font.bold()); // the style is not changed
}

void DGnRelacTest::loadFailureStillEndsTheBatch()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    // The first load fills the tree, so the empty tree at the end shows that the old roots were
    // removed although the new load failed.
    f.load();
    SDCOMConnection unconnected;
    QVERIFY_THROWS_EXCEPTION(std::exception, f.relac.CargarArbol(&unconnected, &f.tree, nullptr));
    // The exception leaves CargarArbol midway; the update begun there must still be closed, or the
    // tree would stay in its updating state.
    QVERIFY(!f.tree.isUpdating());
    QCOMPARE(f.tree.rootNodeCount(), 0);
}

void DGnRelacTest::reloadClearsTreeAndAddedChildren()
{
    QFETCH_GLOBAL(QString, backend);
    Fixture f(backend);
    f.load();
    f.doubleClick(f.root(1));
    // Without recorded pairs at this point, the zero after the reload would prove nothing.
    QVERIFY(f.relac.CdsNodosAgregados->recordCount() > 0);
    f.load();
    QCOMPARE(f.tree.totalCount(), 4);
    QCOMPARE(f.relac.CdsNodosAgregados->recordCount(), 0);
    // Had the old pairs survived the reload, they would count as already added and the root would
    // stay without children.
    f.doubleClick(f.root(1));
    QCOMPARE(f.root(1)->childCount(), 3);
}

void DGnRelacTest::demoCatalogueRoots()
{
    QFETCH_GLOBAL(QString, backend);
    TestDatabase db(backend);
    db.seedDemo();
    SDCOMConnection connection;
    connection.attach(db.server());
    VirtualStringTree tree;
    TDtmGnRelac relac;
    // With no screen callback, the double click below only loads the children of the first root.
    relac.CargarArbol(&connection, &tree, nullptr);
    QStringList names;
    for (int i = 0; i < tree.rootNodeCount(); ++i)
        names << tree.text(tree.rootNode(i), 0);
    QCOMPARE(names, (QStringList{QStringLiteral("EMPLEADOS"), QStringLiteral("EMPRESA"), QStringLiteral("NOMINA")}));
    tree.setFocusedNode(tree.rootNode(0));
    tree.dblClick();
    QCOMPARE(tree.text(tree.rootNode(0)->child(0), 0), QStringLiteral("11 DATOS BASICOS"));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(DGnRelacTest)
#include "dgnrelac_test.moc"
