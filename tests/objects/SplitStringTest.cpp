/*
 * Checks how splitString cuts a UTF-16 text into CmString objects appended to an array. A table
 * covers trimming, empty pieces and null text; the other tests cover the returned count, the
 * array's ownership and an array without room for the pieces.
 */
#include "objects/SplitString.h"

#include "objects/CmArray.h"
#include "objects/CmString.h"
#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the texts out for comparison as plain strings; the cast requires that the array holds
// nothing but CmStrings.
std::vector<std::u16string> piecesOf(const CmArray& array)
{
    std::vector<std::u16string> pieces;
    for (std::int32_t index = 0; index < array.count(); ++index)
        pieces.emplace_back(static_cast<CmString*>(array.at(index))->text16());
    return pieces;
}

} // namespace

TEST(SplitString, CutsAtTheSeparatorDroppingEmptyPieces)
{
    using Pieces = std::vector<std::u16string>;
    // Empty pieces before a separator are dropped in either mode; dropEmptyRemainder decides about
    // what follows the last separator. So "a..b." gives a and b with the flag, and a further empty
    // piece without it. An empty or null text is one empty remainder.
    const struct {
        const char16_t* text;
        char16_t separator;
        bool trim;
        bool dropEmptyRemainder;
        Pieces pieces;
    } cases[] = {
        { u"a..b.", u'.', true, true, { u"a", u"b" } },
        { u"a..b.", u'.', true, false, { u"a", u"b", u"" } },
        { u" a . \t. b ", u'.', true, true, { u"a", u"b" } },
        { u" a . b ", u'.', false, true, { u" a ", u" b " } },
        { u"/usr/local/", u'/', false, false, { u"usr", u"local", u"" } },
        { u"no separator", u'/', false, true, { u"no separator" } },
        { u"", u'/', false, false, { u"" } },
        { u"", u'/', false, true, {} },
        { u"   ", u'.', true, true, {} },
        { nullptr, u'.', false, false, { u"" } },
    };
    for (const auto& test : cases) {
        CmArray array;
        const std::int32_t count = splitString(test.text, array, test.separator, test.trim, test.dropEmptyRemainder);
        EXPECT_EQ(piecesOf(array), test.pieces) << testing::PrintToString(std::u16string(test.text ? test.text : u""));
        EXPECT_EQ(count, array.count());
    }
}

TEST(SplitString, AppendsToWhatTheArrayHoldsAndAdoptsThePieces)
{
    CmArray array;
    array.setOwnership(Ownership::Share);
    const IPtr<CmString> first = makeObject<CmString>("first");
    ASSERT_TRUE(array.add(first));
    // The result is the array's whole count, one old element and two new ones, not the number of
    // pieces added.
    EXPECT_EQ(splitString(u"x.y", array, u'.', false, false), 3);
    EXPECT_EQ(array.getOwnership(), Ownership::Adopt);
    EXPECT_EQ(TestSupport::countOf(array.at(1)), 1u) << "the array holds the only reference";
    array.removeAll();
    EXPECT_EQ(TestSupport::countOf(first), 1u) << "released the reference it took while sharing";
}

TEST(SplitString, PiecesThatAFullArrayRefusesAreReleased)
{
    CmArray full(1, 0);
    // Of three pieces the array takes the first alone, and the result counts just that one.
    EXPECT_EQ(splitString(u"a.b.c", full, u'.', false, false), 1);
    EXPECT_EQ(piecesOf(full), std::vector<std::u16string>({ u"a" }));
}
