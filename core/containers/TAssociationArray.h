#pragma once

#include "core/containers/TArray.h"
#include "core/containers/TAssociation.h"

// Key-value pairs in insertion order, found by key.
template <typename K, typename V> class TAssociationArray : public TArray<TAssociation<K, V>> {
public:
    using Association = TAssociation<K, V>;

    using TArray<Association>::TArray;

    [[nodiscard]] std::unique_ptr<TContainer<Association>> newContainer() const override
    {
        return std::make_unique<TAssociationArray>();
    }

    // The first association with the key, or the empty association.
    [[nodiscard]] const Association& lookupKey(const K& key) const { return this->lookup(Association { key, V {} }); }
};
