/*
 * Checks TStack as a stack and as the list beneath it: push and pop work at the head, while add
 * appends at the tail. The object tests count references to show that a pop hands over the stack's
 * own one.
 */
#include "core/containers/TStack.h"
#include "core/base/FObject.h"
#include "core/base/IPtr.h"

#include "tests/core/ContainerChecks.h"
#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::countOf;

TEST(TStack, PopsInTheReverseOrderOfPushing)
{
    TStack<std::string> stack;
    stack.push("a");
    stack.push("b");
    EXPECT_TRUE(stack.add("under")); // as a list, add appends at the bottom
    stack.push("c");
    EXPECT_EQ(stack.top(), "c");
    EXPECT_EQ(TestSupport::elementsOf(stack), (std::vector<std::string> { "c", "b", "a", "under" }));
    EXPECT_EQ(stack.pop(), "c");
    EXPECT_EQ(stack.pop(), "b");
    EXPECT_EQ(stack.pop(), "a");
    EXPECT_EQ(stack.pop(), "under");
    EXPECT_TRUE(stack.isEmpty());

    stack.push("again"); // the tail is right after emptying too
    EXPECT_TRUE(stack.add("last"));
    EXPECT_EQ(TestSupport::elementsBackwardsOf(stack), (std::vector<std::string> { "last", "again" }));
}

TEST(TStack, EmptyStackAnswersTheDefaultValue)
{
    TStack<std::string> texts;
    EXPECT_EQ(texts.pop(), "");
    // Comparing addresses shows that top on an empty stack refers to the shared empty element and
    // not to some other empty string.
    EXPECT_EQ(&texts.top(), &texts.emptyElement());
    EXPECT_EQ(texts.count(), 0);

    TStack<IPtr<FObject>> objects;
    EXPECT_EQ(objects.pop(), nullptr);
    EXPECT_EQ(objects.top(), nullptr);
}

TEST(TStack, PoppedObjectCarriesTheStacksReference)
{
    auto object = makeObject<FObject>();
    TStack<IPtr<FObject>> stack;
    stack.push(object);
    EXPECT_EQ(countOf(object), 2u);
    {
        IPtr<FObject> popped = stack.pop();
        EXPECT_EQ(popped, object);
        // The count stays at 2 because the reference held by the stack passes to popped; leaving
        // the inner scope then drops it to 1.
        EXPECT_EQ(countOf(object), 2u);
    }
    EXPECT_EQ(countOf(object), 1u);
}
