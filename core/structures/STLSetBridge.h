#pragma once

#include "core/structures/STLBridge.h"

namespace Structures {

// A standard set (ordered or hashed); the set's own functors decide order, equality and hash.
template <typename S> class STLSetBridge : public STLBridge<S> {
public:
    using Key = typename S::key_type;

    // Adds the element when no equal one is present (true); otherwise the present one stays and
    // the given one is not stored (false).
    bool add(const Key& element) { return this->m_container.insert(element).second; }

    // The stored element equal to the given one, borrowed; null when there is none.
    [[nodiscard]] const Key* find(const Key& element) const
    {
        const auto found = this->m_container.find(element);
        return found == this->m_container.end() ? nullptr : &*found;
    }
    [[nodiscard]] bool contains(const Key& element) const { return this->m_container.contains(element); }

    // False when no equal element is present.
    bool remove(const Key& element) { return this->m_container.erase(element) > 0; }
};

} // namespace Structures
