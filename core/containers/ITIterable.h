#pragma once

#include "core/containers/ITIterator.h"

#include <cstddef>
#include <memory>

namespace Core {

// A container that can be walked without knowing its kind.
template <typename T> class ITIterable {
public:
    virtual ~ITIterable() = default;

    // A new iterator at the first element, owned by the caller.
    [[nodiscard]] virtual std::unique_ptr<ITIterator<T>> newIterator() = 0;
    [[nodiscard]] virtual std::size_t size() const = 0;
};

} // namespace Core
