#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"

#include <cstdint>

class ITimerCallback;

// A periodic callback on the main run loop. Class name "FObject" (a timer has no name of its own).
//
// Threads: create, stop and the last release on the main thread, where the callback runs too.
class Timer : public FObject {
public:
    // A timer that calls the callback every period, first one period from now, for as long as the
    // process-wide timer switch is on (see TimerSuspender); firings missed while the main thread
    // was busy are skipped. The callback is borrowed. Empty for a null callback or a period of 0.
    [[nodiscard]] static IPtr<Timer> create(ITimerCallback* callback, std::uint32_t periodMs);

    // The callback is not called again; the object stays valid. Stopping twice is harmless.
    virtual void stop() = 0;
};
