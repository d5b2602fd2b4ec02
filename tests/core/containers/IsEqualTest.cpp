/*
 * Contrasts two comparisons over the same pointers: IsEqual looks at the objects pointed to,
 * IsEqualInstance at the addresses. Both must accept null on either side and treat two nulls as
 * equal. Text is compared by content, across character widths for String.
 */
#include "core/containers/IsEqual.h"
#include "core/containers/IsEqualInstance.h"

#include "core/text/String.h"
#include "tests/core/structures/Tracked.h"

#include <gtest/gtest.h>

#include <string>

using TestSupport::makeTracked;
using TestSupport::Tracked;

TEST(IsEqual, PointersCompareTheObjectsAndInstancesCompareIdentity)
{
    auto one = makeTracked(1);
    auto twin = makeTracked(1);
    auto other = makeTracked(2);
    IPtr<Tracked> none;

    const Core::IsEqual<IPtr<Tracked>> byValue;
    const Core::IsEqualInstance<IPtr<Tracked>> byIdentity;
    // Both flags are needed because twin objects are equal in value but are different instances.
    struct Case {
        const IPtr<Tracked>& first;
        const IPtr<Tracked>& second;
        bool equalValues;
        bool sameInstance;
    };
    const Case cases[] = {
        { one, one, true, true },
        { one, twin, true, false },
        { one, other, false, false },
        { one, none, false, false },
        { none, one, false, false },
        { none, none, true, true },
    };
    for (const Case& test : cases) {
        EXPECT_EQ(byValue(test.first, test.second), test.equalValues);
        EXPECT_EQ(byIdentity(test.first, test.second), test.sameInstance);
        // Raw pointers must give the same answers as IPtr, so that the choice of pointer type does
        // not alter a container's lookups.
        EXPECT_EQ(Core::IsEqual<Tracked*> {}(test.first.get(), test.second.get()), test.equalValues);
        EXPECT_EQ(Core::IsEqualInstance<Tracked*> {}(test.first.get(), test.second.get()), test.sameInstance);
    }
}

TEST(IsEqual, TextComparesItsCharactersNotItsAddress)
{
    const std::string first = "Remote", second = "Remote", third = "Remote!";
    const Core::IsEqual<const char*> cText;
    EXPECT_TRUE(cText(first.c_str(), second.c_str()));
    EXPECT_FALSE(cText(first.c_str(), third.c_str())) << "not only the first character";
    // Null is checked before the characters are read; it equals another null but not a text.
    EXPECT_FALSE(cText(first.c_str(), nullptr));
    EXPECT_TRUE(cText(nullptr, nullptr));

    const Core::IsEqual<String> text;
    EXPECT_TRUE(text(String("Name"), String(u"Name")));
    EXPECT_FALSE(text(String("Name"), String("name")));
    // A default-constructed String and one made from empty text are the same value.
    EXPECT_TRUE(text(String(), String("")));
}
