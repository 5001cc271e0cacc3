// Until the template screen (UGnPplad) and the record picker (DLLUFORM) arrive, the start
// shows the master form over the template list and has no picker.
#include "module/library/ModuleWindows.h"

#include "module/library/TFrmGnPpladShell.h"

namespace vgn::module {

suite::TfrmFormaMaestro* createScreen()
{
    auto* screen = new TFrmGnPpladShell();
    screen->FormCreate();
    return screen;
}

QWidget* createPicker() { return nullptr; }

} // namespace vgn::module
