#pragma once

#include "core/containers/TAssociation.h"
#include "core/containers/TDLinkedList.h"

// Key-value pairs in a doubly linked list, in the order added. Associations are equal when their
// keys are, so lookup, contains and remove with an association work by key.
template <typename K, typename V> class TDictionary : public TDLinkedList<TAssociation<K, V>> {
public:
    using Association = TAssociation<K, V>;

    [[nodiscard]] std::unique_ptr<TContainer<Association>> newContainer() const override
    {
        return std::make_unique<TDictionary>();
    }

    // The first association with the key, or the empty association.
    [[nodiscard]] const Association& lookupKey(const K& key) const { return this->lookup(Association { key, V {} }); }
};
