#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

// Watches the bytes of a network stream (a protocol logger, a traffic counter). Told on the thread
// that reads or writes, after each block that moved at least one byte; the data is borrowed for
// the call.
class IStreamDataMonitor : public FUnknown {
public:
    static constexpr FUID iid { 0x2F9C4B17, 0x7D3A4E08, 0xB56E1C92, 0x4A0D83F5 };

    enum class Direction { Received, Sent };

    virtual void onStreamData(const void* data, std::int32_t count, Direction direction) = 0;

protected:
    ~IStreamDataMonitor() = default;
};
