#pragma once

#include "core/structures/STLBridge.h"

#include <algorithm>
#include <utility>

namespace Structures {

// A sequence walked forwards: append, find, remove by equality (Eq decides) or by position.
template <typename C, typename Eq> class STLForwardListBridge : public STLBridge<C> {
public:
    using Element = typename STLBridge<C>::Element;
    using iterator = typename C::iterator;

    void add(const Element& element) { this->m_container.push_back(element); }
    void add(Element&& element) { this->m_container.push_back(std::move(element)); }

    // The first element equal to the given one, borrowed; null when there is none.
    [[nodiscard]] Element* find(const Element& element) { return pointerTo(positionOf(this->m_container, element)); }
    [[nodiscard]] const Element* find(const Element& element) const
    {
        return pointerTo(positionOf(this->m_container, element));
    }
    [[nodiscard]] bool contains(const Element& element) const { return find(element) != nullptr; }

    // Removes the first equal element; the others keep their order. False when there is none.
    bool remove(const Element& element)
    {
        const auto found = positionOf(this->m_container, element);
        if (found == this->m_container.end())
            return false;
        this->m_container.erase(found);
        return true;
    }
    // Removes the element at the position (from begin()); the position after it, for walks that
    // remove as they go.
    iterator erase(iterator position) { return this->m_container.erase(position); }

    // Borrowed; null when empty.
    [[nodiscard]] Element* first() { return this->m_container.empty() ? nullptr : &this->m_container.front(); }

protected:
    // The first equal element's position in the container (const or not), or its end.
    template <typename Container> [[nodiscard]] static auto positionOf(Container& container, const Element& element)
    {
        return std::find_if(
            container.begin(), container.end(), [&element](const Element& stored) { return Eq {}(stored, element); });
    }

    template <typename Position> [[nodiscard]] auto* pointerTo(Position position) const
    {
        return position == this->m_container.end() ? nullptr : &*position;
    }
};

} // namespace Structures
