/*
 * Checks the rule that hashed containers depend on: values that IsEqual treats as equal must have
 * equal hashes. It is tried for pointers to equal objects, C text at different addresses and
 * strings of either character width. UniformHash is checked separately for how well it spreads a
 * poor underlying hash.
 */
#include "core/containers/Hash.h"
#include "core/containers/UniformHash.h"

#include "core/containers/IsEqual.h"
#include "core/text/String.h"
#include "tests/core/structures/Tracked.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using TestSupport::makeTracked;
using TestSupport::Tracked;

TEST(Hash, EqualValuesHashEqualWhateverHoldsThem)
{
    const Core::Hash<IPtr<Tracked>> pointers;
    EXPECT_EQ(pointers(makeTracked(3)), pointers(makeTracked(3)));
    EXPECT_EQ(pointers(nullptr), 0u);

    // Two std::string objects keep the same text in separate buffers, so hashing the address
    // instead of the characters would fail here.
    const std::string first = "Compression Engine", second = "Compression Engine";
    EXPECT_EQ(Core::Hash<const char*> {}(first.c_str()), Core::Hash<const char*> {}(second.c_str()));
    EXPECT_NE(Core::Hash<const char*> {}("Compression Engine"), Core::Hash<const char*> {}("Compression Enginf"))
        << "the whole text counts";
}

TEST(Hash, TextHashesAlikeInBothWidths)
{
    const Core::Hash<String> hash;
    const Core::IsEqual<String> equal;
    const char* const texts[] = { "", "Default Paths", "caf\x8e" /* Mac Roman e-acute */ };
    const char16_t* const wide[] = { u"", u"Default Paths", u"caf\u00e9" };
    for (std::size_t i = 0; i < std::size(texts); ++i) {
        const String narrow(texts[i]);
        const String widened(wide[i]);
        // Equality is asserted first because the hash comparison means nothing unless the two
        // strings really count as equal.
        ASSERT_TRUE(equal(narrow, widened)) << texts[i];
        EXPECT_EQ(hash(narrow), hash(widened)) << texts[i];
    }
}

TEST(Hash, UniformHashSpreadsClusteredValuesOverTheBuckets)
{
    // Identity hashes of page-aligned keys all land in bucket 0 of a 64-bucket table.
    struct Identity {
        std::size_t operator()(std::size_t value) const { return value; }
    };
    std::set<std::size_t> rawBuckets, uniformBuckets;
    const Core::UniformHash<std::size_t, Identity> uniform;
    for (std::size_t key = 0; key < 256; ++key) {
        // 4096 is a multiple of 64, so key * 4096 % 64 is 0 for each key.
        rawBuckets.insert(Identity {}(key * 4096) % 64);
        uniformBuckets.insert(uniform(key * 4096) % 64);
    }
    EXPECT_EQ(rawBuckets.size(), 1u);
    // 256 keys over 64 buckets average four per bucket; a good spread may still miss a few, so 48
    // is enough.
    EXPECT_GE(uniformBuckets.size(), 48u);
    EXPECT_EQ(uniform(12345), uniform(12345));
}
