/*
 * Exercises a dictionary that is also a linked list: pairs keep the order in which they were
 * added, and keys are found by equality instead of by pointer. The tests cover lookups both ways,
 * the references an adopting dictionary gives up, and copies made by cloning or through an
 * archive, which keep order and ownership mode.
 */
#include "objects/CmDictionary.h"

#include "tests/core/ReferenceCount.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/objects/ObjectRows.h"

#include <gtest/gtest.h>

using namespace TestSupport;

TEST(CmDictionary, KeepsTheOrderOfAddingAndFindsKeysByEquality)
{
    CmDictionary dictionary;
    // The first half are keys and the second half their values: held[0] is 30 and held[3] is 300.
    const auto held = numbers({ 30, 10, 20, 300, 100, 200 });
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_TRUE(dictionary.addPair(held[i], held[i + 3]));
    EXPECT_EQ(pairsOf(dictionary), "30:300 10:100 20:200");
    EXPECT_TRUE(dictionary.isTypeOf("CmDLinkedList"));

    // Equal to the stored key 10 but a separate object, so the results tell a match by equality
    // from one by pointer.
    const auto equalKey = newNumber(10, 9);
    EXPECT_EQ(dictionary.find(equalKey), held[1].get()) << "the stored key, not the probe";
    EXPECT_EQ(dictionary.lookup(equalKey), held[4].get());
    EXPECT_FALSE(dictionary.addPair(equalKey, held[0])) << "keys are unique";
    EXPECT_EQ(dictionary.lookup(newNumber(25)), nullptr);

    ASSERT_TRUE(dictionary.remove(equalKey));
    EXPECT_EQ(pairsOf(dictionary), "30:300 20:200");
}

TEST(CmDictionary, KeyOfValuePassesOverNullValues)
{
    CmDictionary dictionary;
    const auto keys = numbers({ 1, 2, 3 });
    const auto values = numbers({ 7, 7 });
    // The null value comes first, so the search for 7 has to step over it before it reaches keys 2
    // and 3, of which 2 wins.
    ASSERT_TRUE(dictionary.addPair(keys[0], nullptr));
    ASSERT_TRUE(dictionary.addPair(keys[1], values[0]));
    ASSERT_TRUE(dictionary.addPair(keys[2], values[1]));
    EXPECT_EQ(dictionary.keyOfValue(newNumber(7, 5)), keys[1].get()) << "the first equal value in list order";
    EXPECT_EQ(dictionary.keyOfValue(newNumber(8)), nullptr);
    EXPECT_EQ(dictionary.keyOfValue(nullptr), nullptr);
}

TEST(CmDictionary, AdoptingDictionaryReleasesEveryPairOnce)
{
    const auto keys = numbers({ 1, 2 });
    const auto values = numbers({ 10, 20 });
    {
        CmDictionary dictionary;
        dictionary.setOwnership(Ownership::Adopt);
        for (std::size_t i = 0; i < keys.size(); ++i) {
            // The dictionary takes over one reference to key and value, so an extra one is made
            // here: the count goes from 1 to 2, and back to 1 when the pair leaves.
            keys[i]->addRef();
            values[i]->addRef();
            ASSERT_TRUE(dictionary.addPair(keys[i], values[i]));
        }
        ASSERT_TRUE(dictionary.remove(newNumber(1)));
        EXPECT_EQ(countOf(keys[0]), 1u);
        EXPECT_EQ(countOf(values[0]), 1u);
        EXPECT_EQ(countOf(keys[1]), 2u);
    }
    EXPECT_EQ(countOf(keys[1]), 1u);
    EXPECT_EQ(countOf(values[1]), 1u);
}

TEST(CmDictionary, CloneAndArchiveKeepOrderAndMode)
{
    CmDictionary original;
    original.setOwnership(Ownership::Share);
    const auto held = numbers({ 2, 1, 20, 10 });
    ASSERT_TRUE(original.addPair(held[0], held[2]));
    ASSERT_TRUE(original.addPair(held[1], held[3]));

    const IPtr<CmObject> copy = original.clone();
    auto* cloned = dynamic_cast<CmDictionary*>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->getOwnership(), Ownership::Share);
    EXPECT_EQ(pairsOf(*cloned), "2:20 1:10");

    MemoryArchive archive;
    ASSERT_TRUE(original.writeTo(archive));
    archive.rewind();
    CmDictionary read;
    ASSERT_TRUE(read.readFrom(archive));
    EXPECT_EQ(pairsOf(read), "2:20 1:10");
    EXPECT_EQ(read.getOwnership(), Ownership::Share);
}
