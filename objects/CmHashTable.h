#pragma once

#include "objects/CmContainer.h"

#include <cstdint>
#include <memory>
#include <vector>

class CmHashTableIterator;

// The chained hash table: elements spread over a fixed number of buckets (always at least one) by
// the owner's hash function or, without one, by each element's own hash. Within a bucket elements
// keep the order they were added in; equal elements may be added repeatedly. Lookups by equality
// (the stored element's isEqual with the given object) and by identity touch one bucket.
//
// With growth set, an add that finds twice as many elements as buckets first rehashes to ten
// times the buckets. Every bucket index is reduced modulo the bucket count, whatever a hash
// function answers. An element whose hash changes while it is held is only found by walking.
//
// Iterators walk bucket by bucket and stay valid until the table changes; removeAt with an
// iterator moves it to the element that followed.
//
// Binary record: the container record; reading adds each element through its hash.
// Threads: one at a time (see CmContainer).
class CmHashTable : public CmContainer {
    DECLARE_CMOBJECT_CLASS(CmHashTable, CmContainer, "CmHashTable")

    // The bucket of an element for a bucket count; any answer is reduced modulo the count.
    using HashFunction = std::uint32_t (*)(const CmObject* element, std::uint32_t bucketCount);

    static constexpr std::int32_t kDefaultBuckets = 10;
    static constexpr std::int32_t kGrowthFactor = 10;

    // A bucket count below 1 gives 1.
    explicit CmHashTable(std::int32_t bucketCount = kDefaultBuckets);
    // The other's bucket count, growth and hash function, then its elements (clones in Ownership::Adopt).
    explicit CmHashTable(const CmHashTable& other);
    // As many buckets as the source has elements (at least 1), then its elements.
    explicit CmHashTable(const CmContainer& source);
    ~CmHashTable() override;

    // Releases the elements per the mode, takes the other's hash function and bucket count (the
    // growth flag stays) and copies its elements. Nothing for the table itself.
    void assign(const CmHashTable& other);
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // The number of buckets.
    [[nodiscard]] std::int32_t size() const override;
    [[nodiscard]] std::int32_t count() const override { return m_count; }
    [[nodiscard]] bool isEmpty() const override { return m_count == 0; }

    [[nodiscard]] bool add(CmObject* element) override;
    // Removes the first element in the object's bucket whose isEqual with the object is true.
    bool remove(const CmObject* object) override;
    // Removes exactly the iterator's current element and moves the iterator to the one after it.
    bool removeAt(CmIterator& iterator) override;
    bool removeAt(std::int32_t index) override;
    // The buckets stay.
    void removeAll() override;

    [[nodiscard]] CmObject* find(const CmObject* object) const override;
    [[nodiscard]] bool contains(const CmObject* object) const override;
    // Looks in the object's bucket only.
    [[nodiscard]] bool containsInstance(const CmObject* object) const override;
    [[nodiscard]] std::int32_t countEqual(const CmObject* object) const override;
    [[nodiscard]] std::unique_ptr<CmIterator> newIterator() const override;

    // Used from then on; elements already held stay in their buckets. Null: the element's hash.
    void setHashFunction(HashFunction function) { m_hashFunction = function; }
    void setGrowth(bool grows) { m_grows = grows; }
    [[nodiscard]] bool getGrowth() const { return m_grows; }
    // Spreads the elements over the new number of buckets (below 1: 1), each bucket's elements in
    // their order. References do not change. True.
    [[nodiscard]] bool rehash(std::int32_t bucketCount);

private:
    friend class CmHashTableIterator;
    using Bucket = std::vector<CmObject*>;

    [[nodiscard]] std::size_t bucketOf(const CmObject* object) const;
    // The first element of the bucket whose isEqual with the object is true; -1 when none.
    [[nodiscard]] std::int32_t indexOfEqual(const Bucket& bucket, const CmObject* object) const;
    void removeFromBucket(std::size_t bucket, std::int32_t index);

    std::vector<Bucket> m_buckets;
    std::int32_t m_count = 0;
    bool m_grows = false;
    HashFunction m_hashFunction = nullptr;
    std::uint64_t m_changeCount = 0;
};
