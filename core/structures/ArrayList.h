#pragma once

#include "core/containers/IsEqual.h"
#include "core/structures/STLRandomAccessListBridge.h"

#include <vector>

namespace Structures {

// A growable list over a dynamic array, in order of adding. Eq decides what find, contains,
// indexOf and remove take as equal (Core::IsEqualInstance for identity).
template <typename T, typename Eq = Core::IsEqual<T>>
class ArrayList : public STLRandomAccessListBridge<std::vector<T>, Eq> { };

} // namespace Structures
