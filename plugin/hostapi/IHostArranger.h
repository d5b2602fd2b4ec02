#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class IValue2;

// The host's arranger: its play order (a list of entries with a name and two numbers), a few
// queries and commands, and its named values. Made through IHostClasses with kClassId, one
// reference for the caller. The meaning of the queries and commands without a fixed role is the
// host's: the plug-in passes their results on unchanged (host/HostOperations.h says what the
// stand-in host makes of them).
//
// Threads: any.
class IHostArranger : public FUnknown {
public:
    static constexpr FUID kClassId { 0xC911C16D, 0x43014221, 0xACA61C31, 0x4654AE95 };
    static constexpr FUID iid = kClassId;

    // One entry of the play order, zero-filled by the caller before the host fills it.
    struct Entry {
        static constexpr std::int32_t kNameUnits = 128;
        // UTF-16, at most kNameUnits - 1 units and a terminating zero.
        char16_t name[kNameUnits];
        std::uint32_t first;
        std::int32_t second;
    };
    static_assert(sizeof(Entry) == 264, "the host fills the entry as it lays it out");

    virtual ResultCode hostOperation1() = 0;
    // 2 to 7 and 9: the host's queries and commands.
    [[nodiscard]] virtual bool getState() = 0;
    [[nodiscard]] virtual std::int32_t getEntryCount() = 0;
    // 4: fills the entry of that index; kResultOk when filled, anything else when not.
    [[nodiscard]] virtual ResultCode getEntry(std::int32_t index, Entry* entry) = 0;
    [[nodiscard]] virtual std::int32_t getActiveEntry() = 0;
    [[nodiscard]] virtual std::int32_t getNextEntry() = 0;
    [[nodiscard]] virtual std::int32_t selectEntry(std::int32_t index) = 0;
    // 8: the named value (8-bit name) with one reference for the caller, or null.
    [[nodiscard]] virtual IValue2* getValue(const char* name) = 0;
    virtual void restart() = 0;

protected:
    ~IHostArranger() = default;
};
