#pragma once

#include "core/containers/Hash.h"
#include "core/containers/IsEqual.h"
#include "core/structures/STLMapBridge.h"

#include <unordered_map>

namespace Structures {

// A hash map; Hash and Eq must agree (equal keys hash equal). Walked in no particular order.
template <typename K, typename V, typename Hash = Core::Hash<K>, typename Eq = Core::IsEqual<K>>
class HashMap : public STLMapBridge<std::unordered_map<K, V, Hash, Eq>> { };

} // namespace Structures
