// The designer's entry point: opens the designer window on a report, modal and as a window of
// its own (not a child of the caller's), and returns when the user closes it. The report is
// edited in place; what the user saved to files is saved already.
#pragma once

#include "report/designer/DesignerDialogs.h"
#include "report/designer/DesignerSettings.h"

class QWidget;

namespace vgn::report {

class Report;

class Designer
{
public:
    // Returns whether the layout was changed (an edit kept, a layout opened or a new one begun).
    static bool exec(Report& report, const DesignerSettings& settings = DesignerSettings(), QWidget* parent = nullptr,
                     const DesignerDialogs& dialogs = DesignerDialogs());
};

} // namespace vgn::report
