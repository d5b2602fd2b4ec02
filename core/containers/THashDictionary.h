#pragma once

#include "core/containers/TAssociation.h"
#include "core/containers/THashTable.h"

// Key-value pairs in a hash table whose bucket comes from the key alone. Associations are equal
// when their keys are, so lookup, contains and remove with an association work by key.
template <typename K, typename V> class THashDictionary : public THashTable<TAssociation<K, V>> {
public:
    using Association = TAssociation<K, V>;
    using KeyHashFunction = std::function<std::int32_t(const K& key, std::int32_t bucketCount)>;

    // Without a key hash function the dictionary stores nothing.
    THashDictionary(KeyHashFunction keyHash, std::int32_t bucketCount)
        : THashTable<Association>(hashByKey(keyHash), bucketCount)
        , m_keyHash(std::move(keyHash))
    { }

    // Empty, with the same key hash function and the default bucket count.
    [[nodiscard]] std::unique_ptr<TContainer<Association>> newContainer() const override
    {
        return std::make_unique<THashDictionary>(m_keyHash, THashTable<Association>::kDefaultBucketCount);
    }

    // The first association with the key, or the empty association.
    [[nodiscard]] const Association& lookupKey(const K& key) const { return this->lookup(Association { key, V {} }); }

private:
    [[nodiscard]] static typename THashTable<Association>::HashFunction hashByKey(const KeyHashFunction& keyHash)
    {
        if (!keyHash)
            return {};
        return [keyHash](const Association& association, std::int32_t bucketCount) {
            return keyHash(association.key, bucketCount);
        };
    }

    KeyHashFunction m_keyHash;
};
