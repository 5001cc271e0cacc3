// Dataset list operations and binding by name.
#include "report/model/ReportDataSetList.h"

#include "report/model/ReportDataSet.h"

#include <algorithm>

namespace vgn::report {

// Keeps two separate lists, the entries a layout names and the datasets the application offers,
// and joins them by name only when find() is asked. Entries and datasets can therefore arrive in
// either order. Name lookups go through indexOf(), which remembers recent answers in recent_, so
// code that changes entries_ must also clear recent_.
void ReportDataSetList::add(ReportDataSet* dataSet)
{
    offer(dataSet);
    if (!contains(dataSet))
        addEntry(dataSet->name(), dataSet->userName());
}

void ReportDataSetList::addEntry(const QString& dataSet, const QString& userName)
{
    ReportDataSetEntry e;
    // Without a component name the attribute is left out, and find() then binds the entry by user
    // name.
    if (!dataSet.isEmpty())
        e.attributes.set(QStringLiteral("DataSet"), dataSet);
    e.attributes.set(QStringLiteral("DataSetName"), userName);
    entries_.push_back(std::move(e));
    // A remembered miss (-1) would otherwise hide the new entry.
    recent_.clear();
}

bool ReportDataSetList::contains(const ReportDataSet* dataSet) const
{
    for (const ReportDataSetEntry& e : entries_)
        if (e.dataSet().compare(dataSet->name(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

int ReportDataSetList::indexOf(const QString& name) const
{
    // Matches the exact spelling only, so "Qry" and "QRY" take a slot each; misses are remembered
    // too.
    for (const auto& [asked, index] : recent_)
        if (asked == name)
            return index;
    int found = -1;
    // The first entry that matches by either name wins.
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].dataSet().compare(name, Qt::CaseInsensitive) == 0
            || entries_[i].userName().compare(name, Qt::CaseInsensitive) == 0) {
            found = int(i);
            break;
        }
    // Holds eight names at most; the one stored longest ago goes first, however often it was used.
    if (recent_.size() >= 8)
        recent_.erase(recent_.begin());
    recent_.emplace_back(name, found);
    return found;
}

bool ReportDataSetList::remove(const QString& name)
{
    const int i = indexOf(name);
    if (i < 0)
        return false;
    entries_.erase(entries_.begin() + i);
    // Entries behind the erased one move down: after removing entry 1, the old entry 2 is entry 1.
    recent_.clear();
    return true;
}

// Only the pointer is kept, once per dataset, so withdraw a dataset before destroying it.
void ReportDataSetList::offer(ReportDataSet* dataSet)
{
    if (std::find(offered_.begin(), offered_.end(), dataSet) == offered_.end())
        offered_.push_back(dataSet);
}

void ReportDataSetList::withdraw(ReportDataSet* dataSet)
{
    offered_.erase(std::remove(offered_.begin(), offered_.end(), dataSet), offered_.end());
}

ReportDataSet* ReportDataSetList::find(const QString& name) const
{
    const int i = indexOf(name);
    if (i < 0)
        return nullptr;
    const ReportDataSetEntry& e = entries_[size_t(i)];
    for (ReportDataSet* ds : offered_) {
        // An entry with a component name binds by that name alone, even if a dataset's user name
        // would match. A disabled dataset is passed over and the search goes on.
        const bool byName = !e.dataSet().isEmpty() && ds->name().compare(e.dataSet(), Qt::CaseInsensitive) == 0;
        const bool byUser = e.dataSet().isEmpty() && ds->userName().compare(e.userName(), Qt::CaseInsensitive) == 0;
        if ((byName || byUser) && ds->isEnabled())
            return ds;
    }
    return nullptr;
}

// Order counts here; the offered datasets do not.
bool ReportDataSetList::sameEntries(const ReportDataSetList& other) const
{
    if (entries_.size() != other.entries_.size())
        return false;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (!entries_[i].attributes.sameAs(other.entries_[i].attributes))
            return false;
    return true;
}

} // namespace vgn::report
