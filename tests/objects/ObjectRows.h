#pragma once

#include "objects/CmAssociation.h"
#include "objects/CmContainer.h"
#include "tests/objects/Number.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TestSupport {

// Numbers made for a test; the vector holds one reference to each.
inline std::vector<IPtr<Number>> numbers(std::initializer_list<int> keys)
{
    std::vector<IPtr<Number>> made;
    int tag = 0;
    for (int key : keys)
        made.push_back(newNumber(key, tag++));
    return made;
}

// Adds each object (the container takes no reference in kNone, adds one in kShares; in kAdopts
// the reference handed over is one added here, so the caller's own stays).
template <typename Objects> void addEach(CmContainer& container, const Objects& objects)
{
    for (const auto& object : objects) {
        if (container.getOwnership() == Ownership::Adopt)
            object->addRef();
        ASSERT_TRUE(container.add(object));
    }
}

// "key.tag key.tag ..." of the container's Numbers in iteration order, "?" for other objects.
inline std::string rowOf(const CmContainer& container)
{
    std::string row;
    const auto iterator = container.newIterator();
    while (!iterator->done()) {
        const auto* number = dynamic_cast<const Number*>(iterator->next());
        row += (row.empty() ? "" : " ")
            + (number ? std::to_string(number->key()) + "." + std::to_string(number->tag()) : std::string("?"));
    }
    return row;
}

// "key:value ..." of a dictionary of Numbers, in iteration order.
inline std::string pairsOf(const CmContainer& dictionary)
{
    std::string row;
    const auto iterator = dictionary.newIterator();
    while (!iterator->done()) {
        const auto* association = static_cast<const CmAssociation*>(iterator->next());
        row += (row.empty() ? "" : " ") + std::to_string(static_cast<Number*>(association->getKey())->key()) + ":"
            + std::to_string(static_cast<Number*>(association->getValue())->key());
    }
    return row;
}

} // namespace TestSupport
