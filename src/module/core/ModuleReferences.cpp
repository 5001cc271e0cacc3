/*
 * Holds the single definition of four shared pointers, null at program start.
 */
#include "module/core/ModuleReferences.h"

namespace vgn::module {

TDtmGnPplad* DtmGnPplad = nullptr;
TDtmGnRelac* DtmGnRelac = nullptr;
TFrmGnPplad* FrmGnPplad = nullptr;
TCaptura* Captura = nullptr;

} // namespace vgn::module
