/*
 * Checks the table of XML entities, which gives each name a byte in Latin-1 and one in Mac Roman,
 * and the lookups in both directions. One test compares the whole table with an expected one, and
 * the others pin down the exceptions, some telling rows and the entities used for writing. Reading
 * can use any row, but writing uses only those marked writable.
 */
#include "attributes/detail/XmlEntities.h"

#include "tests/attributes/xml/ExpectedEntityTable.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

using Attributes::detail::EntityColumn;
using Attributes::detail::findXmlEntity;
using Attributes::detail::xmlEntities;
using Attributes::detail::xmlEntityNameForByte;

namespace {

// Every row against the table generated from Python's HTML entity list and Mac OS Roman codec.
TEST(XmlEntities, EveryRowMatchesTheIndependentTables)
{
    const auto& table = xmlEntities();
    // The loop below indexes both tables with one counter, so unequal sizes have to end the test
    // here.
    ASSERT_EQ(table.size(), kExpectedEntities.size());
    for (std::size_t row = 0; row < table.size(); ++row) {
        const ExpectedEntity& expected = kExpectedEntities[row];
        SCOPED_TRACE(expected.name);
        EXPECT_EQ(table[row].name, expected.name) << "row " << row;
        EXPECT_EQ(table[row].latin1, expected.latin1);
        EXPECT_EQ(table[row].macRoman, expected.macRoman);
    }
}

// The table's own choices where it departs from the sources, spelled out.
TEST(XmlEntities, DocumentedDeviations)
{
    std::set<std::string> deviating;
    for (const ExpectedEntity& entity : kExpectedEntities)
        if (entity.deviates)
            deviating.insert(entity.name);
    EXPECT_EQ(deviating, (std::set<std::string> { "hyphen", "circ", "horbar", "tilde", "nl", "cr", "nbsp", "curren" }));
    EXPECT_EQ(findXmlEntity("horbar", EntityColumn::Latin1), 0x5F);
    EXPECT_EQ(findXmlEntity("nbsp", EntityColumn::MacRoman), 0xFF);
    EXPECT_EQ(findXmlEntity("curren", EntityColumn::MacRoman), 0xDB);
    // Two names for the same character, which must not drift apart.
    EXPECT_EQ(findXmlEntity("half", EntityColumn::Latin1), findXmlEntity("frac12", EntityColumn::Latin1));

    // Apart from nbsp, 0xFF marks characters that Mac Roman lacks. Sixteen rows share it, so the
    // byte alone doesn't tell which entity was meant.
    std::set<std::string> withoutMacRoman;
    for (const auto& entity : xmlEntities())
        if (entity.macRoman == 0xFF)
            withoutMacRoman.insert(std::string(entity.name));
    EXPECT_EQ(withoutMacRoman,
        (std::set<std::string> { "nbsp", "brvbar", "sup2", "sup3", "sup1", "frac14", "frac12", "half", "frac34", "ETH",
            "times", "Yacute", "THORN", "eth", "yacute", "thorn" }));
}

TEST(XmlEntities, TellingRows)
{
    struct Row {
        const char* name;
        int macRoman;
        int latin1;
    };
    // Outside ASCII the two columns differ, so a lookup in the wrong one shows: eacute is 0x8E in
    // one and 0xE9 in the other.
    for (const Row& row : { Row { "dollar", 0x24, 0x24 }, Row { "iquest", 0xC0, 0xBF }, Row { "Agrave", 0xCB, 0xC0 },
             Row { "Acirc", 0xE5, 0xC2 }, Row { "eacute", 0x8E, 0xE9 }, Row { "yuml", 0xD8, 0xFF } }) {
        EXPECT_EQ(findXmlEntity(row.name, EntityColumn::MacRoman), row.macRoman) << row.name;
        EXPECT_EQ(findXmlEntity(row.name, EntityColumn::Latin1), row.latin1) << row.name;
    }
    // Names match in full and with their case. Anything else gives no value instead of a near
    // match.
    EXPECT_EQ(findXmlEntity("Eacute2", EntityColumn::MacRoman), std::nullopt);
    EXPECT_EQ(findXmlEntity("EACUTE", EntityColumn::MacRoman), std::nullopt);
}

TEST(XmlEntities, OnlyTheTenWritableRowsAreWrittenByName)
{
    std::set<std::string> writable;
    for (const auto& entity : xmlEntities())
        if (entity.writable)
            writable.insert(std::string(entity.name));
    EXPECT_EQ(
        writable, (std::set<std::string> { "quot", "amp", "lt", "gt", "dollar", "circ", "grave", "nl", "cr", "nbsp" }));

    // The keys are Mac Roman bytes: nbsp stands at 0xFF, not at its Latin-1 place 0xA0. Though
    // many rows hold 0xFF, only nbsp is writable, which makes the answer unique.
    const std::map<int, std::string> named = { { 0x22, "quot" }, { 0x26, "amp" }, { 0x3C, "lt" }, { 0x3E, "gt" },
        { 0x24, "dollar" }, { 0x5E, "circ" }, { 0x60, "grave" }, { 0x0A, "nl" }, { 0x0D, "cr" }, { 0xFF, "nbsp" } };
    // The counter is an int because an 8-bit one would wrap from 255 to 0 and never end the loop.
    // Bytes without a writable entity must give an empty name.
    for (int byte = 0; byte < 256; ++byte) {
        const auto found = named.find(byte);
        EXPECT_EQ(std::string(xmlEntityNameForByte(std::uint8_t(byte))), found == named.end() ? "" : found->second)
            << byte;
    }
}

} // namespace
