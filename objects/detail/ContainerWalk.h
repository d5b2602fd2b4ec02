#pragma once

#include "objects/CmContainer.h"

#include <vector>

namespace Objects::detail {

// Calls visit with each element of the container in iteration order until it answers false.
template <typename Visit> void walkElements(const CmContainer& container, Visit visit)
{
    if (const auto iterator = container.newIterator())
        while (!iterator->done())
            if (!visit(iterator->next()))
                return;
}

// The container's elements in iteration order. Operations that change one container while
// walking another walk this copy, so that the other may be the same container.
inline std::vector<CmObject*> elementsOf(const CmContainer& container)
{
    std::vector<CmObject*> elements;
    walkElements(container, [&elements](CmObject* element) {
        elements.push_back(element);
        return true;
    });
    return elements;
}

} // namespace Objects::detail
