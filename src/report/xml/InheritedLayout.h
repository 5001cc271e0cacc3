// Layouts that inherit another (<inherited ParentReport="...">): the file holds only what it
// changes. Loading one for printing reads the parent first (from the child's folder, by its
// relative path or its file name, then from the search folders), then applies the child over
// it: changed attributes of objects it names with <inherited Name=...>, new objects, dataset
// entries and variables. A parent that cannot be found is an error naming it.
#pragma once

#include "report/xml/LayoutReader.h"

#include <QStringList>

namespace vgn::report {

class InheritedLayout
{
public:
    explicit InheritedLayout(const LayoutReader& reader = LayoutReader()) : reader_(reader) {}
    void setSearchPaths(const QStringList& folders) { searchPaths_ = folders; }

    // Reads the layout at `path` whole: an ordinary layout as it is, an inheriting one merged
    // with its parents. Throws LayoutError.
    void readFile(const QString& path, Report& report) const;

    static constexpr int maxDepth = 16;

private:
    void readFile(const QString& path, Report& report, int depth) const;
    QString findParent(const QString& parent, const QString& childPath) const;

    LayoutReader reader_;
    QStringList searchPaths_;
};

} // namespace vgn::report
