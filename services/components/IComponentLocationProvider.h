#pragma once

#include "core/base/FUnknown.h"
#include "services/components/PluginClassInfoUnicode.h"

#include <cstdint>

// Tells where the classes of a factory registered with FComponentRegistry::registerFactory come
// from. Implemented by whoever loaded the factory.
class IComponentLocationProvider : public FUnknown {
public:
    static constexpr FUID iid { 0x3FCD4DF8, 0xC13C494C, 0xA237144D, 0x0D2DC67A };

    // Not called by this system.
    virtual ResultCode reserved1() = 0;
    virtual ResultCode reserved2() = 0;
    // The path of the class's module, or its sub-folder below the folder it was found in, into the
    // buffer (size in UTF-16 units, terminator included); kResultOk when the buffer holds it.
    [[nodiscard]] virtual ResultCode getModulePath(
        const PluginClassInfoUnicode* info, char16_t* buffer, std::int32_t bufferSize)
        = 0;
    [[nodiscard]] virtual ResultCode getSubFolder(
        const PluginClassInfoUnicode* info, char16_t* buffer, std::int32_t bufferSize)
        = 0;

protected:
    ~IComponentLocationProvider() = default;
};
