#pragma once

#include "core/structures/STLListBridge.h"

#include <cstddef>
#include <iterator>
#include <optional>
#include <utility>

namespace Structures {

// A sequence with indexed access. Indices outside the list are refused, never followed.
template <typename C, typename Eq> class STLRandomAccessListBridge : public STLListBridge<C, Eq> {
public:
    using Element = typename STLListBridge<C, Eq>::Element;

    // Borrowed; null outside 0 to size - 1.
    [[nodiscard]] Element* at(std::size_t index)
    {
        return index < this->m_container.size() ? &this->m_container[index] : nullptr;
    }
    [[nodiscard]] const Element* at(std::size_t index) const
    {
        return index < this->m_container.size() ? &this->m_container[index] : nullptr;
    }

    // Index of the first equal element.
    [[nodiscard]] std::optional<std::size_t> indexOf(const Element& element) const
    {
        const auto found = this->positionOf(this->m_container, element);
        if (found == this->m_container.end())
            return std::nullopt;
        return static_cast<std::size_t>(found - this->m_container.begin());
    }

    // Index equal to the size appends; false beyond it.
    bool insertAt(std::size_t index, Element element)
    {
        if (index > this->m_container.size())
            return false;
        this->m_container.insert(this->m_container.begin() + static_cast<std::ptrdiff_t>(index), std::move(element));
        return true;
    }

    // Later elements move up. False outside 0 to size - 1.
    bool removeAt(std::size_t index)
    {
        if (index >= this->m_container.size())
            return false;
        this->m_container.erase(this->m_container.begin() + static_cast<std::ptrdiff_t>(index));
        return true;
    }

    // New elements are value-initialised (null, 0, false, empty); dropped ones go from the last.
    void resize(std::size_t count)
    {
        while (this->m_container.size() > count)
            this->m_container.pop_back();
        this->m_container.resize(count);
    }
};

} // namespace Structures
