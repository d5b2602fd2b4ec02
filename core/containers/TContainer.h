#pragma once

#include "core/containers/TIterator.h"

#include <cstdint>
#include <memory>

// The framework's generic container of copies of T (an IPtr element holds a reference; a plain
// pointer element owns nothing). T needs default construction (the empty element), copying and
// ==; ordered containers also need <.
//
// Lookups that find nothing answer a reference to the empty element, a default-made T (null
// pointer, empty IPtr, all-zero ID). Elements are read through const references; they change only
// through the container's operations. Not thread-safe: an owner that shares a container holds its
// own lock.
template <typename T> class TContainer {
public:
    TContainer() = default;
    TContainer(const TContainer&) = default;
    TContainer& operator=(const TContainer&) = default;
    virtual ~TContainer() = default;

    // A new empty container of the same kind.
    [[nodiscard]] virtual std::unique_ptr<TContainer> newContainer() const = 0;
    [[nodiscard]] virtual std::int32_t count() const = 0;
    [[nodiscard]] virtual bool isEmpty() const { return count() == 0; }
    // Arrays: allocated slots; lists: elements; hash tables: buckets.
    [[nodiscard]] virtual std::int32_t capacity() const = 0;
    // False when the element could not be stored (a full array that may not grow).
    [[nodiscard]] virtual bool add(const T& element) = 0;
    // Removes the first element equal to the given one; false when there is none.
    virtual bool remove(const T& element) = 0;
    // remove() of the iterator's current element: the first equal element goes, which need not be
    // the iterator's own.
    virtual bool removeCurrent(TIterator<T>& iterator)
    {
        const T element = iterator.current();
        return remove(element);
    }
    virtual bool removeAt(std::int32_t index) = 0;
    // The number of elements removed.
    virtual std::int32_t removeAll() = 0;

    // The element at the index in iteration order, or the empty element.
    [[nodiscard]] virtual const T& at(std::int32_t index) const
    {
        if (index < 0)
            return m_empty;
        auto iterator = newIterator();
        for (std::int32_t i = 0; !iterator->done(); ++i) {
            const T& element = iterator->next();
            if (i == index)
                return element;
        }
        return m_empty;
    }
    // The first element equal to the given one, or the empty element.
    [[nodiscard]] virtual const T& lookup(const T& element) const
    {
        auto iterator = newIterator();
        while (!iterator->done()) {
            const T& candidate = iterator->next();
            if (candidate == element)
                return candidate;
        }
        return m_empty;
    }
    [[nodiscard]] virtual bool contains(const T& element) const { return &lookup(element) != &m_empty; }
    [[nodiscard]] virtual std::int32_t countEqual(const T& element) const
    {
        std::int32_t equal = 0;
        auto iterator = newIterator();
        while (!iterator->done())
            if (iterator->next() == element)
                ++equal;
        return equal;
    }
    // Positioned at the first element.
    [[nodiscard]] virtual std::unique_ptr<TIterator<T>> newIterator() const = 0;

    [[nodiscard]] const T& emptyElement() const { return m_empty; }

protected:
    T m_empty {};
};
