// The module's fixed layouts, built in code as report-model objects: the starting layout of a
// new template (frxRptInicial), the templates list report (frxRptGnPplad) and the working
// report's initial empty page (frxRptDesign). Positions are given in millimetres, as designed.
#pragma once

#include <QStringList>

namespace vgn::report {
class Report;
}

namespace vgn::module {

class BuiltinLayouts
{
public:
    static QStringList names();
    // Replaces the report's layout content with the named layout; handlers, registered
    // functions and offered datasets stay. Throws std::invalid_argument for an unknown name.
    static void build(const QString& name, report::Report& report);
    static void buildInicial(report::Report& report);
    static void buildGnPplad(report::Report& report);
    static void buildDesign(report::Report& report);
};

} // namespace vgn::module
