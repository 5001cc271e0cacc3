// Changes replay in order on redo and in reverse on undo, so a command that inserts a band and
// then fills it is undone by emptying it first.
#include "report/designer/EditCommand.h"

#include "report/model/ReportComponent.h"

namespace vgn::report {

// Ownership swaps between the tree and held: Insert empties held into parent and records the
// pointer addChild returns, while Remove fills held again so that undo can put the same object
// back.
void LayoutChange::redo()
{
    switch (kind) {
    case Kind::Properties:
        target->properties() = after;
        break;
    case Kind::Insert:
        target = parent->addChild(std::move(held), index);
        break;
    case Kind::Remove:
        held = parent->takeChild(target);
        break;
    case Kind::Reorder: {
        // toIndex counts positions with target already taken out: in A, B, C, moving A to 2 gives
        // B, C, A.
        std::unique_ptr<ReportComponent> c = parent->takeChild(target);
        parent->addChild(std::move(c), toIndex);
        break;
    }
    }
}

void LayoutChange::undo()
{
    switch (kind) {
    case Kind::Properties:
        target->properties() = before;
        break;
    case Kind::Insert:
        held = parent->takeChild(target);
        break;
    case Kind::Remove:
        parent->addChild(std::move(held), index);
        break;
    case Kind::Reorder: {
        std::unique_ptr<ReportComponent> c = parent->takeChild(target);
        parent->addChild(std::move(c), index);
        break;
    }
    }
}

void EditCommand::addAndRedo(LayoutChange change)
{
    // Must run before the move, since an Insert sets target and gives up held, and the stored
    // change needs that state to undo.
    change.redo();
    changes_.push_back(std::move(change));
}

void EditCommand::redo()
{
    for (LayoutChange& c : changes_)
        c.redo();
}

void EditCommand::undo()
{
    for (auto it = changes_.rbegin(); it != changes_.rend(); ++it)
        it->undo();
}

void EditCommand::collectTouched(std::vector<ReportComponent*>& out) const
{
    for (const LayoutChange& c : changes_) {
        // Nothing filters repeats, so a component touched by several changes is listed several
        // times.
        if (c.target)
            out.push_back(c.target);
        if (c.parent)
            out.push_back(c.parent);
    }
}

// Only records the command; its changes must already have been applied, as addAndRedo does.
void UndoStack::push(std::unique_ptr<EditCommand> command)
{
    if (!command || command->isEmpty())
        return;
    // Drops the undone tail: with five commands and index_ 3, the last two go and the new one
    // makes index_ 4.
    commands_.erase(commands_.begin() + index_, commands_.end());
    commands_.push_back(std::move(command));
    index_ = int(commands_.size());
}

EditCommand* UndoStack::undo()
{
    if (!canUndo())
        return nullptr;
    // index_ counts the applied commands, so the one to undo sits just below it; the stack keeps
    // ownership of what it returns.
    EditCommand* c = commands_[size_t(--index_)].get();
    c->undo();
    return c;
}

EditCommand* UndoStack::redo()
{
    if (!canRedo())
        return nullptr;
    EditCommand* c = commands_[size_t(index_++)].get();
    c->redo();
    return c;
}

void UndoStack::clear()
{
    commands_.clear();
    index_ = 0;
}

} // namespace vgn::report
