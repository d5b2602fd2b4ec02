#pragma once

#include "core/base/FUnknown.h"
#include "core/base/IPtr.h"

#include <mutex>
#include <utility>

namespace Project::detail {

// The interface of a host object asked for by ID, with the query's reference; null for a null
// object or one without it.
template <typename I> [[nodiscard]] IPtr<I> queryHost(FUnknown* object, const FUID& iid = I::iid)
{
    if (!object)
        return {};
    void* answered = nullptr;
    if (object->queryInterface(iid, &answered) != kResultOk || !answered)
        return {};
    return IPtr<I>::adopt(static_cast<I*>(answered));
}

// One reference to a host interface that call threads read while a going-away message may
// release it: readers get a reference of their own, so a release meanwhile never frees the
// interface under a call.
template <typename I> class HeldInterface {
public:
    HeldInterface() = default;
    explicit HeldInterface(IPtr<I> held)
        : m_held(std::move(held))
    { }
    HeldInterface(const HeldInterface&) = delete;
    HeldInterface& operator=(const HeldInterface&) = delete;

    [[nodiscard]] IPtr<I> get() const
    {
        std::lock_guard locked(m_lock);
        return m_held;
    }
    // The interface itself (borrowed from the holder), for identity tests.
    [[nodiscard]] I* peek() const
    {
        std::lock_guard locked(m_lock);
        return m_held.get();
    }
    // Holds another interface (or none) instead; the previous one is let go after the lock, so the
    // host is never called under it.
    void hold(IPtr<I> held)
    {
        {
            std::lock_guard locked(m_lock);
            std::swap(m_held, held);
        }
    }
    void release() { hold({}); }

private:
    mutable std::mutex m_lock;
    IPtr<I> m_held;
};

} // namespace Project::detail
