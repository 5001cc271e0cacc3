// The start's two windows: the template screen and the record picker, each with its
// module reference assigned before its creation handler runs.
#include "module/library/ModuleWindows.h"

#include "module/core/ModuleReferences.h"
#include "module/library/DLLUFORM.h"
#include "module/library/UGnPplad.h"

#include <QScopeGuard>

namespace vgn::module {

suite::TfrmFormaMaestro* createScreen()
{
    auto* screen = new TFrmGnPplad();
    FrmGnPplad = screen;
    // A failing creation frees the screen and leaves no reference to it.
    auto undo = qScopeGuard([screen] {
        FrmGnPplad = nullptr;
        delete screen;
    });
    screen->FormCreate();
    undo.dismiss();
    return screen;
}

QWidget* createPicker()
{
    auto* picker = new TCaptura();
    Captura = picker;
    return picker;
}

} // namespace vgn::module
