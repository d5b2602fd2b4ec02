/*
 * Pins the bucket numbers that the hash functions for names and class ids return, so that a change
 * in their arithmetic shows.
 */
#include "core/base/MetaClasses.h"

#include <gtest/gtest.h>

TEST(MetaClasses, NameBucketIsTheFrameworkTextHash)
{
    // Each character gives (previous * 64 + character) mod 50, starting from 0. The last literal
    // is split because A is a hex digit and would otherwise become part of the escape.
    const struct {
        const char* name;
        std::int32_t bucket;
    } cases[] = {
        { nullptr, 0 },
        { "", 0 },
        { "A", 15 }, // 65 mod 50
        { "AB", 26 }, // (15 * 64 + 66) mod 50
        { "ab", 6 }, // (47 * 64 + 98) mod 50
        // A byte of 128 and more counts as negative: (0 + (2^32 - 1)) mod 50, in unsigned 32 bits.
        { "\xFF", 45 },
        { "\xFF"
          "A",
            static_cast<std::int32_t>((45u * 64u + 65u) % 50u) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MetaClasses::SorterByName::hash({ nullptr, c.name }, MetaClasses::kNameBuckets), c.bucket)
            << (c.name ? c.name : "(null)");
}

TEST(MetaClasses, ClassIdBucketIsTheWrappingSumOfTheFourWords)
{
    // The last row wraps to 0xFFFFFFFE, which is bucket 14 when taken as unsigned; read as signed
    // it would be -2.
    const struct {
        FUID id;
        std::int32_t bucket;
    } cases[] = {
        { FUID(1, 2, 3, 4), 10 },
        { FUID(0xFFFFFFFF, 1, 0, 0), 0 }, // the sum wraps to 0
        { FUID(0xFFFFFFFF, 0xFFFFFFFF, 0, 0), static_cast<std::int32_t>(0xFFFFFFFEu % 20u) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(MetaClasses::SorterByCID::hash({ nullptr, c.id }, MetaClasses::kClassIdBuckets), c.bucket);
}
