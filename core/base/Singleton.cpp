#include "core/base/Singleton.h"

#include "core/containers/TArray.h"
#include "core/threads/FLock.h"

#include <memory>

namespace {

struct SingletonSlot {
    void* slot = nullptr;
    Core::detail::SingletonRelease release = nullptr;

    friend bool operator==(const SingletonSlot& first, const SingletonSlot& second)
    {
        return first.slot == second.slot;
    }
};

using SlotList = TArray<SingletonSlot>;

// Plain globals without destructors: accessors may still ask after the module's static objects
// are gone, and unload frees what they point to.
constinit std::atomic<bool> g_destroyed { false };
constinit std::atomic<FLock*> g_lock { nullptr };
// Guarded by the lock; made on the first registration.
constinit SlotList* g_singletons = nullptr;
constinit SlotList* g_processObjects = nullptr;

// Made on its first use, which the class registry's records make while the module loads, before
// any thread runs; the exchange only keeps a racing second caller from leaking one.
FLock* lock()
{
    FLock* existing = g_lock.load();
    if (existing)
        return existing;
    auto made = std::make_unique<FLock>("FLock");
    return g_lock.compare_exchange_strong(existing, made.get()) ? made.release() : existing;
}

// Runs the unload when the module's static objects are destroyed. Made on the first registration,
// so that static objects made before then, which the singletons may use, outlive the unload.
struct UnloadAtExit {
    UnloadAtExit() = default;
    UnloadAtExit(const UnloadAtExit&) = delete;
    UnloadAtExit& operator=(const UnloadAtExit&) = delete;
    ~UnloadAtExit() { unloadSingletons(); }
};

void releaseEach(std::unique_ptr<SlotList> slots, bool lastFirst)
{
    if (!slots)
        return;
    const std::int32_t count = slots->count();
    for (std::int32_t i = 0; i < count; ++i) {
        const SingletonSlot& entry = slots->at(lastFirst ? count - 1 - i : i);
        entry.release(entry.slot);
    }
}

} // namespace

// After unload the lock is gone and nothing is made any more: locking does nothing.
void lockSingletons()
{
    if (!g_destroyed.load())
        lock()->lock();
}

void unlockSingletons()
{
    if (FLock* held = g_lock.load())
        held->unlock();
}

bool singletonsDestroyed()
{
    return g_destroyed.load();
}

void Core::detail::registerSingletonSlot(void* slot, SingletonRelease release, SlotKind kind)
{
    static UnloadAtExit unloadAtExit;
    if (g_destroyed.load())
        return;
    std::lock_guard locked(*lock());
    if (g_destroyed.load())
        return;
    SlotList*& list = kind == SlotKind::Singleton ? g_singletons : g_processObjects;
    if (!list)
        list = new SlotList(0, 10);
    static_cast<void>(list->add(SingletonSlot { slot, release }));
}

void unloadSingletons()
{
    std::unique_ptr<SlotList> singletons;
    std::unique_ptr<SlotList> processObjects;
    if (g_destroyed.load())
        return;
    {
        std::lock_guard locked(*lock());
        if (g_destroyed.exchange(true))
            return;
        singletons.reset(std::exchange(g_singletons, nullptr));
        processObjects.reset(std::exchange(g_processObjects, nullptr));
    }
    // Released outside the lock: a destructor may stop threads that are asking for singletons.
    releaseEach(std::move(singletons), false);
    releaseEach(std::move(processObjects), true);
    delete g_lock.exchange(nullptr);
}
