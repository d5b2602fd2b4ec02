#pragma once

#include "core/base/IPtr.h"
#include "core/threads/ITimerCallback.h"
#include "core/threads/Timer.h"

#include <cstdint>

namespace RemoteVUX {

// The plug-in's main-thread heartbeat: every kPeriodMs on the main run loop it runs the libraries'
// one main-thread pass (deferred change notices, posted messages, the notices those deferred).
// Made with the device object and deleted with it; deleting it stops the timer.
//
// Threads: made, deleted and called on the main thread.
class Updater final : public ::ITimerCallback {
public:
    static constexpr std::uint32_t kPeriodMs = 120;

    Updater();
    ~Updater() override;
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    void onTimer(Timer* timer) override;
    // Whether the timer was made (false when the run loop refused it).
    [[nodiscard]] bool isRunning() const { return bool(m_timer); }

private:
    IPtr<Timer> m_timer;
};

} // namespace RemoteVUX
