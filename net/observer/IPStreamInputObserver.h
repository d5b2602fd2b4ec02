#pragma once

#include "core/base/FUnknown.h"

#include <cstdint>

class IPStream;
class IPStreamInputHandler;

// Watches idle streams on a few threads and hands each back to its handler when input arrives, the
// stream fails or stays idle too long. Any thread may call.
class IPStreamInputObserver : public FUnknown {
public:
    static constexpr FUID iid { 0x41CA12EA, 0x7E8F45BB, 0xB36423A2, 0xA99A0EC2 };

    static constexpr std::int16_t kAdded = 0;
    static constexpr std::int16_t kNotAStream = 2;
    static constexpr std::int16_t kFull = -1000;

    // Watches the stream (an NStream; a reference is held while watched) for the handler
    // (borrowed: it removes itself before it goes). With a positive idle time-out the handler hears
    // streamFailed(kIdleTimeout) when no input came within it. kAdded, kNotAStream or kFull; the
    // caller keeps a refused stream.
    virtual std::int16_t addStream(
        IPStream* stream, IPStreamInputHandler* handler, std::intptr_t context, std::int32_t idleTimeoutMs = 0)
        = 0;
    // Stops watching every stream of the handler, telling it streamRemoved for each; when it
    // returns no call to that handler is running or will come. 0; 2 for a null handler.
    virtual std::int16_t removeHandler(IPStreamInputHandler* handler) = 0;

protected:
    ~IPStreamInputObserver() = default;
};
