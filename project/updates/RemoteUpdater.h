#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "plugin/ITimerCallback.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace RemoteVUX {

class IRemoteDependent;

// The queue of change reports for the clients' remote dependents: a ring of kCapacity slots (one
// always free), filled from whatever threads the host notifies on and sent from the shared push
// thread, in the order queued. One process-wide instance, made on first use and gone when the
// module unloads; it is a callback of the push thread from the first ensureRegistered until the
// thread stops, which drops what still waits.
//
// A slot keeps its references to the dependent and the object after the report went, until the
// slot is written again, the push thread stops or the instance goes, so that no adapter is
// destroyed on the push thread by its report.
//
// Threads: push and ensureRegistered from any thread; onTimer on the push thread. One lock guards
// the ring and is held only to fill or take a slot, never while a client is called.
class RemoteUpdater final : public FObject, public ITimerCallback {
    DECLARE_FOBJECT_CLASS(RemoteUpdater, FObject, "RemoteUpdater")

    static constexpr std::size_t kCapacity = 500;

    // The instance (borrowed), made on the first call; null once the module unloaded.
    [[nodiscard]] static RemoteUpdater* instance();

    // Becomes a callback of the push thread unless it is one already.
    void ensureRegistered();
    // Queues one report (references kept); false when kCapacity - 1 wait, and nothing changes.
    [[nodiscard]] bool push(IRemoteDependent* dependent, FUnknown* object, std::int32_t message);

    // How many reports wait, and whether the instance is a callback of the push thread.
    [[nodiscard]] std::size_t waiting() const;
    [[nodiscard]] bool isRegistered() const;

    // ITimerCallback: sends what waits, at most kCapacity - 1 reports per tick (reports queued
    // meanwhile go in the same tick within that bound); timerStopped drops what waits and forgets
    // the registration.
    void onTimer() override;
    void timerStopped() override;

private:
    RemoteUpdater() = default;
    ~RemoteUpdater() override;

    struct RemoteUpdate {
        IPtr<IRemoteDependent> dependent;
        IPtr<FUnknown> object;
        std::int32_t message = -1;
    };

    static inline std::atomic<RemoteUpdater*> s_instance { nullptr };

    mutable std::mutex m_lock;
    std::array<RemoteUpdate, kCapacity> m_queue;
    std::size_t m_write = 0;
    std::size_t m_read = 0;
    bool m_registered = false;
};

} // namespace RemoteVUX
