/*
 * Checks that a queue returns elements in the order they were put in.
 */
#include "objects/CmQueue.h"

#include "tests/core/ReferenceCount.h"
#include "tests/objects/ObjectRows.h"

#include <gtest/gtest.h>

using namespace TestSupport;

TEST(CmQueue, FirstInFirstOutHandsTheReferencesOver)
{
    const auto elements = numbers({ 1, 2 });
    CmQueue queue;
    queue.setOwnership(Ownership::Adopt);
    // Under Adopt the queue takes over the reference that take() gives up, and adopt() below
    // receives it back, so no count is raised or lost on the way.
    for (const auto& element : elements)
        ASSERT_TRUE(queue.put(IPtr<Number>(element).take()));
    EXPECT_EQ(queue.peek(), elements[0].get());

    const IPtr<CmObject> first = adopt(queue.get());
    const IPtr<CmObject> second = adopt(queue.get());
    EXPECT_EQ(first.get(), elements[0].get());
    EXPECT_EQ(second.get(), elements[1].get());
    EXPECT_EQ(queue.get(), nullptr);
    EXPECT_EQ(queue.peek(), nullptr);
    EXPECT_EQ(countOf(elements[0]), 2u) << "one reference here, one handed over by the queue";
    EXPECT_TRUE(queue.isTypeOf("CmLinkedList"));
    EXPECT_FALSE(queue.put(nullptr));
}
