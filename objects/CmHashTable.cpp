/*
 * Places elements in buckets through bucketOf, whose answer depends on the current hash function
 * and bucket count; a new count therefore means redistributing, as rehash does. Each change raises
 * m_changeCount, by which iterators notice that their position is stale. An element is announced
 * with enterElement once it is stored and with leaveElement once it is out of its bucket.
 */
#include "objects/CmHashTable.h"

#include "objects/CmHashTableIterator.h"

#include <algorithm>
#include <utility>

const MetaClass CmHashTable::kMetaClass("CmHashTable", &createCmObject<CmHashTable>, nullptr, &CmContainer::kMetaClass);

CmHashTable::CmHashTable(std::int32_t bucketCount)
    : m_buckets(std::size_t(std::max(bucketCount, 1)))
{ }

CmHashTable::CmHashTable(const CmHashTable& other)
    : m_buckets(other.m_buckets.size())
    , m_grows(other.m_grows)
    , m_hashFunction(other.m_hashFunction)
{
    static_cast<void>(copyFrom(other)); // a constructor has no result to report
}

CmHashTable::CmHashTable(const CmContainer& source)
    : CmHashTable(source.count())
{
    static_cast<void>(copyFrom(source)); // a constructor has no result to report
}

CmHashTable::~CmHashTable()
{
    // Done here because the base class cannot reach the buckets once this part is destroyed.
    removeAll();
}

void CmHashTable::assign(const CmHashTable& other)
{
    if (&other == this)
        return;
    removeAll();
    // Hash function and bucket count are set before copying, because each added copy is placed by
    // them.
    m_hashFunction = other.m_hashFunction;
    m_buckets = std::vector<Bucket>(other.m_buckets.size());
    static_cast<void>(copyFrom(other)); // assignment has no result: callers that must know call copyFrom
}

IPtr<CmObject> CmHashTable::clone() const
{
    return makeObject<CmHashTable>(*this);
}

std::int32_t CmHashTable::size() const
{
    return static_cast<std::int32_t>(m_buckets.size());
}

std::size_t CmHashTable::bucketOf(const CmObject* object) const
{
    const auto buckets = static_cast<std::uint32_t>(m_buckets.size());
    const std::uint32_t hash = m_hashFunction ? m_hashFunction(object, buckets) : object->hash(buckets);
    // The count is at least 1, so the remainder is defined; with 10 buckets a hash of 27 gives
    // bucket 7.
    return hash % buckets;
}

std::int32_t CmHashTable::indexOfEqual(const Bucket& bucket, const CmObject* object) const
{
    const auto found = std::find_if(bucket.begin(), bucket.end(), [object](CmObject* e) { return e->isEqual(object); });
    return found == bucket.end() ? -1 : static_cast<std::int32_t>(found - bucket.begin());
}

bool CmHashTable::add(CmObject* element)
{
    if (!element)
        return false;
    // Integer division sets the threshold: with 10 buckets, 19 elements give 1 and stay, 20 give
    // 2, so the 21st add first spreads them over 100 buckets.
    if (m_grows && m_count / static_cast<std::int64_t>(m_buckets.size()) >= 2) {
        // Computed in 64 bits and capped, because ten times a large bucket count does not fit in
        // 32 bits.
        const std::int64_t grown = static_cast<std::int64_t>(m_buckets.size()) * kGrowthFactor;
        static_cast<void>(rehash(static_cast<std::int32_t>(std::min<std::int64_t>(grown, INT32_MAX))));
    }
    m_buckets[bucketOf(element)].push_back(element);
    ++m_count;
    ++m_changeCount;
    enterElement(element);
    return true;
}

void CmHashTable::removeFromBucket(std::size_t bucket, std::int32_t index)
{
    Bucket& elements = m_buckets[bucket];
    CmObject* element = elements[std::size_t(index)];
    elements.erase(elements.begin() + index);
    --m_count;
    ++m_changeCount;
    leaveElement(element);
}

bool CmHashTable::remove(const CmObject* object)
{
    if (!object)
        return false;
    const std::size_t bucket = bucketOf(object);
    const std::int32_t index = indexOfEqual(m_buckets[bucket], object);
    if (index < 0)
        return false;
    removeFromBucket(bucket, index);
    return true;
}

bool CmHashTable::removeAt(CmIterator& iterator)
{
    auto* tableIterator = dynamic_cast<CmHashTableIterator*>(&iterator);
    if (!tableIterator || !tableIterator->belongsTo(*this) || tableIterator->done())
        return false;
    // Removal raises the change count and makes the iterator stale; standAtOrAfter below takes
    // over the new count and revives it.
    const std::size_t bucket = tableIterator->m_bucket;
    const std::size_t position = tableIterator->m_position;
    removeFromBucket(bucket, static_cast<std::int32_t>(position));
    // The element that followed now stands at the same place.
    tableIterator->standAtOrAfter(bucket, position);
    return true;
}

bool CmHashTable::removeAt(std::int32_t index)
{
    if (index < 0 || index >= m_count)
        return false;
    // The index follows the iteration order, not the order of adding: with buckets {a, b}, {},
    // {c}, index 2 is c.
    CmHashTableIterator iterator(*this);
    iterator.advance(index);
    return removeAt(iterator);
}

void CmHashTable::removeAll()
{
    // The buckets are swapped out first, so anything a release calls back into finds an empty,
    // consistent table.
    std::vector<Bucket> emptied(m_buckets.size());
    emptied.swap(m_buckets);
    m_count = 0;
    ++m_changeCount;
    for (const Bucket& bucket : emptied)
        for (CmObject* element : bucket)
            leaveElement(element);
}

CmObject* CmHashTable::find(const CmObject* object) const
{
    if (!object)
        return nullptr;
    const Bucket& bucket = m_buckets[bucketOf(object)];
    const std::int32_t index = indexOfEqual(bucket, object);
    return index < 0 ? nullptr : bucket[std::size_t(index)];
}

bool CmHashTable::contains(const CmObject* object) const
{
    return find(object) != nullptr;
}

bool CmHashTable::containsInstance(const CmObject* object) const
{
    if (!object)
        return false;
    const Bucket& bucket = m_buckets[bucketOf(object)];
    return std::find(bucket.begin(), bucket.end(), object) != bucket.end();
}

std::int32_t CmHashTable::countEqual(const CmObject* object) const
{
    if (!object)
        return 0;
    // Walks all buckets, so it also counts equal elements whose hash placed them elsewhere, which
    // find does not see.
    std::int32_t equal = 0;
    for (const Bucket& bucket : m_buckets)
        equal += static_cast<std::int32_t>(
            std::count_if(bucket.begin(), bucket.end(), [object](CmObject* e) { return e->isEqual(object); }));
    return equal;
}

std::unique_ptr<CmIterator> CmHashTable::newIterator() const
{
    return std::make_unique<CmHashTableIterator>(*this);
}

bool CmHashTable::rehash(std::int32_t bucketCount)
{
    std::vector<Bucket> old(std::size_t(std::max(bucketCount, 1)));
    old.swap(m_buckets);
    m_count = 0;
    // Elements move without enterElement or leaveElement, as they never leave the table. Hashing
    // uses the current function, so this also puts elements in place after setHashFunction.
    for (const Bucket& bucket : old)
        for (CmObject* element : bucket) {
            m_buckets[bucketOf(element)].push_back(element);
            ++m_count;
        }
    // Positions held by open iterators no longer mean the same, so those iterators become done.
    ++m_changeCount;
    return true;
}
