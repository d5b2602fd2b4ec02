#pragma once

#include "core/containers/ITIterable.h"
#include "core/structures/STLIterator.h"

#include <cstddef>
#include <memory>

namespace Structures {

// A standard container C behind Core::ITIterable. Elements are stored by value: an IPtr element
// holds one reference, given back when the element is removed or the container destroyed;
// plain pointers own nothing. Sequences give their elements up from the last to the first.
//
// Not locked: owners lock.
template <typename C> class STLBridge : public Core::ITIterable<STLElement<C>> {
public:
    using Container = C;
    using Element = STLElement<C>;

    STLBridge() = default;
    STLBridge(const STLBridge&) = default;
    STLBridge(STLBridge&&) = default;
    STLBridge& operator=(const STLBridge&) = default;
    STLBridge& operator=(STLBridge&&) = default;
    ~STLBridge() override { removeAll(); }

    [[nodiscard]] std::unique_ptr<Core::ITIterator<Element>> newIterator() override
    {
        return std::make_unique<STLIterator<C>>(m_container);
    }
    [[nodiscard]] std::size_t size() const override { return m_container.size(); }
    [[nodiscard]] bool isEmpty() const { return m_container.empty(); }

    void removeAll()
    {
        if constexpr (requires { m_container.pop_back(); }) {
            while (!m_container.empty())
                m_container.pop_back();
        } else {
            m_container.clear();
        }
    }

    [[nodiscard]] auto begin() { return m_container.begin(); }
    [[nodiscard]] auto end() { return m_container.end(); }
    [[nodiscard]] auto begin() const { return m_container.begin(); }
    [[nodiscard]] auto end() const { return m_container.end(); }

protected:
    C m_container;
};

} // namespace Structures
