#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Core::detail {

// A map from non-null pointers to values. The keys sit in a small flat index (open addressing,
// linear probing) that points into a dense array of the entries, kept in the order they were
// made: a lookup costs one mixed multiply and a probe of 16-byte slots, and entries made one after
// the other (objects made and changed together) lie together. A pointer to a value stays valid
// until the next insert or erase. Not locked.
template <typename Key, typename Value> class PointerTable {
public:
    [[nodiscard]] std::size_t count() const { return m_entries.size(); }

    // Null for a key that is not there (and for null).
    [[nodiscard]] Value* find(Key* key)
    {
        const std::size_t at = slotOf(key);
        return at == kNone ? nullptr : &m_entries[m_slots[at].entry].value;
    }

    // The key's value, made with Value{} when the key is new. The key must not be null.
    Value& insert(Key* key)
    {
        if (Value* found = find(key))
            return *found;
        if ((m_entries.size() + 1) * 2 > m_slots.size())
            grow();
        place(key, static_cast<std::uint32_t>(m_entries.size()));
        return m_entries.emplace_back(Entry { key, Value {} }).value;
    }

    // Drops the key and its value, if it is there.
    void erase(Key* key)
    {
        std::size_t hole = slotOf(key);
        if (hole == kNone)
            return;
        const std::uint32_t entry = m_slots[hole].entry;
        // Later keys of the same run move back into the hole, unless that would put them before
        // their home slot; so every key stays reachable from its home without markers.
        for (std::size_t at = nextOf(hole); m_slots[at].key; at = nextOf(at)) {
            const std::size_t home = homeOf(m_slots[at].key);
            const bool homeAfterHole = hole <= at ? (home > hole && home <= at) : (home > hole || home <= at);
            if (!homeAfterHole) {
                m_slots[hole] = m_slots[at];
                hole = at;
            }
        }
        m_slots[hole] = Slot {};
        // The last entry fills the gap, so that the entries stay dense.
        if (entry + 1 != m_entries.size()) {
            m_entries[entry] = std::move(m_entries.back());
            m_slots[slotOf(m_entries[entry].key)].entry = entry;
        }
        m_entries.pop_back();
    }

    // Calls visit(key, value) for every entry, in no particular order; visit must not insert or erase.
    template <typename Visit> void forEach(Visit&& visit)
    {
        for (Entry& entry : m_entries)
            visit(entry.key, entry.value);
    }

private:
    struct Slot {
        Key* key = nullptr;
        std::uint32_t entry = 0;
    };
    struct Entry {
        Key* key;
        Value value;
    };
    static constexpr std::size_t kNone = ~std::size_t(0);
    static constexpr std::size_t kFirstSize = 16;

    [[nodiscard]] std::size_t homeOf(Key* key) const
    {
        // Objects made one after the other lie close together: the address is mixed so that they
        // spread over the whole index.
        const std::uint64_t mixed = std::uint64_t(reinterpret_cast<std::uintptr_t>(key) >> 4) * 0x9E3779B97F4A7C15u;
        return static_cast<std::size_t>(mixed >> m_shift);
    }
    [[nodiscard]] std::size_t nextOf(std::size_t at) const { return (at + 1) & (m_slots.size() - 1); }

    [[nodiscard]] std::size_t slotOf(Key* key) const
    {
        if (!key || m_slots.empty())
            return kNone;
        for (std::size_t at = homeOf(key);; at = nextOf(at)) {
            if (m_slots[at].key == key)
                return at;
            if (!m_slots[at].key)
                return kNone;
        }
    }

    void place(Key* key, std::uint32_t entry)
    {
        std::size_t at = homeOf(key);
        while (m_slots[at].key)
            at = nextOf(at);
        m_slots[at] = Slot { key, entry };
    }

    void grow()
    {
        m_slots.assign(m_slots.empty() ? kFirstSize : m_slots.size() * 2, Slot {});
        m_shift = 64;
        for (std::size_t size = m_slots.size(); size > 1; size >>= 1)
            --m_shift;
        for (std::size_t entry = 0; entry < m_entries.size(); ++entry)
            place(m_entries[entry].key, static_cast<std::uint32_t>(entry));
    }

    std::vector<Slot> m_slots;
    std::vector<Entry> m_entries;
    int m_shift = 64;
};

} // namespace Core::detail
