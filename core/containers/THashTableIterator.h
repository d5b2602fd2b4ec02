#pragma once

#include "core/containers/THashTable.h"

// Walks a THashTable: bucket 0 first, each bucket from its head, passing over empty buckets.
// Without a current element (past the last bucket, or stepped back before the first) it is done,
// and next, previous and current answer the table's empty element without moving.
template <typename T> class THashTableIterator : public TIterator<T> {
public:
    explicit THashTableIterator(const THashTable<T>& table)
        : m_table(table)
    {
        first();
    }

    [[nodiscard]] bool done() const override { return m_bucket < 0 || m_bucket >= m_table.bucketCount(); }
    const T& next() override
    {
        if (done())
            return m_table.emptyElement();
        const T& element = *m_node++;
        if (m_node == bucket().end())
            enterForward(m_bucket + 1);
        return element;
    }
    const T& previous() override
    {
        if (done())
            return m_table.emptyElement();
        const T& element = *m_node;
        if (m_node == bucket().begin())
            enterBackward(m_bucket - 1);
        else
            --m_node;
        return element;
    }
    [[nodiscard]] const T& current() const override { return done() ? m_table.emptyElement() : *m_node; }
    void first() override { enterForward(0); }
    void last() override { enterBackward(m_table.bucketCount() - 1); }

private:
    using Bucket = typename THashTable<T>::Bucket;

    [[nodiscard]] const Bucket& bucket() const { return m_table.m_buckets[static_cast<std::size_t>(m_bucket)]; }

    // To the head of the first non-empty bucket from the given one on; done when there is none.
    void enterForward(std::int32_t from)
    {
        for (m_bucket = from; !done(); ++m_bucket)
            if (!bucket().empty()) {
                m_node = bucket().begin();
                return;
            }
    }
    // To the tail of the nearest non-empty bucket from the given one back; done when there is none.
    void enterBackward(std::int32_t from)
    {
        for (m_bucket = from; !done(); --m_bucket)
            if (!bucket().empty()) {
                m_node = std::prev(bucket().end());
                return;
            }
    }

    const THashTable<T>& m_table;
    std::int32_t m_bucket = 0;
    typename Bucket::const_iterator m_node;
};
