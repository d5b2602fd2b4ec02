#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Core::detail {

// A map from non-null pointers to values, kept in one flat array (open addressing, linear probing),
// so that a lookup costs one mixed multiply and usually one cache line. A pointer to a value stays
// valid until the next insert or erase. Not locked.
template <typename Key, typename Value> class PointerTable {
public:
    [[nodiscard]] std::size_t count() const { return m_count; }

    // Null for a key that is not there (and for null).
    [[nodiscard]] Value* find(Key* key)
    {
        if (!key || m_slots.empty())
            return nullptr;
        for (std::size_t at = homeOf(key);; at = nextOf(at)) {
            Slot& slot = m_slots[at];
            if (slot.key == key)
                return &slot.value;
            if (!slot.key)
                return nullptr;
        }
    }

    // The key's value, made with Value{} when the key is new. The key must not be null.
    Value& insert(Key* key)
    {
        if (Value* found = find(key))
            return *found;
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            grow();
        ++m_count;
        return place(key, Value {});
    }

    // Drops the key and its value, if it is there.
    void erase(Key* key)
    {
        if (!find(key))
            return;
        std::size_t hole = homeOf(key);
        while (m_slots[hole].key != key)
            hole = nextOf(hole);
        // Later keys of the same run move back into the hole, unless that would put them before
        // their home slot; so every key stays reachable from its home without markers.
        for (std::size_t at = nextOf(hole); m_slots[at].key; at = nextOf(at)) {
            const std::size_t home = homeOf(m_slots[at].key);
            const bool homeAfterHole = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
            if (!homeAfterHole) {
                m_slots[hole] = std::move(m_slots[at]);
                hole = at;
            }
        }
        m_slots[hole] = Slot {};
        --m_count;
    }

    // Calls visit(key, value) for every entry, in no particular order; visit must not insert or erase.
    template <typename Visit> void forEach(Visit&& visit)
    {
        for (Slot& slot : m_slots)
            if (slot.key)
                visit(slot.key, slot.value);
    }

private:
    struct Slot {
        Key* key = nullptr;
        Value value {};
    };
    static constexpr std::size_t kFirstSize = 16;

    [[nodiscard]] std::size_t homeOf(Key* key) const
    {
        // Objects made one after the other lie close together: the address is mixed so that they
        // spread over the whole table.
        const std::uint64_t mixed = std::uint64_t(reinterpret_cast<std::uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15u;
        return static_cast<std::size_t>(mixed >> m_shift);
    }
    [[nodiscard]] std::size_t nextOf(std::size_t at) const { return (at + 1) & (m_slots.size() - 1); }

    Value& place(Key* key, Value&& value)
    {
        std::size_t at = homeOf(key);
        while (m_slots[at].key)
            at = nextOf(at);
        m_slots[at] = Slot { key, std::move(value) };
        return m_slots[at].value;
    }

    void grow()
    {
        std::vector<Slot> old = std::exchange(m_slots, std::vector<Slot>(m_slots.empty() ? kFirstSize : m_slots.size() * 2));
        m_shift = 64;
        for (std::size_t size = m_slots.size(); size > 1; size >>= 1)
            --m_shift;
        for (Slot& slot : old)
            if (slot.key)
                place(slot.key, std::move(slot.value));
    }

    std::vector<Slot> m_slots;
    std::size_t m_count = 0;
    int m_shift = 64;
};

} // namespace Core::detail
