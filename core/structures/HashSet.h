#pragma once

#include "core/containers/Hash.h"
#include "core/containers/IsEqual.h"
#include "core/structures/STLSetBridge.h"

#include <unordered_set>

namespace Structures {

// A hash set; Hash and Eq must agree (equal elements hash equal). Walked in no particular order.
template <typename T, typename Hash = Core::Hash<T>, typename Eq = Core::IsEqual<T>>
class HashSet : public STLSetBridge<std::unordered_set<T, Hash, Eq>> { };

} // namespace Structures
