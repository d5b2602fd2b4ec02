#pragma once

#include "core/structures/STLBridge.h"

namespace Structures {

// A standard map (ordered or hashed) of keys to values; the map's own functors decide key order,
// equality and hash. Walking hands out the stored (key, value) pairs.
template <typename M> class STLMapBridge : public STLBridge<M> {
public:
    using Key = typename M::key_type;
    using Value = typename M::mapped_type;

    // Adds the pair when the key is not present (true); otherwise the stored value stays (false).
    bool insert(const Key& key, const Value& value) { return this->m_container.emplace(key, value).second; }

    // Adds the pair when the key is not present (true); otherwise the stored value is replaced by a
    // copy of the given one (false).
    bool set(const Key& key, const Value& value) { return this->m_container.insert_or_assign(key, value).second; }

    // The value stored under the key, borrowed; null when the key is not present.
    [[nodiscard]] Value* find(const Key& key)
    {
        const auto found = this->m_container.find(key);
        return found == this->m_container.end() ? nullptr : &found->second;
    }
    [[nodiscard]] const Value* find(const Key& key) const
    {
        const auto found = this->m_container.find(key);
        return found == this->m_container.end() ? nullptr : &found->second;
    }
    [[nodiscard]] bool contains(const Key& key) const { return this->m_container.contains(key); }

    // False when the key is not present.
    bool remove(const Key& key) { return this->m_container.erase(key) > 0; }
};

} // namespace Structures
