#pragma once

#include <atomic>
#include <cstdint>

// The counting behind FObject and Core::Reference.
namespace Core::detail::ReferenceCount {

// What the count becomes when the last reference goes: never zero, so that references taken and
// given back while the object is destroyed (by its destructor, or by a thread that holds a
// borrowed pointer) never delete it twice; addRef then answers a negative count.
inline constexpr std::int32_t kDestroying = -1000;

// The count after the increment.
inline std::uint32_t increment(std::atomic<std::int32_t>& count)
{
    return static_cast<std::uint32_t>(count.fetch_add(1) + 1);
}

// The count after the decrement; 0 means the caller released the last reference and deletes the
// object. The last reference turns the count into kDestroying in the same atomic step, so that no
// other thread ever finds it at zero.
inline std::uint32_t decrement(std::atomic<std::int32_t>& count)
{
    std::int32_t before = count.load();
    while (!count.compare_exchange_weak(before, before == 1 ? kDestroying : before - 1)) { }
    return before == 1 ? 0 : static_cast<std::uint32_t>(before - 1);
}

} // namespace Core::detail::ReferenceCount
