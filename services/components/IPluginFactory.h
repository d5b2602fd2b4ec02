#pragma once

#include "core/base/FUnknown.h"
#include "services/components/PluginClassInfo.h"
#include "services/components/PluginFactoryInfo.h"

#include <cstdint>

// The plug-in factory a component module hands out from its exported "GetPluginFactory": it
// describes the module and its classes and makes instances of them. Implemented by modules; the
// module loader holds one reference while the module is loaded.
//
// Threads: the loader calls it under the module's lock; createInstance may come from any thread.
class IPluginFactory : public FUnknown {
public:
    static constexpr FUID iid { 0xD9F58288, 0x59B7453D, 0xBFB83D5C, 0x90343521 };

    // Fills the factory record; kResultOk when filled.
    [[nodiscard]] virtual ResultCode getFactoryInfo(PluginFactoryInfo* info) = 0;
    // The number of classes.
    [[nodiscard]] virtual std::int32_t countClasses() = 0;
    // Fills the basic form (the first PluginClassInfo::kBasicSizeBytes) of the index-th class's
    // record; kResultOk when filled.
    [[nodiscard]] virtual ResultCode getClassInfo(std::int32_t index, PluginClassInfo* info) = 0;
    // A new instance of the class, queried for the interface: kResultOk and the interface with one
    // reference for the caller in *object, or a failure and null.
    [[nodiscard]] virtual ResultCode createInstance(const TUID& classId, const TUID& interfaceId, void** object) = 0;

protected:
    ~IPluginFactory() = default;
};
