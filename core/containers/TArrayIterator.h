#pragma once

#include "core/containers/TArrayBase.h"

#include <cstdint>

// An index walking a TArrayBase, starting at 0. Out of range (below 0, at or past the count) it is
// done, and next, previous and current answer the array's empty element without moving.
template <typename T> class TArrayIterator : public TIterator<T> {
public:
    explicit TArrayIterator(const TArrayBase<T>& array)
        : m_array(array)
    { }

    [[nodiscard]] bool done() const override { return m_index < 0 || m_index >= m_array.count(); }
    const T& next() override
    {
        if (done())
            return m_array.emptyElement();
        return m_array.at(m_index++);
    }
    const T& previous() override
    {
        if (done())
            return m_array.emptyElement();
        return m_array.at(m_index--);
    }
    [[nodiscard]] const T& current() const override { return m_array.at(m_index); }
    void first() override { m_index = 0; }
    void last() override { m_index = m_array.count() - 1; }

private:
    const TArrayBase<T>& m_array;
    std::int32_t m_index = 0;
};
