/*
 * Turns a layout that holds only changes into a whole one by laying it over its parent. readFile
 * loads the file into the report; if the root is a delta, that content is cloned aside, the report
 * is refilled from the parent by the same function, and the clone is then applied. The recursion
 * finishes the oldest ancestor first, so each level changes a complete layout and the requested
 * file has the last word. Root attributes go first, then datasets and variables, then components,
 * which are moved out of the clone.
 */
#include "report/xml/InheritedLayout.h"

#include "report/model/Report.h"
#include "report/xml/LayoutError.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace vgn::report {

namespace {

bool isDelta(const ReportComponent& c)
{
    return c.className() == QLatin1String("inherited");
}

// Attributes the child does not mention keep the parent's value. Below the root Name is skipped:
// it only served to find the object, without regard to case, so the parent's spelling stays.
void applyAttributes(const PropertyList& from, PropertyList& to, bool root)
{
    for (const Property& p : from.items()) {
        if (!root && p.name == QLatin1String("Name"))
            continue;
        to.set(p.name, p.value, p.numeric);
    }
}

// The child's components over the parent's: an <inherited Name=X> changes X, anything else is new.
void applyChildren(ReportComponent& delta, ReportComponent& target, const QString& where)
{
    // Each pass must take child 0 out of delta, by dropping it or by moving it to target;
    // otherwise the loop would not end.
    while (delta.childCount() > 0) {
        ReportComponent* c = delta.child(0);
        if (isDelta(*c)) {
            ReportComponent* existing = nullptr;
            for (const auto& t : target.children())
                if (t->name().compare(c->name(), Qt::CaseInsensitive) == 0) {
                    existing = t.get();
                    break;
                }
            // Only direct children of target were searched, so a change must be nested in the file
            // under the same owner as in the parent layout.
            if (!existing)
                throw LayoutError(QStringLiteral("the layout changes the object %1 of %2, which its parent layout does "
                                                 "not have").arg(c->name(), where));
            applyAttributes(c->properties(), existing->properties(), false);
            // The nested changes are merged while c still belongs to delta; it is removed only
            // afterwards.
            applyChildren(*c, *existing, c->name());
            delta.takeChild(c);
        } else {
            target.addChild(delta.takeChild(c));
        }
    }
}

void applyCollections(Report& child, Report& report)
{
    for (const ReportDataSetEntry& e : child.dataSets().entries()) {
        // An entry without a DataSet is known by its user name. Where the parent already has the
        // key, the parent's entry stays.
        const QString key = e.dataSet().isEmpty() ? e.userName() : e.dataSet();
        if (!report.dataSets().contains(key))
            report.dataSets().addEntry(e);
    }
    auto& vars = report.variables().items();
    for (const ReportVariable& v : child.variables().items()) {
        const QString inherited = v.attributes.value(u"InheritedName");
        if (!inherited.isEmpty()) {
            auto it = std::find_if(vars.begin(), vars.end(), [&](const ReportVariable& p) { return p.name() == inherited; });
            if (it != vars.end()) {
                // Only the value of an inherited variable can change, and a child that gives none
                // leaves the parent's value alone.
                if (v.attributes.contains(u"Value"))
                    it->attributes.set(QStringLiteral("Value"), v.value());
                continue;
            }
            // Unlike a missing component, an inherited variable the parent lacks is no error: it
            // is created under the inherited name, as an ordinary variable.
            ReportVariable copy;
            copy.attributes.set(QStringLiteral("Name"), inherited);
            if (v.attributes.contains(u"Value"))
                copy.attributes.set(QStringLiteral("Value"), v.value());
            vars.push_back(std::move(copy));
        } else if (!report.variables().contains(v.name())) {
            vars.push_back(v);
        }
    }
}

} // namespace

void InheritedLayout::readFile(const QString& path, Report& report) const
{
    readFile(path, report, 0);
}

void InheritedLayout::readFile(const QString& path, Report& report, int depth) const
{
    // The requested file has depth 0, so a chain of 17 files still loads. A layout that names
    // itself as parent ends here instead of recursing forever.
    if (depth > maxDepth)
        throw LayoutError(QStringLiteral("layouts inherit one another more than %1 levels deep (a loop?) at %2")
                              .arg(maxDepth).arg(path));
    reader_.readFile(path, report);
    if (!isDelta(report))
        return;
    // The changes must survive in a copy, because the same report object is about to be emptied
    // and filled with the parent.
    const std::unique_ptr<ReportComponent> copy = report.clone();
    Report& child = static_cast<Report&>(*copy);
    report.clearLayout();
    const QString parentName = child.properties().value(u"ParentReport");
    if (parentName.trimmed().isEmpty())
        throw LayoutError(QStringLiteral("%1 inherits another layout but does not say which (ParentReport is empty)").arg(path));
    const QString parentPath = findParent(parentName, path);
    if (parentPath.isEmpty())
        throw LayoutError(QStringLiteral("%1 inherits the layout \"%2\", which is not in %3%4")
                              .arg(path, parentName, QFileInfo(path).absolutePath(),
                                   searchPaths_.isEmpty() ? QString()
                                                          : QStringLiteral(" nor in ") + searchPaths_.join(QStringLiteral(", "))));
    readFile(parentPath, report, depth + 1);
    report.setRootClassName(QStringLiteral("TfrxReport"));
    // The child's root attributes (its name, options, script) over the parent's.
    PropertyList rootProps = child.properties();
    // The merged report is whole, so it must not carry the link to its parent on.
    rootProps.remove(u"ParentReport");
    applyAttributes(rootProps, report.properties(), true);
    applyCollections(child, report);
    applyChildren(child, report, QFileInfo(path).fileName());
}

// Returns the first candidate that is a regular file, or an empty string. For "..\Base\Main.fr3"
// it tries that relative path from the child's folder, then Main.fr3 beside the child, then
// Main.fr3 in each search folder in order.
QString InheritedLayout::findParent(const QString& parent, const QString& childPath) const
{
    QString p = parent;
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString fileName = p.section(QLatin1Char('/'), -1);
    const QDir childDir = QFileInfo(childPath).absoluteDir();
    QStringList candidates;
    // A path with a drive letter, such as C:\Reports\Main.fr3, is not tried as it stands; only its
    // file name is looked for.
    const bool windowsAbsolute = p.size() > 2 && p[1] == QLatin1Char(':');
    if (QFileInfo(p).isAbsolute() && !windowsAbsolute)
        candidates << p;
    else if (!windowsAbsolute)
        candidates << childDir.filePath(p);
    candidates << childDir.filePath(fileName);
    for (const QString& folder : searchPaths_)
        candidates << QDir(folder).filePath(fileName);
    for (const QString& c : candidates)
        if (QFileInfo(c).isFile())
            return QFileInfo(c).absoluteFilePath();
    return QString();
}

} // namespace vgn::report
