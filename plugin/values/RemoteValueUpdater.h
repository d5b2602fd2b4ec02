#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "plugin/ITimerCallback.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace RemoteVUX {

class IValue2Impl;

// Sends the values' pushes from the shared push thread: a ring of values waiting for their push,
// of which each tick sends at most kPushesPerTick. One process-wide instance exists while at least
// one value has an update target and the push thread runs; it registers with the push thread when
// made and leaves it when destroyed.
//
// The ring holds a reference to every value queued; a taken slot keeps it until the slot is
// written again or the ring goes (so no value is destroyed on the push thread by its push).
//
// Threads: queue, use and let go from any thread; ticks on the push thread. One process-wide lock
// (the updater's lock) guards the instance and the ring; it is never held while a value is pushed
// or while the instance is destroyed. Lock order: a value's lock before the updater's lock.
class RemoteValueUpdater final : public FObject, public ITimerCallback {
    DECLARE_FOBJECT_CLASS(RemoteValueUpdater, FObject, "RemoteValueUpdater")

    // One slot stays free: at most kCapacity - 1 values wait.
    static constexpr std::size_t kCapacity = 1000;
    static constexpr std::int32_t kPushesPerTick = 40;

    enum class Queued { Yes, Full, NoUpdater };

    // Counts a value with a target as a user, making the instance when there is none; the ID of
    // the instance counted on (never 0).
    [[nodiscard]] static std::uint64_t addUser();
    // Uncounts a user of the instance with that ID (nothing for another or no instance). When the
    // count drops to 0 the instance is let go, outside the updater's lock; the caller holds no
    // value's lock.
    static void removeUser(std::uint64_t updaterID);
    // Queues the value (a reference kept) for a push at the next tick.
    [[nodiscard]] static Queued queue(IValue2Impl* value);

    // Whether an instance exists, and its user count (0 without one).
    [[nodiscard]] static bool exists();
    [[nodiscard]] static std::int32_t users();

    // ITimerCallback: pushes what waits, up to kPushesPerTick values; timerStopped lets the
    // instance go.
    void onTimer() override;
    void timerStopped() override;

private:
    RemoteValueUpdater();
    ~RemoteValueUpdater() override;

    // Every member below is guarded by the updater's lock.
    std::array<IPtr<IValue2Impl>, kCapacity> m_ring;
    std::size_t m_writeIndex = 0;
    std::size_t m_readIndex = 0;
    std::int32_t m_users = 0;
    std::uint64_t m_id = 0;
};

} // namespace RemoteVUX
