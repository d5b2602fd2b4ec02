/*
 * Checks insertion beside an equal element, then walks the list backwards, since a forward walk
 * would not reveal a wrong previous link.
 */
#include "objects/CmDLinkedList.h"

#include "tests/objects/ObjectRows.h"

#include <gtest/gtest.h>

using namespace TestSupport;

TEST(CmDLinkedList, InsertionNextToAnElementFindsAnEqualOne)
{
    const auto elements = numbers({ 1, 2, 3 });
    CmDLinkedList list;
    addEach(list, elements);
    const IPtr<Number> before = newNumber(5, 5);
    const IPtr<Number> after = newNumber(6, 6);

    // The 9s make these search objects differ from the elements they equal by key.
    ASSERT_TRUE(list.insertBeforeEqual(newNumber(2, 9), before));
    ASSERT_TRUE(list.insertAfterEqual(newNumber(3, 9), after));
    EXPECT_FALSE(list.insertAfterEqual(newNumber(4), after));
    EXPECT_EQ(rowOf(list), "1.0 5.5 2.1 3.2 6.6");

    // The previous links stay right through insertions at both ends and removals.
    auto iterator = list.newIterator();
    // previous() returns the current element and then steps back, so the walk starts with the last
    // one, 6.
    iterator->last();
    std::string backwards;
    while (!iterator->done())
        backwards += std::to_string(static_cast<Number*>(iterator->previous())->key());
    EXPECT_EQ(backwards, "63251");
    EXPECT_EQ(list.detachLast(), after.get());
    EXPECT_EQ(list.detachFirst(), elements[0].get());
    // The first walk ran to its end; last() makes the iterator usable again on the remaining 5, 2,
    // 3.
    iterator->last();
    EXPECT_EQ(iterator->previous(), elements[2].get());
    EXPECT_EQ(iterator->previous(), elements[1].get());
    EXPECT_EQ(iterator->previous(), before.get());
    EXPECT_TRUE(iterator->done());
}
