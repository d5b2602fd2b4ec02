#pragma once

#include "core/containers/TContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace TestSupport {

// The container's elements as its iterator walks them from the first.
template <typename T> std::vector<T> elementsOf(const TContainer<T>& container)
{
    std::vector<T> elements;
    auto iterator = container.newIterator();
    while (!iterator->done())
        elements.push_back(iterator->next());
    return elements;
}

// The container's elements as its iterator walks them back from the last.
template <typename T> std::vector<T> elementsBackwardsOf(const TContainer<T>& container)
{
    std::vector<T> elements;
    auto iterator = container.newIterator();
    iterator->last();
    while (!iterator->done())
        elements.push_back(iterator->previous());
    return elements;
}

// The lookups of a container that holds "x", "y", "x" in iteration order: each answers the stored
// element itself, or the container's empty element.
inline void expectLookupsOfXYX(const TContainer<std::string>& container)
{
    EXPECT_EQ(container.at(0), "x");
    EXPECT_EQ(container.at(1), "y");
    EXPECT_EQ(container.at(2), "x");
    EXPECT_NE(&container.at(2), &container.at(0));
    EXPECT_EQ(&container.at(3), &container.emptyElement());
    EXPECT_EQ(&container.at(-1), &container.emptyElement());

    EXPECT_EQ(&container.lookup("x"), &container.at(0)) << "the first equal element";
    EXPECT_EQ(&container.lookup("z"), &container.emptyElement());
    EXPECT_TRUE(container.contains("y"));
    EXPECT_FALSE(container.contains("z"));
    EXPECT_EQ(container.countEqual("x"), 2);
    EXPECT_EQ(container.countEqual("z"), 0);
    EXPECT_FALSE(container.isEmpty());
}

} // namespace TestSupport
