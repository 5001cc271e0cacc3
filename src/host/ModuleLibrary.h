// The module library as the host sees it: loaded with dlopen, its entry points looked up
// by name. The library stays loaded until the process ends (its Qt types stay registered).
#pragma once

#include <QString>
#include <cstdint>

namespace vgn::host {

class ModuleLibrary
{
public:
    using LoadW = uintptr_t (*)(int32_t, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                const char16_t*, const char16_t*, const char16_t*, const char16_t*);
    using Unload = void (*)();
    using Resize = void (*)(int32_t, int32_t);
    using ResizeW = void (*)(const char16_t*, const char16_t*);
    using Height = void (*)(int32_t);
    using LastError = const char16_t* (*)();
    using UseQtDialogs = void (*)();
    using IdentityW = const char16_t* (*)(const char16_t**);

    // Throws std::runtime_error with dlerror's text when the library or an entry is missing.
    explicit ModuleLibrary(const QString& path);

    LoadW VOpLoadDllW = nullptr;
    Unload VOpUnLoadDll = nullptr;
    Resize CambiarTamano = nullptr;
    ResizeW CambiarTamanoW = nullptr;
    Height CambiarAltura = nullptr;
    LastError VOpUltimoError = nullptr;
    UseQtDialogs VOpUsarDialogosQt = nullptr;
    IdentityW getServerGuidNetW = nullptr;

    QString lastError() const;

private:
    void* handle_ = nullptr;
};

} // namespace vgn::host
