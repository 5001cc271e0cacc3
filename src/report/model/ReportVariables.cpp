// Variable list operations.
#include "report/model/ReportVariables.h"

namespace vgn::report {

// Keeps an ordered list in which position carries meaning: a variable belongs to the nearest
// category heading above it. Lookups, updates and removal go through indexOf(), which skips
// headings, ignores case and stops at the first match, so a later duplicate stays out of reach. A
// name comes from Name when that attribute exists, otherwise from InheritedName.
QString ReportVariable::name() const
{
    if (const QString* n = attributes.find(u"Name"))
        return *n;
    return attributes.value(u"InheritedName");
}

void ReportVariables::addCategory(const QString& name)
{
    ReportVariable v;
    // "Cliente" is stored as " Cliente"; the blank is what makes isCategory() true.
    v.attributes.set(QStringLiteral("Name"), name.startsWith(QLatin1Char(' ')) ? name : QLatin1Char(' ') + name);
    items_.push_back(std::move(v));
}

void ReportVariables::add(const QString& name, const QString& value)
{
    ReportVariable v;
    v.attributes.set(QStringLiteral("Name"), name);
    // A null value writes no Value attribute, while an empty but non-null one does.
    if (!value.isNull())
        v.attributes.set(QStringLiteral("Value"), value);
    items_.push_back(std::move(v));
}

int ReportVariables::indexOf(const QString& name) const
{
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].isCategory() && items_[i].name().compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

QString ReportVariables::value(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? QString() : items_[size_t(i)].value();
}

// A new variable lands at the end, hence under the last category.
void ReportVariables::setValue(const QString& name, const QString& value)
{
    const int i = indexOf(name);
    if (i < 0)
        add(name, value);
    else
        items_[size_t(i)].attributes.set(QStringLiteral("Value"), value);
}

bool ReportVariables::remove(const QString& name)
{
    const int i = indexOf(name);
    if (i < 0)
        return false;
    items_.erase(items_.begin() + i);
    return true;
}

// A variable above the first heading gives the same empty result as an unknown name.
QString ReportVariables::categoryOf(const QString& name) const
{
    QString category;
    for (const ReportVariable& v : items_) {
        if (v.isCategory())
            category = v.name().mid(1);
        else if (v.name().compare(name, Qt::CaseInsensitive) == 0)
            return category;
    }
    return QString();
}

bool ReportVariables::sameAs(const ReportVariables& o) const
{
    if (items_.size() != o.items_.size())
        return false;
    for (size_t i = 0; i < items_.size(); ++i)
        if (!items_[i].sameAs(o.items_[i]))
            return false;
    return true;
}

} // namespace vgn::report
