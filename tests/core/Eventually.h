#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace TestSupport {

using Clock = std::chrono::steady_clock;

// Polls the predicate until it holds or ten seconds pass; false on time-out. Tests wait for other
// threads with this, never with fixed sleeps alone.
template <typename Predicate> bool eventually(Predicate predicate)
{
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!predicate()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline std::int64_t msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

} // namespace TestSupport
