/*
 * Keeps a place in the table as bucket and position, and finds neighbours by skipping empty
 * buckets forwards or backwards. Each move also records the table's change count. A later
 * difference makes the iterator done, so current does not index buckets that have changed since.
 */
#include "objects/CmHashTableIterator.h"

CmHashTableIterator::CmHashTableIterator(const CmHashTable& table)
    : m_table(table)
{
    first();
}

void CmHashTableIterator::standAtOrAfter(std::size_t bucket, std::size_t position)
{
    const auto& buckets = m_table.m_buckets;
    m_changeCount = m_table.m_changeCount;
    // With bucket sizes 2, 0, 1, going on from bucket 0, position 2 skips the empty bucket and
    // stops at bucket 2, position 0.
    for (; bucket < buckets.size(); ++bucket, position = 0)
        if (position < buckets[bucket].size()) {
            m_bucket = bucket;
            m_position = position;
            m_done = false;
            return;
        }
    m_done = true;
}

void CmHashTableIterator::standAtOrBefore(std::ptrdiff_t bucket, std::ptrdiff_t position)
{
    const auto& buckets = m_table.m_buckets;
    m_changeCount = m_table.m_changeCount;
    for (; bucket >= 0; --bucket) {
        const auto size = static_cast<std::ptrdiff_t>(buckets[std::size_t(bucket)].size());
        // A position of -1 stands for the bucket's end; in an empty bucket it stays -1 and the
        // walk goes on.
        if (position < 0 || position >= size)
            position = size - 1;
        if (position >= 0) {
            m_bucket = std::size_t(bucket);
            m_position = std::size_t(position);
            m_done = false;
            return;
        }
        position = -1;
    }
    m_done = true;
}

bool CmHashTableIterator::done() const
{
    return m_done || m_changeCount != m_table.m_changeCount;
}

CmObject* CmHashTableIterator::current() const
{
    return done() ? nullptr : m_table.m_buckets[m_bucket][m_position];
}

void CmHashTableIterator::first()
{
    standAtOrAfter(0, 0);
}

void CmHashTableIterator::last()
{
    standAtOrBefore(static_cast<std::ptrdiff_t>(m_table.m_buckets.size()) - 1, -1);
}

// Returns the element it leaves, or null once done.
CmObject* CmHashTableIterator::next()
{
    CmObject* element = current();
    if (element)
        standAtOrAfter(m_bucket, m_position + 1);
    return element;
}

CmObject* CmHashTableIterator::previous()
{
    CmObject* element = current();
    if (element) {
        // At position 0 the bucket before is passed instead, since -1 in the same bucket would
        // mean its last element.
        if (m_position > 0)
            standAtOrBefore(static_cast<std::ptrdiff_t>(m_bucket), static_cast<std::ptrdiff_t>(m_position) - 1);
        else
            standAtOrBefore(static_cast<std::ptrdiff_t>(m_bucket) - 1, -1);
    }
    return element;
}
