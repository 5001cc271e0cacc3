// One start of the module: the one owner of what a start creates, the template and the
// relations data modules, the screen and the record picker. They are made in that order,
// each module reference assigned before the next object is made and before the object's
// own creation handler runs, and freed in the reverse order (picker, screen, relations,
// templates), each reference cleared as its object goes.
#pragma once

#include <QPointer>
#include <memory>

class QWidget;

namespace vgn::suite {
class TfrmFormaMaestro;
}

namespace vgn::module {

class TDtmGnPplad;
class TDtmGnRelac;

class ModuleInstance
{
public:
    // Creates the four objects; throws the failing step's error, and what was made before
    // the failure is freed again with its references cleared.
    ModuleInstance();
    ~ModuleInstance();
    ModuleInstance(const ModuleInstance&) = delete;
    ModuleInstance& operator=(const ModuleInstance&) = delete;

    TDtmGnPplad* dtmGnPplad() const { return dtmGnPplad_.get(); }
    TDtmGnRelac* dtmGnRelac() const { return dtmGnRelac_.get(); }
    // The screen as a master form (what the resize exports act on).
    suite::TfrmFormaMaestro* screen() const { return screen_.get(); }
    QWidget* picker() const { return picker_.get(); }

    // The instance the references point at, or null.
    static ModuleInstance* current();

private:
    void freeAll();

    std::unique_ptr<TDtmGnPplad> dtmGnPplad_;
    std::unique_ptr<TDtmGnRelac> dtmGnRelac_;
    std::unique_ptr<suite::TfrmFormaMaestro> screen_;
    std::unique_ptr<QWidget> picker_;
};

} // namespace vgn::module
