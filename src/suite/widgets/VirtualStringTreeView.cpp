// The string tree view. The focused node follows the view's current index, so the tree's
// double-click handler sees the node the person double-clicked.
#include "suite/widgets/VirtualStringTreeView.h"

#include "suite/core/UserAction.h"
#include "suite/core/VirtualStringTree.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

namespace vgn::suite {

VirtualStringTreeView::VirtualStringTreeView(QWidget* parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setIconSize(QSize(16, 16));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformRowHeights(true);
}

void VirtualStringTreeView::setTree(VirtualStringTree* tree)
{
    tree_ = tree;
    setModel(tree);
    if (!tree)
        return;
    for (int c = 0; c < tree->columnCount(); ++c)
        setColumnWidth(c, tree->columnWidth(c));
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &VirtualStringTreeView::syncSelection);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current, const QModelIndex&) { syncFocus(current); });
    // A cleared tree has no focus; a reset view has no current index either.
    connect(tree, &QAbstractItemModel::modelReset, this, [this] {
        if (tree_ && tree_->focusedNode())
            setCurrentIndex(tree_->indexFromNode(tree_->focusedNode()));
    });
}

void VirtualStringTreeView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt's own double click expands or collapses the node; the tree's handler runs after.
    QTreeView::mouseDoubleClickEvent(event);
    treeDblClick();
}

void VirtualStringTreeView::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (!enter || (event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier || state() == EditingState) {
        QTreeView::keyPressEvent(event);
        return;
    }
    const QPersistentModelIndex index = currentIndex();
    if (index.isValid()) {
        emit activated(index);
        if (model()->hasChildren(index))
            setExpanded(index, !isExpanded(index));
    }
    treeDblClick();
    event->accept();
}

void VirtualStringTreeView::treeDblClick()
{
    if (!tree_)
        return;
    // The handler acts on the focused node and may load its level: show it rather than
    // leave it closed.
    // A persistent index, as a handler that clears the tree takes the node with it.
    const QPersistentModelIndex focused = tree_->indexFromNode(tree_->focusedNode());
    const int before = tree_->rowCount(focused);
    // The handler reads the catalogue: a failure ends the action here, with the nodes it
    // added before it shown.
    runUserAction([this] { tree_->dblClick(); });
    if (focused.isValid() && tree_->rowCount(focused) > before)
        expand(focused);
}

void VirtualStringTreeView::syncSelection(const QItemSelection& selected, const QItemSelection& deselected)
{
    if (!tree_)
        return;
    for (const QModelIndex& i : deselected.indexes())
        tree_->setSelected(tree_->nodeFromIndex(i), false);
    for (const QModelIndex& i : selected.indexes())
        tree_->setSelected(tree_->nodeFromIndex(i), true);
}

void VirtualStringTreeView::syncFocus(const QModelIndex& current)
{
    if (tree_)
        tree_->setFocusedNode(tree_->nodeFromIndex(current));
}

} // namespace vgn::suite
