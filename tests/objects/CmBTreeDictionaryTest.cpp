/*
 * Tests key and value pairs and the B-tree that keeps them sorted by key. An association compares
 * and hashes by its key alone, and the dictionary finds, replaces and removes entries by an equal
 * key, not by the same key object. Many of the tests count references, because keys and values
 * have to be kept or released according to the ownership mode on removal, replacement, copying and
 * reading.
 */
#include "objects/CmBTreeDictionary.h"

#include "tests/core/ReferenceCount.h"
#include "tests/objects/FakeAttributeSet.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/objects/ObjectRows.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

TEST(CmAssociation, EqualityOrderAndHashAreTheKeys)
{
    const auto key = newNumber(4);
    // The same key with another tag, and the values differ as well, so only the key can make the
    // two associations equal.
    const auto sameKey = newNumber(4, 1);
    CmAssociation first(key, newNumber(1));
    CmAssociation second(sameKey, newNumber(2));
    CmAssociation keyless;
    EXPECT_TRUE(first.isEqual(&second));
    EXPECT_EQ(first.compare(&second), 0);
    EXPECT_EQ(first.hash(7), key->hash(7));
    // A bare key is no association, even if it is this one's own key: the two are not equal, and
    // compare answers -1. An association without a key gives the same answers.
    EXPECT_FALSE(first.isEqual(key));
    EXPECT_EQ(first.compare(key), -1);
    EXPECT_FALSE(keyless.isEqual(&first));
    EXPECT_EQ(keyless.compare(&first), -1);
}

TEST(CmAssociation, ReadingFailsWithoutAValue)
{
    const auto key = newNumber(1);
    MemoryArchive archive;
    const CmAssociation written(key, nullptr);
    // Writing accepts the missing value; only reading insists on both halves.
    EXPECT_TRUE(written.writeTo(archive));
    archive.rewind();
    CmAssociation read;
    EXPECT_FALSE(read.readFrom(archive));
}

TEST(CmAssociation, AttributeFormKeepsReferencesInTheSet)
{
    const auto key = newNumber(1);
    const auto value = newNumber(2);
    TestSupport::FakeAttributeSet attributes;
    ASSERT_TRUE(CmAssociation(key, value).storeAttributes(attributes));
    // The temporary association is gone, so the second reference is the set's.
    EXPECT_EQ(countOf(key), 2u);
    CmAssociation restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ(restored.getKey(), key.get());
    EXPECT_EQ(restored.getValue(), value.get());
    // Restoring took no reference, so restored relies on others to keep the objects alive.
    EXPECT_EQ(countOf(key), 2u);
}

TEST(CmBTreeDictionary, LookupsByKeyOrder)
{
    CmBTreeDictionary dictionary;
    // The first three are the keys and the last three their values, so held[i] goes with held[i +
    // 3].
    const auto held = numbers({ 30, 10, 20, 300, 100, 200 });
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(dictionary.addPair(held[std::size_t(i)], held[std::size_t(i) + 3]));
    EXPECT_EQ(pairsOf(dictionary), "10:100 20:200 30:300");
    const auto probe = newNumber(20, 9);
    // find answers the stored key object and lookup its value; the probe is merely equal to the
    // key.
    EXPECT_EQ(dictionary.find(probe), held[2].get());
    EXPECT_EQ(dictionary.lookup(probe), held[5].get());
    EXPECT_EQ(dictionary.countEqual(probe), 1);
    EXPECT_TRUE(dictionary.contains(probe));
    EXPECT_EQ(dictionary.lookup(newNumber(25)), nullptr);
    // A second pair with an equal key is refused, unlike in a plain CmBTree, which keeps
    // duplicates.
    EXPECT_FALSE(dictionary.addPair(probe, held[0]));
    EXPECT_FALSE(dictionary.add(newNumber(5)));
    EXPECT_FALSE(dictionary.add(nullptr));
    EXPECT_EQ(dictionary.count(), 3);
    EXPECT_TRUE(dictionary.setValue(probe, held[0]));
    EXPECT_EQ(dictionary.lookup(held[2]), held[0].get());
    // setValue changes existing entries only and does not add the missing key 25.
    EXPECT_FALSE(dictionary.setValue(newNumber(25), held[0]));
}

TEST(CmBTreeDictionary, AdoptingModeReleasesKeyValueAndAssociationOnceOnEveryRemoval)
{
    const auto keys = numbers({ 1, 2, 3, 4 });
    const auto values = numbers({ 10, 20, 30, 40 });
    {
        CmBTreeDictionary dictionary;
        dictionary.setOwnership(Ownership::Adopt);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // The dictionary takes over one reference to each, so the extra ones leave the test
            // with its own. A count falls from 2 to 1 when the dictionary lets go, and a second
            // release would destroy an object the test still uses.
            keys[i]->addRef();
            values[i]->addRef();
            ASSERT_TRUE(dictionary.addPair(keys[i], values[i]));
        }
        ASSERT_TRUE(dictionary.remove(newNumber(1)));
        EXPECT_EQ(countOf(keys[0]), 1u);
        EXPECT_EQ(countOf(values[0]), 1u);
        const auto iterator = dictionary.newIterator();
        // Key 1 is gone, so the iterator starts at key 2; after this removal index 0 is key 3.
        ASSERT_TRUE(dictionary.removeAt(*iterator));
        EXPECT_EQ(countOf(keys[1]), 1u);
        EXPECT_EQ(countOf(values[1]), 1u);
        ASSERT_TRUE(dictionary.removeAt(0));
        EXPECT_EQ(countOf(values[2]), 1u);
        // Key 4 is still inside; leaving the scope makes the destructor release it.
        EXPECT_EQ(countOf(keys[3]), 2u);
    }
    EXPECT_EQ(countOf(keys[3]), 1u);
    EXPECT_EQ(countOf(values[3]), 1u);
}

TEST(CmBTreeDictionary, SharingModeTakesItsOwnReferences)
{
    const auto key = newNumber(1);
    const auto value = newNumber(2);
    const auto other = newNumber(3);
    {
        CmBTreeDictionary dictionary;
        dictionary.setOwnership(Ownership::Share);
        ASSERT_TRUE(dictionary.addPair(key, value));
        EXPECT_EQ(countOf(key), 2u);
        // The replaced value must be released and the new one referenced, while the key stays as
        // it is.
        ASSERT_TRUE(dictionary.setValue(key, other));
        EXPECT_EQ(countOf(value), 1u);
        EXPECT_EQ(countOf(other), 2u);
    }
    EXPECT_EQ(countOf(key), 1u);
    EXPECT_EQ(countOf(other), 1u);
}

TEST(CmBTreeDictionary, CopiesOwnTheirAssociationsInEveryMode)
{
    const auto keys = numbers({ 2, 1 });
    const auto values = numbers({ 20, 10 });
    for (Ownership mode : { Ownership::None, Ownership::Share }) {
        CmBTreeDictionary dictionary(4);
        dictionary.setOwnership(mode);
        for (std::size_t i = 0; i < keys.size(); ++i)
            ASSERT_TRUE(dictionary.addPair(keys[i], values[i]));
        {
            // The inner scope destroys the copy first. If it shared the associations with the
            // original, they would be released twice; the count below shows that only the copy's
            // own references went.
            const auto copy = dictionary.clone();
            EXPECT_EQ(pairsOf(*static_cast<CmContainer*>(copy.get())), "1:10 2:20");
            EXPECT_EQ(static_cast<CmBTreeDictionary*>(copy.get())->lookup(keys[0]), values[0].get());
            EXPECT_EQ(static_cast<CmBTreeDictionary*>(copy.get())->getOrder(), 4);
        }
        EXPECT_EQ(countOf(keys[0]), mode == Ownership::Share ? 2u : 1u);
    }
    CmBTreeDictionary owning;
    owning.setOwnership(Ownership::Adopt);
    ASSERT_TRUE(owning.addPair(newNumber(1).take(), newNumber(10).take()));
    CmBTreeDictionary cloned(owning);
    EXPECT_EQ(pairsOf(cloned), "1:10");
    // Both lookups use an equal key but answer different objects, since copying an adopting
    // dictionary clones its keys.
    EXPECT_NE(cloned.find(newNumber(1)), owning.find(newNumber(1)));
}

TEST(CmBTreeDictionary, ReadingInAKeepingModeTakesOverKeysAndValues)
{
    const auto key = newNumber(1);
    const auto value = newNumber(2);
    MemoryArchive archive;
    {
        CmBTreeDictionary written;
        written.setOwnership(Ownership::Share);
        ASSERT_TRUE(written.addPair(key, value));
        ASSERT_TRUE(written.writeTo(archive));
    }
    archive.rewind();
    {
        // Starts in its default mode and takes the sharing mode from the stream.
        CmBTreeDictionary read;
        ASSERT_TRUE(read.readFrom(archive));
        EXPECT_EQ(read.getOwnership(), Ownership::Share);
        EXPECT_EQ(read.lookup(key), value.get());
        // This test's and the dictionary's.
        EXPECT_EQ(countOf(key), 2u);
    }
    EXPECT_EQ(countOf(key), 1u);
}

} // namespace
