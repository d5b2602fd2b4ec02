/*
 * Checks that CmStack hands out the newest element from pop(), the oldest from popBottom(), and
 * nullptr once it is empty.
 */
#include "objects/CmStack.h"

#include "tests/objects/ObjectRows.h"

#include <gtest/gtest.h>

using namespace TestSupport;

TEST(CmStack, LastInFirstOutAndTheOldestFromTheBottom)
{
    // These references last for the whole test, so popped elements can still be compared.
    const auto elements = numbers({ 1, 2, 3 });
    CmStack stack;
    for (const auto& element : elements)
        ASSERT_TRUE(stack.push(element));
    EXPECT_EQ(stack.top(), elements[2].get());
    EXPECT_EQ(stack.pop(), elements[2].get());
    EXPECT_EQ(stack.popBottom(), elements[0].get());
    EXPECT_EQ(stack.pop(), elements[1].get());
    EXPECT_EQ(stack.pop(), nullptr);
    EXPECT_EQ(stack.popBottom(), nullptr);
    EXPECT_EQ(stack.top(), nullptr);

    const IPtr<CmObject> copy = CmStack().clone();
    EXPECT_TRUE(copy->isA("CmStack"));
}
