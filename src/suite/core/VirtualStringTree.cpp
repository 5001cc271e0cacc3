// The string tree's core. A batch of updates is one model reset for the views, so a
// level of thousands of nodes is announced once instead of once per node.
#include "suite/core/VirtualStringTree.h"

#include "suite/core/UserAction.h"

#include <stdexcept>

namespace vgn::suite {

VirtualStringTree::VirtualStringTree(QObject* parent, const QString& name) : QAbstractItemModel(parent)
{
    if (!name.isEmpty())
        setObjectName(name);
}

VirtualStringTree::~VirtualStringTree() = default;

void VirtualStringTree::beginUpdate()
{
    // Only the step from 0 to 1 opens the reset. Two nested pairs take the count through 1, 2, 1,
    // 0: one reset, opened by the first begin and closed by the last end.
    if (updateCount_++ == 0)
        beginResetModel();
}

void VirtualStringTree::endUpdate()
{
    // An end without a begin is ignored. A count of -1 would make the next beginUpdate see a value
    // other than 0 and skip opening its reset.
    if (updateCount_ == 0)
        return;
    if (--updateCount_ == 0)
        endResetModel();
}

void VirtualStringTree::clear()
{
    // Inside a batch the reset is already open, and Qt's begin and end calls must stay paired, so
    // no second one is started.
    if (!isUpdating())
        beginResetModel();
    // A plain pointer into the nodes about to be destroyed. Dropping the roots frees whole
    // subtrees, since each node owns its children.
    focused_ = nullptr;
    roots_.clear();
    totalCount_ = 0;
    if (!isUpdating())
        endResetModel();
}

VirtualNode* VirtualStringTree::addChild(VirtualNode* parent)
{
    auto& siblings = parent ? parent->children_ : roots_;
    // The new node goes last, so its row is the old count: with three siblings it gets row 3.
    // Nodes are only appended or all cleared together, so a stored index_ never needs renumbering.
    const int row = static_cast<int>(siblings.size());
    // Qt wants an insertion announced before the list grows; in a batch the open reset covers it.
    if (!isUpdating())
        beginInsertRows(parent ? indexFromNode(parent) : QModelIndex(), row, row);
    auto node = std::make_unique<VirtualNode>();
    node->parent_ = parent;
    node->index_ = row;
    if (makeRecord_)
        node->data_ = makeRecord_();
    VirtualNode* raw = node.get();
    // The vector may move its pointers as it grows, but the node itself stays put, so raw and the
    // addresses held in model indexes remain usable.
    siblings.push_back(std::move(node));
    ++totalCount_;
    if (!isUpdating())
        endInsertRows();
    return raw;
}

int VirtualStringTree::getNodeLevel(const VirtualNode* node)
{
    if (!node)
        throw std::invalid_argument("VirtualStringTree::getNodeLevel: null node");
    int level = 0;
    for (const VirtualNode* p = node->parent_; p; p = p->parent_)
        ++level;
    return level;
}

void VirtualStringTree::setHasChildren(VirtualNode* node, bool has)
{
    if (!node || node->hasChildren_ == has)
        return;
    node->hasChildren_ = has;
    // With children present, hasChildren() is true whatever the mark says, so views have nothing
    // to update.
    if (!isUpdating() && node->children_.empty()) {
        // Views keep whether a row is expandable with its layout, not with its data.
        emit layoutAboutToBeChanged();
        emit layoutChanged();
    }
}

void VirtualStringTree::setSelected(VirtualNode* node, bool selected)
{
    if (!node || node->selected_ == selected)
        return;
    node->selected_ = selected;
    if (!isUpdating()) {
        const QModelIndex i = indexFromNode(node);
        emit dataChanged(i, i, {Qt::DecorationRole});
    }
}

void VirtualStringTree::setImages(const QList<QImage>& images)
{
    images_ = images;
    if (!isUpdating() && !roots_.empty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columns_ - 1), {Qt::DecorationRole});
}

void VirtualStringTree::setColumnCount(int count)
{
    if (count < 1 || count == columns_)
        return;
    beginResetModel();
    columns_ = count;
    // Widths are only ever added: going from 1 column to 3 appends two of 280, and going back to 1
    // keeps them for a later widening.
    while (widths_.size() < count)
        widths_.append(280);
    endResetModel();
}

int VirtualStringTree::columnWidth(int column) const
{
    return column >= 0 && column < widths_.size() ? widths_.at(column) : 0;
}

void VirtualStringTree::setColumnWidth(int column, int width)
{
    if (column >= 0 && column < widths_.size())
        widths_[column] = width;
}

QString VirtualStringTree::text(VirtualNode* node, int column) const
{
    QString cell;
    // Handlers take a non-const tree while views read through const methods, hence the cast.
    // Without a handler the cell stays empty.
    if (onGetText && node)
        onGetText(const_cast<VirtualStringTree&>(*this), node, column, VstTextType::Normal, cell);
    return cell;
}

int VirtualStringTree::imageIndex(VirtualNode* node, VstImageKind kind, int column) const
{
    int image = -1;
    bool ghosted = false;
    if (onGetImageIndex && node)
        onGetImageIndex(const_cast<VirtualStringTree&>(*this), node, kind, column, ghosted, image);
    return image;
}

QFont VirtualStringTree::font(VirtualNode* node, int column) const
{
    QFont f;
    if (onPaintText && node)
        onPaintText(const_cast<VirtualStringTree&>(*this), f, node, column, VstTextType::Normal);
    return f;
}

void VirtualStringTree::dblClick()
{
    if (onDblClick)
        onDblClick(this);
}

// --- Item model ----------------------------------------------------------------------

QModelIndex VirtualStringTree::index(int row, int column, const QModelIndex& parent) const
{
    if (column < 0 || column >= columns_ || row < 0)
        return {};
    VirtualNode* p = nodeFromIndex(parent);
    const auto& siblings = p ? p->children_ : roots_;
    if (row >= static_cast<int>(siblings.size()))
        return {};
    // The node's address travels in the index, so nodeFromIndex gets it back without a search.
    return createIndex(row, column, siblings[row].get());
}

QModelIndex VirtualStringTree::parent(const QModelIndex& child) const
{
    VirtualNode* n = nodeFromIndex(child);
    if (!n || !n->parent_)
        return {};
    // Children hang from column 0 only; rowCount and hasChildren report none for the other
    // columns.
    return createIndex(n->parent_->index_, 0, n->parent_);
}

int VirtualStringTree::rowCount(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return 0;
    VirtualNode* p = nodeFromIndex(parent);
    return p ? p->childCount() : static_cast<int>(roots_.size());
}

int VirtualStringTree::columnCount(const QModelIndex&) const { return columns_; }

bool VirtualStringTree::hasChildren(const QModelIndex& parent) const
{
    if (parent.column() > 0)
        return false;
    VirtualNode* p = nodeFromIndex(parent);
    // A marked node without children yields true here while rowCount gives 0, which lets a view
    // offer expansion before anything is loaded.
    return p ? p->hasChildren() : !roots_.empty();
}

bool VirtualStringTree::canFetchMore(const QModelIndex& parent) const
{
    const VirtualNode* p = nodeFromIndex(parent);
    return p && p->hasChildren_ && p->children_.empty() && !p->childrenAskedFor_ && onInitChildren;
}

void VirtualStringTree::fetchMore(const QModelIndex& parent)
{
    if (!canFetchMore(parent))
        return;
    VirtualNode* node = nodeFromIndex(parent);
    // Set before the handler runs, so a view that asks canFetchMore while it is still working
    // cannot start it again, and a failed load is not retried.
    node->childrenAskedFor_ = true;
    // Views expand a node from inside their own event handling, so a failure to load is
    // shown here; the children added before it stay.
    runUserAction([&] { onInitChildren(*this, node); });
    if (node->children_.empty())
        setHasChildren(node, false);
}

QVariant VirtualStringTree::data(const QModelIndex& index, int role) const
{
    VirtualNode* n = nodeFromIndex(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole: return text(n, index.column());
    case Qt::DecorationRole: {
        const int i = imageIndex(n, n->selected_ ? VstImageKind::Selected : VstImageKind::Normal, index.column());
        if (i >= 0 && i < images_.size())
            return images_.at(i);
        return {};
    }
    case Qt::FontRole: return font(n, index.column());
    default: return {};
    }
}

QVariant VirtualStringTree::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::SizeHintRole)
        return QSize(columnWidth(section), 0);
    return {};
}

VirtualNode* VirtualStringTree::nodeFromIndex(const QModelIndex& index) const
{
    // An index from another model may carry a pointer that is no VirtualNode, so it is turned away
    // before the cast.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    return static_cast<VirtualNode*>(index.internalPointer());
}

QModelIndex VirtualStringTree::indexFromNode(VirtualNode* node, int column) const
{
    if (!node || column < 0 || column >= columns_)
        return {};
    return createIndex(node->index_, column, node);
}

} // namespace vgn::suite
