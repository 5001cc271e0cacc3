// The module's two windows as a start creates them: the template screen and the record
// picker. Each function assigns its module reference (FrmGnPplad, Captura) before the
// window's creation handler runs, and returns the window with that handler run.
#pragma once

class QWidget;

namespace vgn::suite {
class TfrmFormaMaestro;
}

namespace vgn::module {

suite::TfrmFormaMaestro* createScreen();
QWidget* createPicker();

} // namespace vgn::module
