#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// The host's device tree as the device adapters call it. The IDs are the host's; operations are
// numbered after the three of FUnknown. Texts are the host's, valid until its next text call:
// copied at once. Devices handed back carry no reference for the caller; values and the meter
// list's meters carry one where noted.
//
// Threads: the host answers on any thread, but its text getters of a device (title, text at,
// path, text at pair) share one buffer: the adapters never call two of them at once.

// The host's list of devices, made through IHostClasses with the remote device list's ID as
// class ID.
class IHostDeviceList : public FUnknown {
public:
    static constexpr FUID kClassId { 0x7F60CB8A, 0xB7784BB5, 0x9465FBB7, 0xF9CCC827 };

    // 1: how many devices.
    [[nodiscard]] virtual std::int32_t getDeviceCount() = 0;
    // 2: the device at the index (0 to count - 1), borrowed; null for none.
    [[nodiscard]] virtual FUnknown* getDevice(std::int32_t index) = 0;
    // 3: the host's number for a name (8-bit, borrowed for the call).
    [[nodiscard]] virtual std::int32_t getNumberFor(const char* name) = 0;
    // 4: the device the host finds for a name and an index, borrowed; null for none.
    [[nodiscard]] virtual FUnknown* getDeviceFor(const char* name, std::int32_t index) = 0;

protected:
    ~IHostDeviceList() = default;
};

// One host device: its texts, values, children and (as the value "meter") meters.
class IHostDevice : public FUnknown {
public:
    static constexpr FUID iid { 0x6A55D22C, 0xAF994846, 0xA5055148, 0x28B17F11 };

    // 1: the name (8-bit), the host's.
    [[nodiscard]] virtual const char* getName() = 0;
    // 2: the title (UTF-16), in the shared buffer.
    [[nodiscard]] virtual const char16_t* getTitle() = 0;
    // 3, 4: numbers whose meaning is the host's.
    [[nodiscard]] virtual std::int32_t getNumber() = 0;
    [[nodiscard]] virtual std::int32_t getNumberAt(std::int32_t index) = 0;
    // 5: a text (UTF-16) by index, in the shared buffer.
    [[nodiscard]] virtual const char16_t* getTextAt(std::int32_t index) = 0;
    // 6, 7: a value by name (8-bit) or index, one reference for the caller; null for none.
    [[nodiscard]] virtual FUnknown* getValue(const char* name) = 0;
    [[nodiscard]] virtual FUnknown* getValueAt(std::int32_t index) = 0;
    // 8: how many children.
    [[nodiscard]] virtual std::int32_t getChildCount() = 0;
    // 9: the child at the index (0 to count - 1), borrowed; null for none.
    [[nodiscard]] virtual FUnknown* getChild(std::int32_t index) = 0;
    // 10: the path (8-bit), in the shared buffer.
    [[nodiscard]] virtual const char* getPath() = 0;
    // 11: a text (UTF-16) by two integers, in the shared buffer.
    [[nodiscard]] virtual const char16_t* getTextAtPair(std::int32_t first, std::int32_t second) = 0;

protected:
    ~IHostDevice() = default;
};

// The meters of a device, answered by the object its value "meter" gives.
class IHostMeterList : public FUnknown {
public:
    static constexpr FUID iid { 0xADA5A004, 0x0B7946FC, 0x8DC5C85D, 0x87B8D1AC };

    // 1: how many meters.
    [[nodiscard]] virtual std::int32_t getMeterCount() = 0;
    // 2: the meter at the index (a host value with the meter reading interface), borrowed; null
    // for none.
    [[nodiscard]] virtual FUnknown* getMeter(std::int32_t index) = 0;

protected:
    ~IHostMeterList() = default;
};
