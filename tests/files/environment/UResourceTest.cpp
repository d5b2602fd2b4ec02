/*
 * Checks the four-letter type codes of resource kinds and the empty answers of resources that
 * cannot be found.
 */
#include "files/environment/UResource.h"

#include <gtest/gtest.h>

TEST(UResource, KindsMapToTheirTypeCodes)
{
    // The first letter goes in the highest byte, so PICT is 0x50494354. Kinds outside the table
    // give 0.
    const std::pair<std::int32_t, std::uint32_t> cases[] = {
        { UResource::kPicture, 'P' << 24 | 'I' << 16 | 'C' << 8 | 'T' },
        { UResource::kCursor, 'C' << 24 | 'U' << 16 | 'R' << 8 | 'S' },
        { UResource::kData, 'D' << 24 | 'A' << 16 | 'T' << 8 | 'A' },
        { UResource::kText, 'T' << 24 | 'E' << 16 | 'X' << 8 | 'T' },
        { 4, 0 },
        { -1, 0 },
    };
    for (const auto& [kind, code] : cases)
        EXPECT_EQ(UResource::typeCode(kind), code) << kind;
}

TEST(UResource, NothingIsFoundWithoutAResourceFile)
{
    const UResource byName(UResource::kText, "Readme", 0);
    // A resource asked for by name has no number of its own and reports this fixed id.
    EXPECT_EQ(byName.getId(), UResource::kNamedId);
    EXPECT_EQ(byName.getName(), "Readme");
    const UResource byId(UResource::kText, 128, 1);
    const UResource unknownKind(7, 128, 1);
    // Lookup by name, by number and with an unknown kind must all fail alike: null or 0, without
    // an error.
    for (const UResource* resource : { &byName, &byId, &unknownKind }) {
        EXPECT_EQ(resource->load(), nullptr);
        EXPECT_EQ(resource->getSize(), 0);
        EXPECT_EQ(resource->createStream(), nullptr);
    }
}
