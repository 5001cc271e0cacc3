// One undoable edit of a layout as a list of changes to its components: attribute sets
// swapped, a component inserted or removed (the stack owns what is out of the tree), a child
// moved to another index. Components are never destroyed while a command can bring them back,
// so pointers held by later commands stay valid.
#pragma once

#include "report/model/PropertyList.h"

#include <QString>
#include <memory>
#include <vector>

namespace vgn::report {

class ReportComponent;

struct LayoutChange
{
    enum class Kind { Properties, Insert, Remove, Reorder };
    Kind kind = Kind::Properties;
    ReportComponent* target = nullptr;
    PropertyList before, after;   // Properties
    ReportComponent* parent = nullptr; // Insert, Remove, Reorder
    int index = -1;               // Insert, Remove: the child's index; Reorder: from
    int toIndex = -1;             // Reorder
    std::unique_ptr<ReportComponent> held; // the component while it is out of the tree

    void redo();
    void undo();
};

class EditCommand
{
public:
    explicit EditCommand(QString text) : text_(std::move(text)) {}
    QString text() const { return text_; }
    bool isEmpty() const { return changes_.empty(); }

    // Records a change already made to the layout (redo has happened).
    void addDone(LayoutChange change) { changes_.push_back(std::move(change)); }
    // Makes a change and records it.
    void addAndRedo(LayoutChange change);

    void redo();
    void undo();
    // The components the command changes and the parents it inserts into or removes from.
    void collectTouched(std::vector<ReportComponent*>& out) const;

private:
    QString text_;
    std::vector<LayoutChange> changes_;
};

// Unlimited undo and redo; a new command drops what was undone.
class UndoStack
{
public:
    void push(std::unique_ptr<EditCommand> command);
    bool canUndo() const { return index_ > 0; }
    bool canRedo() const { return index_ < int(commands_.size()); }
    // Each returns the command it undid or redid, or nullptr when there was none.
    EditCommand* undo();
    EditCommand* redo();
    int count() const { return int(commands_.size()); }
    int index() const { return index_; }
    QString undoText() const { return canUndo() ? commands_[size_t(index_ - 1)]->text() : QString(); }
    QString redoText() const { return canRedo() ? commands_[size_t(index_)]->text() : QString(); }
    void clear();

private:
    std::vector<std::unique_ptr<EditCommand>> commands_;
    int index_ = 0;
};

} // namespace vgn::report
