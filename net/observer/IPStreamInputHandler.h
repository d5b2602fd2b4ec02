#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class IPStream;

// The owner of a stream parked with the input observer. Every call comes on one of the observer's
// threads after the entry was removed; one stream's calls come one after another, while calls for
// streams on other threads may run at the same time. A handler hands longer work to a worker and
// returns (the other streams of its thread wait meanwhile), and adds the stream again when it wants
// to hear of the next input.
class IPStreamInputHandler : public FUnknown {
public:
    static constexpr FUID iid { 0x8E0DBB77, 0x5C6F4CB2, 0xA17DBE8C, 0x6D72CAC2 };

    // streamFailed's codes.
    static constexpr std::int32_t kFailedCondition = 0; // the connection reported an error
    static constexpr std::int32_t kIdleTimeout = 1; // no input came within the entry's idle time-out

    // The stream is readable: data, or the peer's end.
    virtual void inputAvailable(IPStream* stream, std::intptr_t context) = 0;
    virtual void streamFailed(IPStream* stream, std::int32_t code, std::intptr_t context) = 0;
    // The stream was dropped by removeHandler.
    virtual void streamRemoved(IPStream* stream, std::intptr_t context) = 0;

protected:
    ~IPStreamInputHandler() = default;
};
