#pragma once

#include "core/base/FObject.h"

#include <atomic>

// The module's process-wide single instances. Each is made on the first request that asks for
// creation, under one recursive lock (a singleton's constructor may request another), and released
// when the module unloads, in the order in which they were made. After unload no instance is made
// again and every accessor answers null.
//
// A singleton's accessor looks like:
//     UpdateHandler* UpdateHandler::instance(bool create) { return singletonInstance(s_instance, create); }
// with `static std::atomic<UpdateHandler*> s_instance` owned by the class.

void lockSingletons();
void unlockSingletons();
// True once the module unloads.
[[nodiscard]] bool singletonsDestroyed();

// Module unload: from now on nothing is created or registered; then every registered singleton, in
// registration order, has its pointer set to null and its reference released. Runs by itself when
// the module's static objects are destroyed (after the first registration); entry points may call
// it earlier. Runs once; later calls do nothing.
void unloadSingletons();

namespace detail {
using SingletonRelease = void (*)(void* slot);
void registerSingletonSlot(void* slot, SingletonRelease release);

struct SingletonsLocked {
    SingletonsLocked() { lockSingletons(); }
    ~SingletonsLocked() { unlockSingletons(); }
    SingletonsLocked(const SingletonsLocked&) = delete;
    SingletonsLocked& operator=(const SingletonsLocked&) = delete;
};
} // namespace detail

// Remembers the singleton pointer for release at unload; does nothing once unloaded.
template <typename T> void registerSingleton(std::atomic<T*>* slot)
{
    detail::registerSingletonSlot(slot, [](void* registered) {
        // Cleared before the release, so that code run by the destructor finds no dying instance.
        T* object = static_cast<std::atomic<T*>*>(registered)->exchange(nullptr);
        if (object)
            static_cast<FObject*>(object)->release();
    });
}

// The accessor pattern: when the instance is missing, creation is asked for and the module has not
// unloaded, makes it with make() under the singleton lock (testing again under the lock), stores it
// (the slot owns its first reference) and registers it. Returns the instance, borrowed: null when
// it was never made or the module has unloaded.
template <typename T, typename Make> [[nodiscard]] T* singletonInstance(std::atomic<T*>& slot, bool create, Make&& make)
{
    T* instance = slot.load();
    if (instance || !create || singletonsDestroyed())
        return instance;
    detail::SingletonsLocked locked;
    instance = slot.load();
    if (!instance && !singletonsDestroyed()) {
        instance = make();
        if (instance) {
            slot.store(instance);
            registerSingleton(&slot);
        }
    }
    return instance;
}

template <typename T> [[nodiscard]] T* singletonInstance(std::atomic<T*>& slot, bool create)
{
    return singletonInstance(slot, create, [] { return new T; });
}
