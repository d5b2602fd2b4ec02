#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

// A first-in, first-out ring of a fixed number of slots. One slot always stays free, so that the
// ring is empty exactly when its write and read indices are equal: a ring of N slots holds at most
// N - 1 items. Items are stored as copies (an IPtr item holds a reference until it is taken or the
// ring is destroyed). Not thread-safe: owners that share a ring hold their own lock.
template <typename T> class TRingBuffer {
public:
    // A capacity below 1 makes a ring that holds nothing.
    explicit TRingBuffer(std::int32_t capacity)
        : m_slots(static_cast<std::size_t>(capacity > 0 ? capacity : 0))
    { }
    TRingBuffer(const TRingBuffer&) = delete;
    TRingBuffer& operator=(const TRingBuffer&) = delete;

    // The number of slots.
    [[nodiscard]] std::int32_t capacity() const { return static_cast<std::int32_t>(m_slots.size()); }
    [[nodiscard]] std::int32_t count() const
    {
        const std::int32_t used = m_writeIndex - m_readIndex;
        return used < 0 ? used + capacity() : used;
    }
    [[nodiscard]] bool isEmpty() const { return m_writeIndex == m_readIndex; }
    [[nodiscard]] bool isFull() const { return capacity() == 0 || following(m_writeIndex) == m_readIndex; }

    // Stores a copy at the write index; false, nothing stored, when the ring is full.
    [[nodiscard]] bool put(const T& item)
    {
        if (isFull())
            return false;
        m_slots[static_cast<std::size_t>(m_writeIndex)] = item;
        m_writeIndex = following(m_writeIndex);
        return true;
    }
    // The oldest item, its slot left empty; nothing when the ring is empty.
    [[nodiscard]] std::optional<T> take()
    {
        if (isEmpty())
            return std::nullopt;
        T item = std::exchange(m_slots[static_cast<std::size_t>(m_readIndex)], T {});
        m_readIndex = following(m_readIndex);
        return item;
    }

private:
    [[nodiscard]] std::int32_t following(std::int32_t index) const { return index + 1 == capacity() ? 0 : index + 1; }

    std::vector<T> m_slots;
    std::int32_t m_writeIndex = 0;
    std::int32_t m_readIndex = 0;
};
