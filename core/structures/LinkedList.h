#pragma once

#include "core/containers/IsEqual.h"
#include "core/structures/STLListBridge.h"

#include <list>

namespace Structures {

// A doubly linked list, in order of adding; erasing one element leaves the positions of the others
// valid. Eq decides what find, contains and remove take as equal.
template <typename T, typename Eq = Core::IsEqual<T>> class LinkedList : public STLListBridge<std::list<T>, Eq> { };

} // namespace Structures
