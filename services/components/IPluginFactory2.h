#pragma once

#include "services/components/IPluginFactory.h"

#include <cstdint>

// The factory with full 8-bit class records.
class IPluginFactory2 : public IPluginFactory {
public:
    static constexpr FUID iid { 0x55838781, 0x8EDB49C2, 0x9001766F, 0x37DAAEE2 };

    // Fills the whole record of the index-th class; kResultOk when filled.
    [[nodiscard]] virtual ResultCode getClassInfo2(std::int32_t index, PluginClassInfo* info) = 0;

protected:
    ~IPluginFactory2() = default;
};
