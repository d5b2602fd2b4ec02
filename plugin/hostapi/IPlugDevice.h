#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// A device the host lists among its devices: the host asks its type, lets it keep its settings in
// a section of the host's settings store and opens its setup view. The operations without a name
// of their own are the host's; host/HostOperations.h says what the stand-in host makes of each
// answer. The ID is the host's.
//
// Threads: the host's main thread.
class IPlugDevice : public FUnknown {
public:
    static constexpr FUID iid { 0x28FA88F6, 0xB4824A81, 0xA1528663, 0x800A8301 };

    // 1: the device type's name, static 8-bit text.
    [[nodiscard]] virtual const char* getDeviceTypeName() = 0;
    // 2: told by the host; the device does nothing.
    virtual void hostIdle() = 0;
    // 3, 4: the section (8-bit text, borrowed for the call) is the host's name for this device's
    // part of the settings store.
    virtual void loadSettings(const char* section) = 0;
    virtual void saveSettings(const char* section) = 0;
    // 5: the setup view in the parent (the host's window, borrowed); hostObject is the host's
    // object for this device (borrowed). The user-interface provider's result, or 4 without one.
    [[nodiscard]] virtual ResultCode createSetupView(FUnknown* hostObject, void* parent) = 0;
    // 6 to 10: fixed answers the host reads.
    [[nodiscard]] virtual std::int32_t getDeviceKind() = 0;
    [[nodiscard]] virtual std::int32_t getMaxInstances() = 0;
    [[nodiscard]] virtual std::int32_t getDeviceFlags() = 0;
    [[nodiscard]] virtual bool hasSetupView() = 0;
    [[nodiscard]] virtual bool isAvailable() = 0;

protected:
    ~IPlugDevice() = default;
};
