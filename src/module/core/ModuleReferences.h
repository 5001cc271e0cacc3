// The module's references to its four objects, assigned by the start before each
// object's own creation handler runs and cleared by the unload.
#pragma once

namespace vgn::module {

class TDtmGnPplad;
class TDtmGnRelac;
class TFrmGnPplad;
class TCaptura;

extern TDtmGnPplad* DtmGnPplad;
extern TDtmGnRelac* DtmGnRelac;
extern TFrmGnPplad* FrmGnPplad;
extern TCaptura* Captura;

} // namespace vgn::module
