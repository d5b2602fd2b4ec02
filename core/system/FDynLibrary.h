#pragma once

#include "core/base/FObject.h"

#include <string>

// A dynamic library or bundle loaded by name at run time, with lookup of its exported
// functions. A name without a leading '/' is looked for next to the module's own executable
// first (see getModulePath), so a plug-in finds libraries installed beside it.
//
// Loading tries, in order: the bundle NAME[.bundle] (its binary Contents/Linux/NAME.so); the
// library NAME[.so] next to the module (for relative names); the library by its name alone, where
// the system's loader searches its standard places. The extensions are added when asked.
//
// Unloading releases a bundle (the system unloads it when nobody else holds it); a plain
// library is never unloaded, only forgotten, since code elsewhere may still point into it. The
// destructor unloads. Callers serialise loading and unloading of one object.
class FDynLibrary : public FObject {
    DECLARE_FOBJECT_CLASS(FDynLibrary, FObject, "FDynLibrary")

public:
    enum class AddExtension : bool { No = false, Yes = true };

    FDynLibrary() = default;
    // Loads the library when a name is given (see init).
    FDynLibrary(const char16_t* name, AddExtension addExtension);
    ~FDynLibrary() override;

    // True when loaded, at once when something is loaded already; false for a null or empty
    // name or when no attempt loads.
    [[nodiscard]] bool init(const char16_t* name, AddExtension addExtension);
    // The function's address; null when nothing is loaded or the library lacks it.
    [[nodiscard]] void* getProcAddress(const char* functionName) const;
    // False when nothing is loaded.
    [[nodiscard]] bool unload();

    [[nodiscard]] bool isLoaded() const { return m_handle != nullptr; }
    // The platform's handle of the loaded library or bundle; null when nothing is loaded.
    [[nodiscard]] void* getHandle() const { return m_handle; }
    [[nodiscard]] bool isBundle() const { return m_isBundle; }

private:
    [[nodiscard]] bool loadBundle(const std::string& path);
    [[nodiscard]] bool loadLibrary(const std::string& path);

    void* m_handle = nullptr;
    bool m_isBundle = false;
};
