#pragma once

#include "services/components/IPluginFactory2.h"
#include "services/components/PluginClassInfoUnicode.h"

#include <cstdint>

// The factory with UTF-16 class records and a host context.
class IPluginFactory3 : public IPluginFactory2 {
public:
    static constexpr FUID iid { 0xA290D21B, 0x63C14C54, 0xB19BAB23, 0xA7E74F8F };

    // Fills the index-th class's record; kResultOk when filled.
    [[nodiscard]] virtual ResultCode getClassInfoUnicode(std::int32_t index, PluginClassInfoUnicode* info) = 0;
    // The host's context (borrowed; valid while the module is loaded), whose queries reach the
    // host's interfaces.
    virtual ResultCode setHostContext(FUnknown* context) = 0;

protected:
    ~IPluginFactory3() = default;
};
