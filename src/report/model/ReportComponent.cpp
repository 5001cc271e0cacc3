// Ownership and search of the component tree.
#include "report/model/ReportComponent.h"

#include "report/model/ClassRegistry.h"
#include "report/model/Report.h"

namespace vgn::report {

// Keeps the component tree consistent while it is built, searched, copied and compared. Each
// parent owns its children, and addChild() and takeChild() keep the child's back pointer in step
// with that ownership; report() relies on it to climb to the root. Copying alternates between
// clone(), which makes the object, and copyContentFrom(), which fills it and clones the children
// in turn.
ReportComponent::ReportComponent(const QString& className) : className_(className) {}

ReportComponent::~ReportComponent() = default;

void ReportComponent::setName(const QString& name)
{
    properties_.set(QStringLiteral("Name"), name);
}

// Gives nullptr while the topmost component is not a Report, as for a page that has been cloned or
// taken out.
Report* ReportComponent::report()
{
    ReportComponent* c = this;
    while (c->parent_)
        c = c->parent_;
    return dynamic_cast<Report*>(c);
}

// The child must not be null. With three children, index 1 inserts before the second, while -1, 3
// or more appends.
ReportComponent* ReportComponent::addChild(std::unique_ptr<ReportComponent> child, int index)
{
    ReportComponent* raw = child.get();
    raw->parent_ = this;
    if (index < 0 || index >= int(children_.size()))
        children_.push_back(std::move(child));
    else
        children_.insert(children_.begin() + index, std::move(child));
    return raw;
}

std::unique_ptr<ReportComponent> ReportComponent::takeChild(ReportComponent* child)
{
    // Only direct children are compared, by address; a deeper component gives nullptr.
    for (auto it = children_.begin(); it != children_.end(); ++it)
        if (it->get() == child) {
            // Moved out before the erase, which would otherwise destroy the component.
            std::unique_ptr<ReportComponent> taken = std::move(*it);
            children_.erase(it);
            taken->parent_ = nullptr;
            return taken;
        }
    return nullptr;
}

ReportComponent* ReportComponent::findObject(QStringView name) const
{
    // A child is tested before its own subtree and ahead of its later siblings, so with duplicate
    // names the first in file order wins.
    for (const auto& c : children_) {
        if (c->name().compare(name, Qt::CaseInsensitive) == 0)
            return c.get();
        if (ReportComponent* found = c->findObject(name))
            return found;
    }
    return nullptr;
}

std::vector<ReportComponent*> ReportComponent::allObjects() const
{
    std::vector<ReportComponent*> out;
    for (const auto& c : children_) {
        out.push_back(c.get());
        const auto below = c->allObjects();
        out.insert(out.end(), below.begin(), below.end());
    }
    return out;
}

void ReportComponent::copyContentFrom(const ReportComponent& other)
{
    properties_ = other.properties_;
    elementText_ = other.elementText_;
    children_.clear();
    // The virtual clone() keeps each child's subclass, and addChild() makes this component its
    // parent.
    for (const auto& c : other.children_)
        addChild(c->clone());
}

std::unique_ptr<ReportComponent> ReportComponent::clone() const
{
    std::unique_ptr<ReportComponent> copy = ClassRegistry::instance().create(className_);
    copy->copyContentFrom(*this);
    return copy;
}

bool ReportComponent::sameAs(const ReportComponent& other) const
{
    if (className_ != other.className_ || elementText_ != other.elementText_
        || !properties_.sameAs(other.properties_) || children_.size() != other.children_.size())
        return false;
    // Children are compared by position, so the same components in another order differ. The size
    // check above keeps the index in range.
    for (size_t i = 0; i < children_.size(); ++i)
        if (!children_[i]->sameAs(*other.children_[i]))
            return false;
    return true;
}

} // namespace vgn::report
