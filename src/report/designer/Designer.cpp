/*
 * Runs the designer window as an application-modal dialog, blocks until it closes and hands back
 * the window's modified flag.
 */
#include "report/designer/Designer.h"

#include "report/designer/DesignerWindow.h"

namespace vgn::report {

bool Designer::exec(Report& report, const DesignerSettings& settings, QWidget* parent, const DesignerDialogs& dialogs)
{
    DesignerWindow window(report, settings, dialogs, parent);
    window.setWindowModality(Qt::ApplicationModal);
    window.exec();
    return window.isModified();
}

} // namespace vgn::report
