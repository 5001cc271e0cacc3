// dlopen and dlsym for the module's entry points.
#include "host/ModuleLibrary.h"

#include <dlfcn.h>
#include <stdexcept>

namespace vgn::host {
namespace {

// Loads the module and turns its exported names into typed function pointers. The constructor
// either fills every pointer or throws, so the holder of a constructed object can call them
// without null checks.
template <typename T>
T entry(void* handle, const char* name)
{
    dlerror();
    void* p = dlsym(handle, name);
    if (!p)
        throw std::runtime_error(std::string("the module has no entry point ") + name);
    return reinterpret_cast<T>(p);
}

} // namespace

ModuleLibrary::ModuleLibrary(const QString& path)
{
    // RTLD_NOW makes an unresolved symbol fail here rather than at a later call, and RTLD_LOCAL
    // keeps the module's symbols out of the lookup for libraries loaded afterwards.
    handle_ = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!handle_)
        throw std::runtime_error(std::string("cannot load the module: ") + dlerror());
    VOpLoadDllW = entry<LoadW>(handle_, "VOpLoadDllW");
    VOpUnLoadDll = entry<Unload>(handle_, "VOpUnLoadDll");
    CambiarTamano = entry<Resize>(handle_, "CambiarTamano");
    CambiarTamanoW = entry<ResizeW>(handle_, "CambiarTamanoW");
    CambiarAltura = entry<Height>(handle_, "CambiarAltura");
    VOpUltimoError = entry<LastError>(handle_, "VOpUltimoError");
    VOpUsarDialogosQt = entry<UseQtDialogs>(handle_, "VOpUsarDialogosQt");
    getServerGuidNetW = entry<IdentityW>(handle_, "getServerGuidNetW");
}

QString ModuleLibrary::lastError() const
{
    // A null pointer from the module becomes an empty string.
    const char16_t* text = VOpUltimoError();
    return text ? QString::fromUtf16(text) : QString();
}

} // namespace vgn::host
