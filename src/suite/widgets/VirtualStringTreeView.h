// The string tree on screen: a tree view over a VirtualStringTree that keeps the tree's
// focused node and selection in step with the view and hands double clicks to the tree.
// Enter on a node is the keyboard's double click; a node whose children a double click
// added opens to show them.
#pragma once

#include <QTreeView>

namespace vgn::suite {

class VirtualStringTree;

class VirtualStringTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit VirtualStringTreeView(QWidget* parent = nullptr);

    // The tree shown; the view does not own it.
    void setTree(VirtualStringTree* tree);
    VirtualStringTree* tree() const { return tree_; }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void syncSelection(const QItemSelection& selected, const QItemSelection& deselected);
    void syncFocus(const QModelIndex& current);
    // Runs the tree's double-click handler and opens the focused node when it added children.
    void treeDblClick();

    VirtualStringTree* tree_ = nullptr;
};

} // namespace vgn::suite
