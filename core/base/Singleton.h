#pragma once

#include "core/base/FObject.h"

#include <atomic>
#include <utility>

// The module's process-wide objects, with one life: made on first use, torn down when the module
// unloads, never made again afterwards.
//
// Singletons (reference counted) are made on the first request that asks for creation, under one
// recursive lock (a singleton's constructor may request another), and released at unload in the
// order in which they were made. Plain process objects (not reference counted: the native file
// system, the application environment, ...) are made the same way and deleted after every
// singleton is released, the last made first, so that a singleton's destructor may still use
// them. After unload every accessor answers null.
//
// A singleton's accessor looks like:
//     UpdateHandler* UpdateHandler::instance(bool create) { return singletonInstance(s_instance, create); }
// with `static inline std::atomic<UpdateHandler*> s_instance` owned by the class; a plain
// process object's like:
//     LanguageSettings* LanguageSettings::instance() { return processObject(s_instance); }

void lockSingletons();
void unlockSingletons();
// True once the module unloads.
[[nodiscard]] bool singletonsDestroyed();

// Module unload: from now on nothing is created or registered; then every registered singleton, in
// registration order, has its pointer set to null and its reference released; then every plain
// process object, the last made first, has its pointer set to null and is deleted; then the list
// and the lock go. Runs by itself when the module's static objects are destroyed (after the first
// registration); the module's exit entry calls it earlier. Runs once; later calls do nothing.
void unloadSingletons();

namespace Core::detail {
using SingletonRelease = void (*)(void* slot);
enum class SlotKind { Singleton, ProcessObject };
void registerSingletonSlot(void* slot, SingletonRelease release, SlotKind kind);

struct SingletonsLocked {
    SingletonsLocked() { lockSingletons(); }
    ~SingletonsLocked() { unlockSingletons(); }
    SingletonsLocked(const SingletonsLocked&) = delete;
    SingletonsLocked& operator=(const SingletonsLocked&) = delete;
};

// Makes the object under the lock unless it exists or the module has unloaded, and registers it.
template <typename T, typename Make>
[[nodiscard]] T* makeOnce(std::atomic<T*>& slot, bool create, Make&& make, SingletonRelease release, SlotKind kind)
{
    T* instance = slot.load();
    if (instance || !create || singletonsDestroyed())
        return instance;
    SingletonsLocked locked;
    instance = slot.load();
    if (!instance && !singletonsDestroyed()) {
        instance = make();
        if (instance) {
            slot.store(instance);
            registerSingletonSlot(&slot, release, kind);
        }
    }
    return instance;
}
} // namespace Core::detail

namespace Core::detail {
// Clears the slot before the release, so that code run by the destructor finds no dying instance.
template <typename T> void releaseSingleton(void* registered)
{
    T* object = static_cast<std::atomic<T*>*>(registered)->exchange(nullptr);
    if (object)
        static_cast<FObject*>(object)->release();
}
} // namespace Core::detail

// Remembers the singleton pointer for release at unload; does nothing once unloaded.
template <typename T> void registerSingleton(std::atomic<T*>* slot)
{
    Core::detail::registerSingletonSlot(slot, &Core::detail::releaseSingleton<T>, Core::detail::SlotKind::Singleton);
}

// The accessor pattern: when the instance is missing, creation is asked for and the module has not
// unloaded, makes it with make() under the singleton lock (testing again under the lock), stores it
// (the slot owns its first reference) and registers it. Returns the instance, borrowed: null when
// it was never made or the module has unloaded.
template <typename T, typename Make> [[nodiscard]] T* singletonInstance(std::atomic<T*>& slot, bool create, Make&& make)
{
    return Core::detail::makeOnce(
        slot, create, std::forward<Make>(make), &Core::detail::releaseSingleton<T>, Core::detail::SlotKind::Singleton);
}

template <typename T> [[nodiscard]] T* singletonInstance(std::atomic<T*>& slot, bool create)
{
    return singletonInstance(slot, create, [] { return new T; });
}

// A plain process object: made with make() (a new T) on first use, deleted at unload after the
// singletons. Borrowed; null after unload.
template <typename T, typename Make> [[nodiscard]] T* processObject(std::atomic<T*>& slot, Make&& make)
{
    return Core::detail::makeOnce(
        slot, true, std::forward<Make>(make),
        [](void* registered) { delete static_cast<std::atomic<T*>*>(registered)->exchange(nullptr); },
        Core::detail::SlotKind::ProcessObject);
}

template <typename T> [[nodiscard]] T* processObject(std::atomic<T*>& slot)
{
    return processObject(slot, [] { return new T; });
}
