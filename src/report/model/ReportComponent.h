// The base of every layout component (report, pages, bands, objects, embedded datasets and
// anything the model does not know): its class name as the layout file names it, its attributes
// in file order and the components it owns. Subclasses only add typed accessors.
#pragma once

#include "report/model/PropertyList.h"

#include <QString>
#include <memory>
#include <vector>

namespace vgn::report {

class Report;

class ReportComponent
{
public:
    explicit ReportComponent(const QString& className);
    virtual ~ReportComponent();
    ReportComponent(const ReportComponent&) = delete;
    ReportComponent& operator=(const ReportComponent&) = delete;

    // The element tag: the engine's class name (TfrxMemoView), or any other tag kept as it was.
    QString className() const { return className_; }
    // The Name attribute, kept in the attribute list so its position survives a round trip.
    QString name() const { return properties_.value(u"Name"); }
    void setName(const QString& name);

    PropertyList& properties() { return properties_; }
    const PropertyList& properties() const { return properties_; }
    QString property(QStringView name, const QString& fallback = QString()) const
    {
        return properties_.value(name, fallback);
    }
    void setProperty(const QString& name, const QString& value) { properties_.set(name, value); }

    // Text content of the element; the format uses none, but a file that has some keeps it.
    QString elementText() const { return elementText_; }
    void setElementText(const QString& text) { elementText_ = text; }

    ReportComponent* parent() const { return parent_; }
    Report* report();
    const std::vector<std::unique_ptr<ReportComponent>>& children() const { return children_; }
    ReportComponent* child(int i) const { return children_.at(size_t(i)).get(); }
    int childCount() const { return int(children_.size()); }
    // Takes ownership; returns the added component. index -1 appends.
    ReportComponent* addChild(std::unique_ptr<ReportComponent> child, int index = -1);
    template <class T> T* add(std::unique_ptr<T> child)
    {
        T* raw = child.get();
        addChild(std::move(child));
        return raw;
    }
    std::unique_ptr<ReportComponent> takeChild(ReportComponent* child);
    void clearChildren() { children_.clear(); }

    // Depth-first search of the components below this one by Name, case-insensitive as script
    // references are; nullptr when there is none.
    ReportComponent* findObject(QStringView name) const;
    // Every component below this one, depth-first in file order.
    std::vector<ReportComponent*> allObjects() const;

    // The name of the script procedure bound to an event such as "OnBeforePrint", or empty.
    QString eventHandler(QStringView event) const { return properties_.value(event); }
    void setEventHandler(const QString& event, const QString& procedure)
    {
        properties_.setString(event, procedure, QString());
    }

    // A deep copy made through the class registry, so the copy has the same subclass.
    virtual std::unique_ptr<ReportComponent> clone() const;
    // Same class, attributes (order aside), text and children, recursively.
    virtual bool sameAs(const ReportComponent& other) const;

protected:
    // Copies attributes, text and (cloned) children; subclasses with more state add theirs.
    virtual void copyContentFrom(const ReportComponent& other);
    QString className_;
    PropertyList properties_;
    QString elementText_;
    ReportComponent* parent_ = nullptr;
    std::vector<std::unique_ptr<ReportComponent>> children_;
};

} // namespace vgn::report
