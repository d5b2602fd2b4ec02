#pragma once

#include <cstddef>

namespace TestSupport {

// Records the largest heap allocation made on any thread while the watch lives, to show that
// input was refused before anything large was allocated. One watch at a time. It needs the
// allocation hooks of the sanitizer builds the tests run in; elsewhere isAvailable() is false.
class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    [[nodiscard]] static bool isAvailable();
    [[nodiscard]] std::size_t largest() const;
};

} // namespace TestSupport
