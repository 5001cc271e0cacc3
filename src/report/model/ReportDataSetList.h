// The report's dataset list: the entries the layout names (<Datasets><item DataSet= DataSetName=/>)
// and, for entries the application offers, the bound ReportDataSet. Entries are found by
// component name or user name, case-insensitively.
#pragma once

#include "report/model/PropertyList.h"

#include <vector>

namespace vgn::report {

class ReportDataSet;

struct ReportDataSetEntry
{
    PropertyList attributes; // DataSet (component name) and DataSetName (user name), as written
    QString dataSet() const { return attributes.value(u"DataSet"); }
    QString userName() const { return attributes.value(u"DataSetName", dataSet()); }
};

class ReportDataSetList
{
public:
    const std::vector<ReportDataSetEntry>& entries() const { return entries_; }
    int size() const { return int(entries_.size()); }
    // Adds the dataset's entry (once) and offers the dataset to the report under its names.
    void add(ReportDataSet* dataSet);
    // Adds a named entry only; it binds to an offered dataset of that component name.
    void addEntry(const QString& dataSet, const QString& userName);
    void addEntry(ReportDataSetEntry entry)
    {
        entries_.push_back(std::move(entry));
        recent_.clear();
    }
    bool contains(const QString& name) const { return indexOf(name) >= 0; }
    bool contains(const ReportDataSet* dataSet) const;
    int indexOf(const QString& name) const;
    // Deletes the entry with that component or user name; false when there is none.
    bool remove(const QString& name);
    // Replaces the entries (loading a layout); the offered datasets stay offered.
    void clearEntries()
    {
        entries_.clear();
        recent_.clear();
    }

    // The datasets the application offers; the list does not own them.
    void offer(ReportDataSet* dataSet);
    void withdraw(ReportDataSet* dataSet);
    // The bound, enabled dataset of an entry named by user or component name; nullptr otherwise.
    ReportDataSet* find(const QString& name) const;
    bool sameEntries(const ReportDataSetList& other) const;

private:
    std::vector<ReportDataSetEntry> entries_;
    // Names looked up lately, exactly as asked, with their entry: every field an expression
    // reads names its dataset, row after row. Emptied whenever the entries change.
    mutable std::vector<std::pair<QString, int>> recent_;
    std::vector<ReportDataSet*> offered_;
};

} // namespace vgn::report
