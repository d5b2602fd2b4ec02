#pragma once

#include <cstdint>

class FComponentDescription;

namespace ComponentRegistry {

// Hears of the service manager starting services. Not referenced by the manager: a listener removes
// itself before it goes.
//
// Threads: called on the thread that starts services (the main thread). The description is
// borrowed for the call.
class IServiceManagerListener {
public:
    // Before the service's initialize is called.
    virtual void serviceStarting(FComponentDescription* description) = 0;
    // After initialize succeeded; the service runs.
    virtual void serviceStarted(FComponentDescription* description) = 0;
    // initialize answered the result (not 0); the service was terminated and let go.
    virtual void serviceFailed(FComponentDescription* description, std::int32_t result) = 0;

protected:
    ~IServiceManagerListener() = default;
};

} // namespace ComponentRegistry
