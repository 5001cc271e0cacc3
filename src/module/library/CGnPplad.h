// The module boundary: the exported entry points the host calls (start, unload, server
// identities, resizing) with C linkage, and their C++ side: the login values, the start
// and unload steps.
#pragma once

#include "module/library/BStr.h"

#include <QString>
#include <cstdint>


namespace vgn::suite {
class TfrmFormaMaestro;
}

namespace vgn::module {

// The login values in the order the host passes them.
struct LoginValues
{
    int32_t reservado = 0; // not read
    QString protocolo;
    QString aliasCnx;
    QString servidor;
    QString usuario;
    QString clave; // goes to the driver through gStParPas and nowhere else
    QString empresa;
    QString filtro;
    QString versionFecha;
};

// The start: copies the login values into the login globals, parses the launch filter,
// publishes the server identities, splits the version text, creates the two data modules,
// the screen and the picker in this order (one ModuleInstance owns them), and returns the
// screen's native window handle. Throws the failing step's error; what was made before it
// is freed again. Needs the
// host's QApplication; the module never creates one.
uintptr_t startModule(const LoginValues& login);
// The unload: closes and frees the picker and the screen, then frees the relations and
// the template data modules. A second unload finds nothing and does nothing.
void unloadModule();
// The screen as a master form (what the resize exports act on); null when not started.
suite::TfrmFormaMaestro* mainForm();
// Splits "version;date": the first piece and the second, each empty when missing.
void splitVersionFecha(const QString& text, QString& version, QString& fecha);
// Decimal integer text with optional blanks before and a sign; throws std::invalid_argument
// with the text to show otherwise.
int parseInteger(const QString& text);

} // namespace vgn::module

extern "C" {
VGN_EXPORT uintptr_t VOpLoadDll(int32_t pReservado, BSTR pProtocolo, BSTR pAliasCnx, BSTR pServidor, BSTR pUsuario,
                                BSTR pClave, BSTR pEmpresa, BSTR pFiltro, BSTR pVersionFecha);
VGN_EXPORT uintptr_t VOpLoadDllW(int32_t pReservado, const char16_t* pProtocolo, const char16_t* pAliasCnx,
                                 const char16_t* pServidor, const char16_t* pUsuario, const char16_t* pClave,
                                 const char16_t* pEmpresa, const char16_t* pFiltro, const char16_t* pVersionFecha);
VGN_EXPORT void VOpUnLoadDll();
VGN_EXPORT void getServerGuidNet(BSTR* result);
VGN_EXPORT void getServerNameNet(BSTR* result);
VGN_EXPORT void getServerPublicT(BSTR* result);
VGN_EXPORT const char16_t* getServerGuidNetW(const char16_t** result);
VGN_EXPORT const char16_t* getServerNameNetW(const char16_t** result);
VGN_EXPORT const char16_t* getServerPublicTW(const char16_t** result);
VGN_EXPORT void CambiarAltura(int32_t alto);
VGN_EXPORT void CambiarTamano(int32_t ancho, int32_t alto);
VGN_EXPORT void CambiarTamanoW(const char16_t* ancho, const char16_t* alto);

// Not in the host contract of the original platform, where errors travel as run-time
// exceptions: here no exception crosses the C boundary, so a failed export returns 0 (or
// nothing) and leaves its message here (empty after a call that succeeded). Static text,
// valid until the next export call.
VGN_EXPORT const char16_t* VOpUltimoError();
// Makes the module's dialog door show Qt dialogs (hosts with a screen call it once).
VGN_EXPORT void VOpUsarDialogosQt();
}
