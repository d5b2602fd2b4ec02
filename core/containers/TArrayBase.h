#pragma once

#include "core/containers/TContainer.h"

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

template <typename T> class TArrayIterator;

// An array of copies of T kept in one block of slots. Every slot holds a constructed element; slots
// at and beyond the count hold the empty element. Subclasses decide where add inserts
// (insertIndex) and how an element is found (indexOf).
//
// Growth step: a positive step adds that many slots when the array is full; kDoubling doubles the
// capacity (10 when it is 0); 0 or another negative step means the array never grows, and adding
// to it when full fails. Removal keeps the slots (no shrinking).
template <typename T> class TArrayBase : public TContainer<T> {
public:
    static constexpr std::int32_t kDoubling = -1;

    TArrayBase(std::int32_t initialCapacity, std::int32_t growthStep)
        : m_slots(static_cast<std::size_t>(initialCapacity > 0 ? initialCapacity : 0))
        , m_growthStep(growthStep)
    { }
    TArrayBase(const TArrayBase&) = default;
    TArrayBase& operator=(const TArrayBase&) = default;
    // Releases the elements last slot first, then the empty element.
    ~TArrayBase() override
    {
        for (std::int32_t i = m_count - 1; i >= 0; --i)
            m_slots[static_cast<std::size_t>(i)] = T {};
    }

    [[nodiscard]] std::int32_t count() const override { return m_count; }
    [[nodiscard]] std::int32_t capacity() const override { return static_cast<std::int32_t>(m_slots.size()); }
    [[nodiscard]] std::int32_t growthStep() const { return m_growthStep; }

    // The index at which add inserts the element.
    [[nodiscard]] virtual std::int32_t insertIndex(const T& element) const = 0;
    // The index of the first equal element, or -1 (linear search here).
    [[nodiscard]] virtual std::int32_t indexOf(const T& element) const
    {
        for (std::int32_t i = 0; i < m_count; ++i)
            if (slot(i) == element)
                return i;
        return -1;
    }

    [[nodiscard]] bool add(const T& element) override { return insertAt(insertIndex(element), element); }

    // Inserts at an index from 0 to the count (the count appends), moving later elements up; false
    // for another index or when a full array may not grow.
    [[nodiscard]] bool insertAt(std::int32_t index, const T& element)
    {
        if (index < 0 || index > m_count)
            return false;
        T copy = element; // the element may live in this array's own slots
        if (m_count == capacity() && !grow())
            return false;
        for (std::int32_t i = m_count; i > index; --i)
            slot(i) = std::move(slot(i - 1));
        slot(index) = std::move(copy);
        ++m_count;
        return true;
    }

    bool remove(const T& element) override
    {
        if (m_count == 0)
            return false;
        return removeAt(indexOf(element));
    }
    bool removeAt(std::int32_t index) override
    {
        if (index < 0 || index >= m_count)
            return false;
        for (std::int32_t i = index; i < m_count - 1; ++i)
            slot(i) = std::move(slot(i + 1));
        slot(m_count - 1) = T {};
        --m_count;
        return true;
    }
    std::int32_t removeAll() override
    {
        const std::int32_t removed = m_count;
        for (std::int32_t i = 0; i < removed; ++i)
            slot(i) = T {};
        m_count = 0;
        return removed;
    }

    [[nodiscard]] const T& at(std::int32_t index) const override
    {
        return index >= 0 && index < m_count ? slot(index) : this->m_empty;
    }
    [[nodiscard]] const T& lookup(const T& element) const override
    {
        const std::int32_t index = indexOf(element);
        return index >= 0 ? slot(index) : this->m_empty;
    }
    [[nodiscard]] bool contains(const T& element) const override { return indexOf(element) != -1; }
    [[nodiscard]] std::int32_t countEqual(const T& element) const override
    {
        std::int32_t equal = 0;
        for (std::int32_t i = 0; i < m_count; ++i)
            if (slot(i) == element)
                ++equal;
        return equal;
    }
    [[nodiscard]] std::unique_ptr<TIterator<T>> newIterator() const override
    {
        return std::make_unique<TArrayIterator<T>>(*this);
    }

protected:
    [[nodiscard]] T& slot(std::int32_t index) { return m_slots[static_cast<std::size_t>(index)]; }
    [[nodiscard]] const T& slot(std::int32_t index) const { return m_slots[static_cast<std::size_t>(index)]; }

private:
    [[nodiscard]] bool grow()
    {
        const std::int32_t current = capacity();
        std::int32_t grown;
        if (m_growthStep == kDoubling)
            grown = current < 1 ? 10 : (current > std::numeric_limits<std::int32_t>::max() / 2 ? 0 : current * 2);
        else if (m_growthStep > 0)
            grown = current > std::numeric_limits<std::int32_t>::max() - m_growthStep ? 0 : current + m_growthStep;
        else
            return false;
        if (grown <= current)
            return false; // the capacity would leave the int32 range
        std::vector<T> slots(static_cast<std::size_t>(grown));
        for (std::int32_t i = 0; i < m_count; ++i)
            slots[static_cast<std::size_t>(i)] = std::move(slot(i));
        m_slots.swap(slots);
        return true;
    }

    std::vector<T> m_slots;
    std::int32_t m_growthStep;
    std::int32_t m_count = 0;
};

#include "core/containers/TArrayIterator.h"
