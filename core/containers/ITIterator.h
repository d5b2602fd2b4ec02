#pragma once

namespace Core {

// Walks a container from its first element to its last. Valid while its container is not
// changed; one thread at a time.
template <typename T> class ITIterator {
public:
    virtual ~ITIterator() = default;

    // True while the position is not the end.
    [[nodiscard]] virtual bool hasNext() const = 0;
    // The element at the position (borrowed from the container), then one element on; null at the
    // end.
    virtual T* next() = 0;
};

} // namespace Core
