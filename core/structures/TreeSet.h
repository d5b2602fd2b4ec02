#pragma once

#include "core/containers/IsLess.h"
#include "core/structures/STLSetBridge.h"

#include <set>

namespace Structures {

// A set ordered by Less (Core::IsLessInstance: by object identity), walked in ascending order.
template <typename T, typename Less = Core::IsLess<T>> class TreeSet : public STLSetBridge<std::set<T, Less>> { };

} // namespace Structures
