// The string tree's headless core: nodes that each own one record, added under a parent
// or at the root, with the text, image and font of a node supplied by event handlers at
// the moment a view asks. It is an item model, so any Qt view can show it.
#pragma once

#include <QAbstractItemModel>
#include <QFont>
#include <QImage>
#include <QList>
#include <any>
#include <functional>
#include <memory>
#include <vector>

namespace vgn::suite {

class VirtualStringTree;

// A node of the tree. Owned by its parent (roots by the tree); valid until the tree is
// cleared.
class VirtualNode
{
public:
    VirtualNode* parent() const { return parent_; }
    int childCount() const { return static_cast<int>(children_.size()); }
    VirtualNode* child(int i) const { return children_.at(i).get(); }
    int index() const { return index_; } // position among its siblings
    bool isSelected() const { return selected_; }
    // True when the node has children or is marked as one that may have them.
    bool hasChildren() const { return !children_.empty() || hasChildren_; }

private:
    friend class VirtualStringTree;
    VirtualNode* parent_ = nullptr; // null for a root
    std::vector<std::unique_ptr<VirtualNode>> children_;
    int index_ = 0;
    bool selected_ = false;
    bool hasChildren_ = false;      // may have children not added yet
    bool childrenAskedFor_ = false; // onInitChildren ran for it
    std::any data_;
};

enum class VstTextType { Normal, Static };
enum class VstImageKind { Normal, Selected, State, Overlay };

class VirtualStringTree : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit VirtualStringTree(QObject* parent = nullptr, const QString& name = QString());
    ~VirtualStringTree() override;

    // --- Batched updates -------------------------------------------------------------
    // Nested pairs; views are told about the whole batch once, at the outermost end.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return updateCount_ > 0; }

    // --- Nodes ----------------------------------------------------------------------
    // Removes every node (their records go with them) and the focus.
    void clear();

    // The record each node owns: nodes added from now on get a value-initialised T.
    // nodeDataSize() is sizeof(T) (0 before a type is set: nodes own no record).
    template <class T>
    void setNodeDataType()
    {
        makeRecord_ = [] { return std::any(T{}); };
        nodeDataSize_ = static_cast<int>(sizeof(T));
    }
    int nodeDataSize() const { return nodeDataSize_; }
    // The node's record; null for a null node or when the record is not a T.
    template <class T>
    static T* getNodeData(VirtualNode* node)
    {
        return node ? std::any_cast<T>(&node->data_) : nullptr;
    }

    // Adds a node as the last child of `parent`, or as the last root when `parent` is null.
    VirtualNode* addChild(VirtualNode* parent);

    int rootNodeCount() const { return static_cast<int>(roots_.size()); }
    VirtualNode* rootNode(int i) const { return roots_.at(i).get(); }
    int totalCount() const { return totalCount_; } // every node at every depth
    // Marks a node as one that may have children before any is added: a view shows it as
    // expandable, and its first expansion asks onInitChildren for them.
    void setHasChildren(VirtualNode* node, bool has);
    // 0 for a root, 1 for its children, and so on. Throws std::invalid_argument for null.
    static int getNodeLevel(const VirtualNode* node);

    // --- Focus and selection --------------------------------------------------------
    VirtualNode* focusedNode() const { return focused_; }
    void setFocusedNode(VirtualNode* node) { focused_ = node; }
    // Selected nodes get the images of kind Selected.
    void setSelected(VirtualNode* node, bool selected);

    // --- Images and columns ---------------------------------------------------------
    void setImages(const QList<QImage>& images);
    const QList<QImage>& images() const { return images_; }
    void setColumnCount(int count);
    int columnWidth(int column) const; // pixels
    void setColumnWidth(int column, int width);

    // --- Events ---------------------------------------------------------------------
    std::function<void(VirtualStringTree& sender, VirtualNode* node, int column, VstTextType type,
                       QString& cellText)>
        onGetText;
    std::function<void(VirtualStringTree& sender, VirtualNode* node, VstImageKind kind, int column, bool& ghosted,
                       int& imageIndex)>
        onGetImageIndex;
    // `font` is the font the text will be painted with; the handler may change it.
    std::function<void(VirtualStringTree& sender, QFont& font, VirtualNode* node, int column, VstTextType type)>
        onPaintText;
    std::function<void(QObject* sender)> onDblClick;
    // Asked once, when a node marked as having children is first expanded without any;
    // the handler adds them with addChild. A node left without any loses its mark.
    std::function<void(VirtualStringTree& sender, VirtualNode* node)> onInitChildren;

    // What a view asks for a node; -1 when no handler gives an image.
    QString text(VirtualNode* node, int column) const;
    int imageIndex(VirtualNode* node, VstImageKind kind, int column) const;
    QFont font(VirtualNode* node, int column) const;

    // A double click on the tree (the view calls it; the sender is the tree).
    void dblClick();

    // --- Item model -----------------------------------------------------------------
    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    VirtualNode* nodeFromIndex(const QModelIndex& index) const;
    QModelIndex indexFromNode(VirtualNode* node, int column = 0) const;

private:
    std::vector<std::unique_ptr<VirtualNode>> roots_;
    std::function<std::any()> makeRecord_;
    int nodeDataSize_ = 0;
    int updateCount_ = 0;
    int totalCount_ = 0;
    VirtualNode* focused_ = nullptr;
    QList<QImage> images_;
    int columns_ = 1;
    QList<int> widths_{280};
};

} // namespace vgn::suite
