/*
 * Runs the shared LinkedListBehaviour suite on TLinkedList and adds checks for copying and
 * assignment. Lists are filled by appending through listOf, changed after the copy, then read in
 * both directions. The backward reading starts from the tail, so it exposes stale back links that
 * a forward reading would miss.
 */
#include "core/containers/TLinkedList.h"

#include "tests/core/ContainerChecks.h"
#include "tests/core/LinkedListBehaviour.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using TestSupport::elementsBackwardsOf;
using TestSupport::elementsOf;

INSTANTIATE_TYPED_TEST_SUITE_P(TLinkedList, LinkedListBehaviour, ListKind<TLinkedList>);

namespace {

using Texts = std::vector<std::string>;

TLinkedList<std::string> listOf(const Texts& texts)
{
    TLinkedList<std::string> list;
    for (const std::string& text : texts)
        EXPECT_TRUE(list.add(text));
    return list;
}

} // namespace

TEST(TLinkedList, CopiesAreIndependentAndKeepTheirTail)
{
    TLinkedList<std::string> original = listOf({ "a", "b" });
    TLinkedList<std::string> copy(original);
    EXPECT_TRUE(copy.add("c"));
    // Appending to both lists after the copy shows that they share no nodes; a common tail would
    // let "z" turn up behind "c".
    EXPECT_TRUE(original.add("z"));
    EXPECT_EQ(elementsOf(copy), (Texts { "a", "b", "c" }));
    EXPECT_EQ(elementsBackwardsOf(copy), (Texts { "c", "b", "a" }));
    EXPECT_EQ(elementsOf(original), (Texts { "a", "b", "z" }));
}

TEST(TLinkedList, AssignmentReplacesTheElementsAndKeepsTheTailUsable)
{
    const struct {
        Texts target;
        Texts source;
    } cases[] = {
        { { "a", "b" }, { "x" } },
        { { "a", "b" }, {} }, // an emptied list must append to its own head again
        { {}, { "x", "y" } },
        { {}, {} },
    };
    for (const auto& c : cases) {
        TLinkedList<std::string> target = listOf(c.target);
        const TLinkedList<std::string> source = listOf(c.source);
        target = source;
        // This append depends on the tail left by the assignment: { a, b } assigned from { x }
        // must give x, new in both directions.
        EXPECT_TRUE(target.add("new"));
        Texts expected = c.source;
        expected.push_back("new");
        EXPECT_EQ(elementsOf(target), expected);
        EXPECT_EQ(elementsBackwardsOf(target), Texts(expected.rbegin(), expected.rend()));
        EXPECT_EQ(elementsOf(source), c.source);
    }

    TLinkedList<std::string> self = listOf({ "a" });
    const TLinkedList<std::string>& alias = self;
    // Assigning through the alias is self-assignment; a list that cleared itself before copying
    // would end up as just "b".
    self = alias;
    EXPECT_TRUE(self.add("b"));
    EXPECT_EQ(elementsBackwardsOf(self), (Texts { "b", "a" }));
}
