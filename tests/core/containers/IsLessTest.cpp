/*
 * Checks the orderings used for sorting: IsLess compares the objects behind pointers,
 * IsLessInstance their addresses, and text goes by character value. Each must be a strict order,
 * so equal operands answer false.
 */
#include "core/containers/IsLess.h"
#include "core/containers/IsLessInstance.h"

#include "core/text/String.h"
#include "tests/core/structures/Tracked.h"

#include <gtest/gtest.h>

using TestSupport::makeTracked;
using TestSupport::Tracked;

TEST(IsLess, PointersOrderTheObjectsWithNullFirst)
{
    auto small = makeTracked(1);
    auto large = makeTracked(2);
    IPtr<Tracked> none;
    const Core::IsLess<IPtr<Tracked>> less;
    EXPECT_TRUE(less(small, large));
    EXPECT_FALSE(less(large, small));
    // The temporary has the same value but another address, so an address comparison could answer
    // true here.
    EXPECT_FALSE(less(small, makeTracked(1)));
    EXPECT_TRUE(less(none, small));
    EXPECT_FALSE(less(small, none));
    EXPECT_FALSE(less(none, none));
}

TEST(IsLess, InstancesOrderByAddressWhateverTheirValues)
{
    auto first = makeTracked(5);
    auto second = makeTracked(5);
    // std::less orders unrelated pointers consistently, which the built-in < does not guarantee.
    const bool firstIsLower = std::less<Tracked*>()(first.get(), second.get());
    const Core::IsLessInstance<IPtr<Tracked>> less;
    EXPECT_EQ(less(first, second), firstIsLower);
    EXPECT_EQ(less(second, first), !firstIsLower);
    EXPECT_FALSE(less(first, first));
}

TEST(IsLess, TextOrdersByUnsignedCodeUnitsAndCase)
{
    const Core::IsLess<const char*> cText;
    EXPECT_TRUE(cText("Z", "a"));
    EXPECT_TRUE(cText("abc", "abd"));
    EXPECT_TRUE(cText("ab", "abc"));
    // As signed char, 0x80 would be -128 and sort before 0x7f, which is 127.
    EXPECT_TRUE(cText("\x7f", "\x80")) << "bytes above 127 sort after ASCII";
    EXPECT_TRUE(cText(nullptr, ""));

    const Core::IsLess<String> text;
    EXPECT_TRUE(text(String("B"), String(u"a")));
    EXPECT_FALSE(text(String(u"a"), String("a")));
    EXPECT_TRUE(text(String(""), String("a")));
}
