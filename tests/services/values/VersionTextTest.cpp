/*
 * Checks three version functions: one formats three numbers, one parses a dotted text into up to
 * three numbers, and one reads a version as a single float. Parsing is lenient and reports how
 * many parts it met, while the float form refuses what it cannot express.
 */
#include "services/values/VersionText.h"

#include "core/text/String.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace {

TEST(VersionText, FormatsThreeParts)
{
    String text;
    formatVersion(text, 1, 20, -3);
    EXPECT_EQ(std::u16string(text.text16()), u"1.20.-3");
}

TEST(VersionText, ParsesThePartsThereAre)
{
    // The result counts a fourth part although it has nowhere to go. Letters before digits are
    // skipped, a part without digits or too large for 32 bits gives 0, and an empty part is passed
    // over.
    const struct {
        const char16_t* text;
        std::int32_t result;
        std::array<std::int32_t, 3> parts;
    } cases[] = {
        { u"1.2.3", 3, { 1, 2, 3 } },
        { u"4.5", 2, { 4, 5, 0 } },
        { u"7", 1, { 7, 0, 0 } },
        { u"1.2.3.4", 4, { 1, 2, 3 } },
        { u"v2.x.9", 3, { 2, 0, 9 } },
        { u"1..2", 2, { 1, 2, 0 } },
        { u"99999999999.1", 2, { 0, 1, 0 } },
    };
    for (const auto& c : cases) {
        // Starting from -1 shows that missing parts are really set to 0.
        std::array<std::int32_t, 3> parts { -1, -1, -1 };
        EXPECT_EQ(parseVersion(c.text, parts[0], parts[1], parts[2]), c.result) << std::u16string(c.text).size();
        EXPECT_EQ(parts, c.parts);
    }
}

TEST(VersionText, VersionsAsOneNumber)
{
    // The second part has room for one digit and the third for two, so 1.2.34 becomes 1.234 while
    // 1.10 and 1.2.100 are refused.
    const struct {
        const char16_t* text;
        std::optional<float> expected;
    } cases[] = {
        { u"1.2.34", 1.234f },
        { u"1.10", std::nullopt },
        { u"2", 2.0f },
        { u"3.9", 3.9f },
        { u"1.2.99", 1.299f },
        { u"1.2.100", std::nullopt },
        { u"-1.2", std::nullopt },
        { u"1.-2", std::nullopt },
    };
    for (const auto& c : cases) {
        float number = -7;
        const bool read = parseVersionFloat(c.text, number);
        EXPECT_EQ(read, c.expected.has_value()) << std::u16string(c.text).size();
        if (c.expected)
            EXPECT_FLOAT_EQ(number, *c.expected);
        else
            EXPECT_EQ(number, -7) << "a refused version leaves the number";
    }
}

} // namespace
