// The module's entry points. Everything runs on the host's user-interface thread, as the
// host calls it; no exception crosses the C boundary: a failure is kept for
// VOpUltimoError and the export returns 0.
#include "module/library/CGnPplad.h"

#include "module/core/SepararParametros.h"
#include "module/library/ModuleInstance.h"
#include "suite/core/ApplicationObject.h"
#include "suite/widgets/QtDialogService.h"
#include "suite/widgets/TfrmFormaMaestro.h"
#include "suite/core/Ugnnorma.h"

#include <QApplication>
#include <memory>
#include <vector>
#include <stdexcept>

namespace vgn::module {
namespace {

const char16_t kServerGUIDNet[] = u"{21C02F42-295B-4191-B1AC-3A41F84ADF63}";
const char16_t kServerNameNet[] = u"VGnPpladBD.VGnPplad";
const char16_t kPublicKeyToken[] = u"3c7a0d91e6b2f458";

// The current start, and earlier ones a host started again without unloading (their
// windows may still be embedded); the unload frees them all.
std::unique_ptr<ModuleInstance> gInstance;
std::vector<std::unique_ptr<ModuleInstance>> gEarlier;

QString gLastError;

bool isBlank(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 32)
            return false;
    return true;
}

} // namespace

suite::TfrmFormaMaestro* mainForm() { return gInstance ? gInstance->screen() : nullptr; }

void splitVersionFecha(const QString& text, QString& version, QString& fecha)
{
    const QStringList pieces = text.split(QLatin1Char(';'));
    version = pieces.value(0);
    fecha = pieces.value(1);
}

int parseInteger(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i) == QLatin1Char(' '))
        ++i;
    bool ok = false;
    const QString rest = text.mid(i);
    const int value = rest.toInt(&ok, 10);
    const bool plain = !rest.isEmpty() && !rest.contains(QLatin1Char(' ')) && !rest.contains(QLatin1Char('_'));
    if (!ok || !plain)
        throw std::invalid_argument(QStringLiteral("'%1' no es un valor entero válido").arg(text).toStdString());
    return value;
}

uintptr_t startModule(const LoginValues& login)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw std::runtime_error("El módulo CGnPplad necesita la aplicación del anfitrión (QApplication)");
    using namespace vgn::suite;
    // 1. The login values, in the host's contract order.
    gStParSrv = login.servidor;
    gStParUsu = login.usuario;
    gStParPas = login.clave;
    gStParEmp = login.empresa;
    gStParHpv = login.filtro;
    gStAliasCnx = login.aliasCnx;
    // 2. The launch filter.
    if (!isBlank(gStParHpv))
        SepararParametros(gStParHpv);
    // 3. and 4. The protocol and the server identities.
    gStProtocolo = login.protocolo;
    gStServerGUID = QStringLiteral("{5FCB67EE-73DB-46F1-B5BA-C31A4C025840}");
    gStServerName = QStringLiteral("VGnPplad.VGnPpladDmr");
    gStServerGUIDNet = QString::fromUtf16(kServerGUIDNet);
    gStServerNameNet = QString::fromUtf16(kServerNameNet);
    gStPublicKeyToken = QString::fromUtf16(kPublicKeyToken);
    // 5. Version and date.
    splitVersionFecha(login.versionFecha, gStVersionCliente, gStFechaCliente);

    // 6. and 7. The two data modules, the screen and the picker, each reference assigned
    // before the next object is made.
    if (gInstance)
        gEarlier.push_back(std::move(gInstance));
    gInstance = std::make_unique<ModuleInstance>();
    // 8. The window handle (the native window is made now). The memory manager's
    // contention option of the original platform has no counterpart here.
    return static_cast<uintptr_t>(gInstance->screen()->winId());
}

void unloadModule()
{
    gInstance.reset();
    gEarlier.clear();
}

} // namespace vgn::module

// --- The C boundary ----------------------------------------------------------------------

namespace {

using namespace vgn::module;

template <typename F>
auto guarded(F f, decltype(f()) failed) -> decltype(f())
{
    gLastError.clear();
    try {
        return f();
    } catch (const std::exception& e) {
        gLastError = QString::fromUtf8(e.what());
    } catch (...) {
        gLastError = QStringLiteral("CGnPplad: error desconocido");
    }
    return failed;
}

template <typename F>
void guardedVoid(F f)
{
    guarded([&] { f(); return 0; }, 0);
}

void replaceBStr(BSTR* result, const char16_t* text)
{
    if (!result)
        return;
    VgnBStrFree(*result);
    *result = VgnBStrAlloc(text);
}

const char16_t* storeConstant(const char16_t** result, const char16_t* text)
{
    if (result)
        *result = text;
    return text;
}

} // namespace

extern "C" {

uintptr_t VOpLoadDll(int32_t pReservado, BSTR pProtocolo, BSTR pAliasCnx, BSTR pServidor, BSTR pUsuario, BSTR pClave,
                     BSTR pEmpresa, BSTR pFiltro, BSTR pVersionFecha)
{
    return guarded(
        [&] {
            LoginValues v{pReservado,        fromBStr(pProtocolo), fromBStr(pAliasCnx), fromBStr(pServidor),
                          fromBStr(pUsuario), fromBStr(pClave),    fromBStr(pEmpresa),  fromBStr(pFiltro),
                          fromBStr(pVersionFecha)};
            return startModule(v);
        },
        uintptr_t(0));
}

uintptr_t VOpLoadDllW(int32_t pReservado, const char16_t* pProtocolo, const char16_t* pAliasCnx,
                      const char16_t* pServidor, const char16_t* pUsuario, const char16_t* pClave,
                      const char16_t* pEmpresa, const char16_t* pFiltro, const char16_t* pVersionFecha)
{
    return guarded(
        [&] {
            LoginValues v{pReservado,        fromWide(pProtocolo), fromWide(pAliasCnx), fromWide(pServidor),
                          fromWide(pUsuario), fromWide(pClave),    fromWide(pEmpresa),  fromWide(pFiltro),
                          fromWide(pVersionFecha)};
            return startModule(v);
        },
        uintptr_t(0));
}

void VOpUnLoadDll() { guardedVoid([] { unloadModule(); }); }

void getServerGuidNet(BSTR* result) { replaceBStr(result, kServerGUIDNet); }
void getServerNameNet(BSTR* result) { replaceBStr(result, kServerNameNet); }
void getServerPublicT(BSTR* result) { replaceBStr(result, kPublicKeyToken); }

const char16_t* getServerGuidNetW(const char16_t** result) { return storeConstant(result, kServerGUIDNet); }
const char16_t* getServerNameNetW(const char16_t** result) { return storeConstant(result, kServerNameNet); }
const char16_t* getServerPublicTW(const char16_t** result) { return storeConstant(result, kPublicKeyToken); }

void CambiarAltura(int32_t alto)
{
    guardedVoid([&] {
        if (mainForm())
            mainForm()->CambiarAltura(alto);
    });
}

void CambiarTamano(int32_t ancho, int32_t alto)
{
    guardedVoid([&] {
        if (mainForm())
            mainForm()->CambiarTamano(ancho, alto);
    });
}

void CambiarTamanoW(const char16_t* ancho, const char16_t* alto)
{
    guardedVoid([&] {
        const int w = parseInteger(fromWide(ancho)); // both converted before anything is resized
        const int h = parseInteger(fromWide(alto));
        if (mainForm())
            mainForm()->CambiarTamano(w, h);
    });
}

const char16_t* VOpUltimoError()
{
    static QString copy;
    copy = gLastError;
    return reinterpret_cast<const char16_t*>(copy.utf16());
}

void VOpUsarDialogosQt()
{
    vgn::suite::ApplicationObject::instance().setDialogs(std::make_unique<vgn::suite::QtDialogService>());
}

} // extern "C"
