#pragma once

#include "core/containers/TContainer.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iterator>
#include <list>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

template <typename T> class THashTableIterator;

// Copies of T in a fixed number of buckets, each a list in the order of adding. The hash function
// gives an element's bucket from the element and the bucket count; a result outside 0 to count - 1
// is taken modulo the count, so a careless hash can never reach outside the table. A table without
// a hash function stores nothing.
//
// Indices (at, removeAt) count in iteration order: bucket 0 first, each bucket from its head.
// capacity() is the bucket count; there is at least one bucket.
template <typename T> class THashTable : public TContainer<T> {
public:
    using HashFunction = std::function<std::int32_t(const T& element, std::int32_t bucketCount)>;
    static constexpr std::int32_t kDefaultBucketCount = 10;

    THashTable(HashFunction hash, std::int32_t bucketCount)
        : m_hash(std::move(hash))
        , m_buckets(static_cast<std::size_t>(std::max(bucketCount, 1)))
    { }

    // Empty, with the same hash function and kDefaultBucketCount buckets.
    [[nodiscard]] std::unique_ptr<TContainer<T>> newContainer() const override
    {
        return std::make_unique<THashTable>(m_hash, kDefaultBucketCount);
    }
    [[nodiscard]] std::int32_t count() const override { return m_count; }
    [[nodiscard]] std::int32_t capacity() const override { return bucketCount(); }

    // Appends at the tail of the element's bucket.
    [[nodiscard]] bool add(const T& element) override
    {
        if (!m_hash)
            return false;
        m_buckets[bucketIndex(element)].push_back(element);
        ++m_count;
        return true;
    }
    // Removes the first equal element of the element's bucket.
    bool remove(const T& element) override
    {
        if (!m_hash)
            return false;
        Bucket& bucket = m_buckets[bucketIndex(element)];
        const auto found = std::find(bucket.begin(), bucket.end(), element);
        if (found == bucket.end())
            return false;
        bucket.erase(found);
        --m_count;
        return true;
    }
    bool removeAt(std::int32_t index) override
    {
        const auto place = locate(index);
        if (!place)
            return false;
        Bucket& bucket = m_buckets[place->bucket];
        bucket.erase(std::next(bucket.begin(), place->position));
        --m_count;
        return true;
    }
    // Keeps the buckets.
    std::int32_t removeAll() override
    {
        const std::int32_t removed = m_count;
        for (Bucket& bucket : m_buckets)
            bucket.clear();
        m_count = 0;
        return removed;
    }

    [[nodiscard]] const T& at(std::int32_t index) const override
    {
        const auto place = locate(index);
        return place ? *std::next(m_buckets[place->bucket].begin(), place->position) : this->m_empty;
    }
    // Searches the element's bucket only.
    [[nodiscard]] const T& lookup(const T& element) const override
    {
        if (!m_hash)
            return this->m_empty;
        const Bucket& bucket = m_buckets[bucketIndex(element)];
        const auto found = std::find(bucket.begin(), bucket.end(), element);
        return found != bucket.end() ? *found : this->m_empty;
    }
    [[nodiscard]] bool contains(const T& element) const override { return &lookup(element) != &this->m_empty; }
    // Counts in every bucket, whatever the hash says.
    [[nodiscard]] std::int32_t countEqual(const T& element) const override
    {
        return std::accumulate(
            m_buckets.begin(), m_buckets.end(), std::int32_t { 0 }, [&element](std::int32_t sum, const Bucket& bucket) {
                return sum + static_cast<std::int32_t>(std::count(bucket.begin(), bucket.end(), element));
            });
    }
    [[nodiscard]] std::unique_ptr<TIterator<T>> newIterator() const override
    {
        return std::make_unique<THashTableIterator<T>>(*this);
    }

    [[nodiscard]] std::int32_t bucketCount() const { return static_cast<std::int32_t>(m_buckets.size()); }

private:
    friend class THashTableIterator<T>;
    using Bucket = std::list<T>;
    struct Place {
        std::size_t bucket;
        std::int32_t position;
    };

    [[nodiscard]] std::size_t bucketIndex(const T& element) const
    {
        const std::int32_t count = bucketCount();
        const std::int32_t index = m_hash(element, count) % count;
        return static_cast<std::size_t>(index < 0 ? index + count : index);
    }
    // Where the element at the index in iteration order stands; nothing outside 0 to count - 1.
    [[nodiscard]] std::optional<Place> locate(std::int32_t index) const
    {
        if (index < 0 || index >= m_count)
            return std::nullopt;
        for (std::size_t bucket = 0; bucket < m_buckets.size(); ++bucket) {
            const auto size = static_cast<std::int32_t>(m_buckets[bucket].size());
            if (index < size)
                return Place { bucket, index };
            index -= size;
        }
        return std::nullopt;
    }

    HashFunction m_hash;
    std::vector<Bucket> m_buckets;
    std::int32_t m_count = 0;
};

#include "core/containers/THashTableIterator.h"
