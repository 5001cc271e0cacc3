// The properties the inspector shows and edits, per kind of object: how each reads from the
// model and how a typed value is written back. Lengths are shown in millimetres and stored in
// pixels; fonts in points. Attributes no row covers are shown read-only, as stored.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vgn::report {

class ReportComponent;
class Report;

struct PropertyRow
{
    enum class Type { Text, Length, Integer, Number, Bool, Choice, Color };
    QString id;    // "Left", "Font.Size" ...
    QString label; // what the inspector shows
    Type type = Type::Text;
    QStringList choices; // Choice; filled per object for datasets
    // Attributes of the file this row covers (so they are not listed again as raw attributes).
    QStringList attributes;
    std::function<QString(const ReportComponent&)> read;
    // Throws DesignerError on a value it cannot take.
    std::function<void(ReportComponent&, const QString&)> write;
};

class PropertyTable
{
public:
    // The rows for a component, in inspector order; dataset choices come from the report.
    static std::vector<PropertyRow> rowsFor(const ReportComponent& c, const Report& report);
};

} // namespace vgn::report
