#pragma once

// A key and its value, equal to another association when the keys are equal (the values are not
// compared), so containers of associations find and remove by key.
template <typename K, typename V> struct TAssociation {
    K key {};
    V value {};

    friend bool operator==(const TAssociation& first, const TAssociation& second) { return first.key == second.key; }
};
