// The report's variables as the layout lists them: a name that begins with a blank heads a
// category, the items after it belong to it. A value is an expression text (a string literal is
// quoted: 'Nancy'); empty means the application supplies the value through the get-value handler.
#pragma once

#include "report/model/PropertyList.h"

#include <vector>

namespace vgn::report {

struct ReportVariable
{
    // All attributes of the item (Name or, in inherited layouts, InheritedName; Value), kept.
    PropertyList attributes;
    QString name() const;
    QString value() const { return attributes.value(u"Value"); }
    bool isCategory() const { return name().startsWith(QLatin1Char(' ')); }
    bool sameAs(const ReportVariable& o) const { return attributes.sameAs(o.attributes); }
};

class ReportVariables
{
public:
    const std::vector<ReportVariable>& items() const { return items_; }
    std::vector<ReportVariable>& items() { return items_; }
    int size() const { return int(items_.size()); }
    void clear() { items_.clear(); }

    // A category heading; a leading blank is added when missing.
    void addCategory(const QString& name);
    void add(const QString& name, const QString& value = QString());
    // Index of a variable (not a category) by name, case-insensitive; -1 when absent.
    int indexOf(const QString& name) const;
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    QString value(const QString& name) const;
    // Sets an existing variable's value or appends a new variable.
    void setValue(const QString& name, const QString& value);
    bool remove(const QString& name);
    // The category a variable belongs to (without its blank), or empty.
    QString categoryOf(const QString& name) const;
    bool sameAs(const ReportVariables& o) const;

private:
    std::vector<ReportVariable> items_;
};

} // namespace vgn::report
