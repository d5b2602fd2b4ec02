#pragma once

#include "core/containers/IsLess.h"
#include "core/structures/STLMapBridge.h"

#include <map>

namespace Structures {

// A map ordered by key (Less decides; an FUID key by its 16 bytes as unsigned values), walked in
// ascending key order.
template <typename K, typename V, typename Less = Core::IsLess<K>>
class TreeMap : public STLMapBridge<std::map<K, V, Less>> { };

} // namespace Structures
