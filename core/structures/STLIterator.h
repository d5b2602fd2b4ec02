#pragma once

#include "core/containers/ITIterator.h"

#include <type_traits>
#include <utility>

namespace Structures {

// What a standard container's iterator hands out: the element, a const key for sets, a
// (const key, value) pair for maps.
template <typename C> using STLElement = std::remove_reference_t<decltype(*std::declval<C&>().begin())>;

// Walks a standard container from begin to end, in the container's own order.
template <typename C> class STLIterator final : public Core::ITIterator<STLElement<C>> {
public:
    explicit STLIterator(C& container)
        : m_container(container)
        , m_position(container.begin())
    { }

    [[nodiscard]] bool hasNext() const override { return m_position != m_container.end(); }

    STLElement<C>* next() override
    {
        if (!hasNext())
            return nullptr;
        return &*m_position++;
    }

private:
    C& m_container;
    typename C::iterator m_position;
};

} // namespace Structures
