#include "module/library/ModuleInstance.h"

#include "module/core/DGnPplad.h"
#include "module/core/DGnRelac.h"
#include "module/core/ModuleReferences.h"
#include "module/library/ModuleWindows.h"
#include "suite/widgets/TfrmFormaMaestro.h"

#include <QScopeGuard>
#include <QWidget>

namespace vgn::module {
namespace {
ModuleInstance* gCurrent = nullptr;
}

ModuleInstance* ModuleInstance::current() { return gCurrent; }

ModuleInstance::ModuleInstance()
{
    gCurrent = this;
    // A start that fails half way frees what it made, in the given order.
    auto undo = qScopeGuard([this] { freeAll(); });
    dtmGnPplad_ = std::make_unique<TDtmGnPplad>();
    DtmGnPplad = dtmGnPplad_.get();
    dtmGnRelac_ = std::make_unique<TDtmGnRelac>();
    DtmGnRelac = dtmGnRelac_.get();
    // The screen's reference is assigned by createScreen before its creation handler.
    screen_.reset(createScreen());
    picker_.reset(createPicker());
    undo.dismiss();
}

ModuleInstance::~ModuleInstance() { freeAll(); }

void ModuleInstance::freeAll()
{
    // An earlier start freed after a later one leaves the later one's references alone.
    const bool referenced = gCurrent == this;
    if (picker_)
        picker_->close();
    picker_.reset();
    if (referenced)
        Captura = nullptr;
    if (screen_)
        screen_->close();
    screen_.reset();
    if (referenced)
        FrmGnPplad = nullptr;
    dtmGnRelac_.reset();
    if (referenced)
        DtmGnRelac = nullptr;
    dtmGnPplad_.reset();
    if (referenced) {
        DtmGnPplad = nullptr;
        gCurrent = nullptr;
    }
}

} // namespace vgn::module
