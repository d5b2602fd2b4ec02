#include "core/base/Singleton.h"

#include "core/containers/TArray.h"
#include "core/threads/FLock.h"

#include <memory>

namespace {

struct SingletonSlot {
    void* slot = nullptr;
    detail::SingletonRelease release = nullptr;

    friend bool operator==(const SingletonSlot& first, const SingletonSlot& second)
    {
        return first.slot == second.slot;
    }
};

struct SingletonState {
    FLock lock { "FLock" };
    std::atomic<bool> destroyed { false };
    std::unique_ptr<TArray<SingletonSlot>> slots; // made on the first registration
};

// Never destroyed: accessors may still ask after the module's static objects are gone.
SingletonState& state()
{
    static SingletonState* const instance = new SingletonState;
    return *instance;
}

// Runs the unload when the module's static objects are destroyed. Made on the first registration,
// so that static objects made before then, which the singletons may use, outlive the unload.
struct UnloadAtExit {
    UnloadAtExit() = default;
    UnloadAtExit(const UnloadAtExit&) = delete;
    UnloadAtExit& operator=(const UnloadAtExit&) = delete;
    ~UnloadAtExit() { unloadSingletons(); }
};

} // namespace

void lockSingletons()
{
    state().lock.lock();
}

void unlockSingletons()
{
    state().lock.unlock();
}

bool singletonsDestroyed()
{
    return state().destroyed.load();
}

void detail::registerSingletonSlot(void* slot, SingletonRelease release)
{
    static UnloadAtExit unloadAtExit;
    std::lock_guard locked(state().lock);
    if (state().destroyed.load())
        return;
    if (!state().slots)
        state().slots = std::make_unique<TArray<SingletonSlot>>(0, 10);
    static_cast<void>(state().slots->add(SingletonSlot { slot, release }));
}

void unloadSingletons()
{
    std::unique_ptr<TArray<SingletonSlot>> slots;
    {
        std::lock_guard locked(state().lock);
        if (state().destroyed.exchange(true))
            return;
        slots = std::move(state().slots);
    }
    // Released outside the lock: a destructor may stop threads that are asking for singletons.
    if (!slots)
        return;
    for (std::int32_t i = 0; i < slots->count(); ++i) {
        const SingletonSlot& entry = slots->at(i);
        entry.release(entry.slot);
    }
}
