#pragma once

#include "core/base/IReference.h"
#include "core/detail/ReferenceCount.h"

#include <atomic>
#include <type_traits>

namespace Core {

// Implements the reference count of an interface that extends IReference: a new object has count
// 1, owned by its creator (IPtr takes it over with adopt()); the last release deletes it, with
// the same guard as FObject against a second deletion. Objects have identity: not copyable.
template <typename Interface> class Reference : public Interface {
    static_assert(std::is_base_of_v<IReference, Interface>, "Reference counts an interface that extends IReference");

public:
    Reference() = default;
    Reference(const Reference&) = delete;
    Reference& operator=(const Reference&) = delete;

    std::uint32_t addRef() override { return Core::detail::ReferenceCount::increment(m_refCount); }
    std::uint32_t release() override
    {
        const std::uint32_t remaining = Core::detail::ReferenceCount::decrement(m_refCount);
        if (remaining == 0)
            delete this;
        return remaining;
    }

private:
    std::atomic<std::int32_t> m_refCount { 1 };
};

} // namespace Core
