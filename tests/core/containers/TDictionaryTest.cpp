/*
 * Checks that a dictionary identifies its associations by key alone for lookup, containment and
 * removal, and that it holds a reference to an object key for as long as the entry exists.
 */
#include "core/containers/TDictionary.h"
#include "core/base/FObject.h"
#include "core/base/IPtr.h"

#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <string>

using TestSupport::countOf;

TEST(TDictionary, AssociationsAreFoundAndRemovedByKey)
{
    TDictionary<std::string, int> dictionary;
    EXPECT_TRUE(dictionary.add({ "one", 1 }));
    EXPECT_TRUE(dictionary.add({ "two", 2 }));

    // The 99 plays no part in the match; the result refers to the stored entry itself, with its
    // value 2.
    const auto& found = dictionary.lookup({ "two", 99 });
    EXPECT_EQ(&found, &dictionary.at(1)) << "the stored association, whatever value was asked with";
    EXPECT_EQ(found.value, 2);
    EXPECT_EQ(dictionary.lookupKey("one").value, 1);
    EXPECT_EQ(&dictionary.lookupKey("three"), &dictionary.emptyElement());
    EXPECT_TRUE(dictionary.contains({ "one", 0 }));

    EXPECT_TRUE(dictionary.remove({ "one", 0 }));
    EXPECT_FALSE(dictionary.contains({ "one", 0 }));
    EXPECT_EQ(dictionary.count(), 1);
    EXPECT_EQ(dictionary.at(0).key, "two");

    auto fresh = dictionary.newContainer();
    using Dictionary = TDictionary<std::string, int>;
    // newContainer returns a base pointer, so the cast verifies the actual type.
    EXPECT_NE(dynamic_cast<Dictionary*>(fresh.get()), nullptr);
    EXPECT_TRUE(fresh->isEmpty());
}

TEST(TDictionary, ObjectKeyIsHeldUntilItsEntryGoes)
{
    auto key = makeObject<FObject>();
    {
        TDictionary<IPtr<FObject>, int> dictionary;
        EXPECT_TRUE(dictionary.add({ key, 1 }));
        EXPECT_EQ(countOf(key), 2u);
        // Removing with a temporary association of the same key must drop both the temporary's
        // reference and the stored one.
        EXPECT_TRUE(dictionary.remove({ key, 0 }));
        EXPECT_EQ(countOf(key), 1u);
        EXPECT_TRUE(dictionary.add({ key, 2 }));
    }
    // The entry added last was never removed, so the dictionary's destructor released it.
    EXPECT_EQ(countOf(key), 1u);
}
