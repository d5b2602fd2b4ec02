/*
 * Checks wildcard matching in three ways: a hand-written table, a random comparison with a small
 * recursive matcher, and very long texts that would expose slow or deeply recursive matching. The
 * matches() helper builds a new expression for each call, so no state passes from one case to the
 * next. Patterns that isWildcardPattern() turns down are taken as plain text, so the random
 * comparison leaves them out. The other tests cover the object around the matcher: archive and
 * attribute round trips, creation by class name, cloning, and one expression shared by two
 * threads.
 */
#include "objects/CmRegularExpression.h"

#include "core/base/ClassFactory.h"
#include "objects/StringRecord.h"
#include "tests/objects/FakeAttributeSet.h"
#include "tests/objects/MemoryArchive.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace TestSupport;

namespace {

// Straight from the language's definition, by exhaustive recursion: fine for the short texts
// the comparison below feeds it.
bool referenceMatch(std::u16string_view pattern, std::u16string_view text)
{
    // Every branch below drops at least one pattern character before it recurses, so the recursion
    // always ends here.
    if (pattern.empty())
        return text.empty();
    const char16_t first = pattern[0];
    if (first == u'*') {
        // Tries every length the asterisk could take, from nothing up to the whole rest, hence <=
        // and not <. For a*b against axxb the rest after the a is xxb: skips 0 and 1 fail, and
        // skip 2 leaves b, which matches.
        for (std::size_t skip = 0; skip <= text.size(); ++skip)
            if (referenceMatch(pattern.substr(1), text.substr(skip)))
                return true;
        return false;
    }
    // A question mark stands for no character or for one, so ?bc accepts both bc and abc.
    if (first == u'?')
        return referenceMatch(pattern.substr(1), text)
            || (!text.empty() && referenceMatch(pattern.substr(1), text.substr(1)));
    if (first == u'\\') {
        // A backslash that ends the pattern has nothing to escape and only fits the end of the
        // text. This has to be settled before pattern[1] is read, which would lie past the end of
        // the view.
        if (pattern.size() == 1)
            return text.empty();
        return !text.empty() && text[0] == pattern[1] && referenceMatch(pattern.substr(2), text.substr(1));
    }
    return !text.empty() && text[0] == first && referenceMatch(pattern.substr(1), text.substr(1));
}

// The default mode is the exact one because referenceMatch() does not fold case, and the two are
// compared directly below.
bool matches(const char16_t* pattern, const char16_t* text, CaseMode mode = CaseMode::Sensitive)
{
    return CmRegularExpression(pattern, mode).matches(text);
}

} // namespace

TEST(CmRegularExpression, MatchesTheWildcardTable)
{
    // Two adjacent asterisks turn the pattern into plain text, still subject to the case mode:
    // a**b matches itself but not axxb. In a\\**b the first asterisk is escaped, so only one is
    // live and the pattern matches a*xb.
    const struct {
        const char16_t* pattern;
        const char16_t* text;
        CaseMode mode;
        bool expected;
    } cases[] = {
        { u"*.txt", u"a.txt", CaseMode::Sensitive, true },
        { u"*.txt", u".txt", CaseMode::Sensitive, true },
        { u"*.txt", u"a.txt2", CaseMode::Sensitive, false },
        { u"?bc", u"bc", CaseMode::Sensitive, true },
        { u"?bc", u"abc", CaseMode::Sensitive, true },
        { u"?bc", u"aabc", CaseMode::Sensitive, false },
        { u"a*b", u"ab", CaseMode::Sensitive, true },
        { u"a*b", u"axxb", CaseMode::Sensitive, true },
        { u"a*b", u"axxbc", CaseMode::Sensitive, false },
        { u"*.TXT", u"a.txt", CaseMode::Insensitive, true },
        { u"*.TXT", u"a.txt", CaseMode::Sensitive, false },
        { u"\u00C4*", u"\u00E4x", CaseMode::Insensitive, true },
        { u"\u00C4*", u"\u00E4x", CaseMode::Sensitive, false },
        { u"a\\*b", u"a*b", CaseMode::Sensitive, true },
        { u"a\\*b", u"axb", CaseMode::Sensitive, false },
        { u"a\\*b", u"ab", CaseMode::Sensitive, false },
        { u"a\\?", u"a?", CaseMode::Sensitive, true },
        { u"a\\?", u"a", CaseMode::Sensitive, false },
        { u"ab\\", u"ab", CaseMode::Sensitive, true },
        { u"ab\\", u"abc", CaseMode::Sensitive, false },
        { u"a**b", u"a**b", CaseMode::Sensitive, true },
        { u"a**b", u"A**B", CaseMode::Insensitive, true },
        { u"a**b", u"A**B", CaseMode::Sensitive, false },
        { u"a**b", u"axxb", CaseMode::Sensitive, false },
        { u"a\\**b", u"a*xb", CaseMode::Sensitive, true },
        { u"", u"", CaseMode::Sensitive, true },
        { u"", u"a", CaseMode::Sensitive, false },
        { u"*", u"", CaseMode::Sensitive, true },
        { u"?", u"", CaseMode::Sensitive, true },
        { u"*?", u"", CaseMode::Sensitive, true },
        { u"??", u"abc", CaseMode::Sensitive, false },
    };
    for (const auto& c : cases) {
        const std::u16string pattern(c.pattern);
        // Narrowing keeps only the low byte of each character, which is enough for a label in a
        // failure message. The match itself uses the wide text.
        SCOPED_TRACE(std::string(pattern.begin(), pattern.end()));
        EXPECT_EQ(matches(c.pattern, c.text, c.mode), c.expected);
    }
    // A null text counts as an empty one, and a null pattern as an empty pattern.
    EXPECT_TRUE(CmRegularExpression(u"", CaseMode::Sensitive).matches(nullptr));
    EXPECT_TRUE(CmRegularExpression(nullptr, CaseMode::Sensitive).matches(u""));
}

TEST(CmRegularExpression, AgreesWithTheDefinitionOnEveryShortPatternAndText)
{
    // The seed is fixed and the values are reduced with %, not with a distribution, whose results
    // may differ between standard libraries. A failure therefore comes back with the same pattern
    // and text on each run.
    std::mt19937 random(40);
    const char16_t alphabet[] = { u'a', u'b', u'*', u'?', u'\\' };
    // symbols limits the draw to the front of the alphabet: 5 allows wildcards and backslashes for
    // patterns, 2 leaves only a and b for texts. The length runs from 0 to maxLength inclusive.
    const auto randomText = [&](std::size_t maxLength, std::size_t symbols) {
        std::u16string text(random() % (maxLength + 1), u'a');
        for (char16_t& character : text)
            character = alphabet[random() % symbols];
        return text;
    };
    for (int round = 0; round < 20000; ++round) {
        const std::u16string pattern = randomText(7, 5);
        // referenceMatch() treats each unescaped asterisk as a wildcard, so it would accept ab for
        // a**, where the class compares plain text. Such patterns have no common answer and are
        // skipped.
        if (!CmRegularExpression::isWildcardPattern(pattern.c_str()))
            continue;
        const std::u16string text = randomText(8, 2);
        ASSERT_EQ(matches(pattern.c_str(), text.c_str()), referenceMatch(pattern, text))
            << std::string(pattern.begin(), pattern.end()) << " / " << std::string(text.begin(), text.end());
    }
}

TEST(CmRegularExpression, TellsWildcardPatternsFromPlainTexts)
{
    EXPECT_TRUE(CmRegularExpression::isWildcardPattern(u"a*b*c"));
    // The escaped asterisk does not count, which leaves a single live one.
    EXPECT_TRUE(CmRegularExpression::isWildcardPattern(u"a\\**"));
    EXPECT_TRUE(CmRegularExpression::isWildcardPattern(nullptr));
    EXPECT_FALSE(CmRegularExpression::isWildcardPattern(u"a**"));
    // Here the first backslash escapes the second, so both asterisks are live and adjacent, which
    // makes the pattern plain text.
    EXPECT_FALSE(CmRegularExpression::isWildcardPattern(u"\\\\**"));
}

TEST(CmRegularExpression, ManyAsterisksAgainstALongTextAnswerWithoutBackTracking)
{
    // Exponential back-tracking would take longer than the test run here.
    const std::u16string text(10000, u'a');
    // The text has no b, so a back-tracking matcher would try every way of sharing out the letters
    // among the nine asterisks before it could answer false.
    EXPECT_FALSE(matches(u"*a*a*a*a*a*a*a*a*b", text.c_str()));
    EXPECT_TRUE(matches(u"*a*a*a*a*a*a*a*a*", text.c_str()));
    EXPECT_TRUE(matches(u"*a?a?a?a?a?a?a?a", text.c_str()));
}

TEST(CmRegularExpression, AMillionCharacterTextDoesNotExhaustTheStack)
{
    std::u16string text(1000000, u'x');
    // The only y is the last character, so the asterisk has to pass over 999999 others. A matcher
    // that recursed once for each character would need as many stack frames.
    text.back() = u'y';
    EXPECT_TRUE(matches(u"*y", text.c_str()));
    EXPECT_TRUE(matches(u"x*x?y", text.c_str()));
    EXPECT_FALSE(matches(u"*z", text.c_str()));
    EXPECT_FALSE(matches(u"?", text.c_str()));
}

TEST(CmRegularExpression, RoundTripsThroughArchivesAndAttributeSets)
{
    const CmRegularExpression original(u"*.\u00E9x?", CaseMode::Insensitive);
    MemoryArchive archive;
    ASSERT_TRUE(original.writeTo(archive));
    archive.rewind();
    CmRegularExpression read;
    ASSERT_TRUE(read.readFrom(archive));
    EXPECT_EQ(read.getPattern(), original.getPattern());
    EXPECT_EQ(read.getCaseMode(), CaseMode::Insensitive);

    TestSupport::FakeAttributeSet attributes;
    ASSERT_TRUE(original.storeAttributes(attributes));
    EXPECT_EQ(attributes.wideText("Expression"), u"*.\u00E9x?");
    // Starts at a value that is neither true nor false, so the 0 checked below must have come from
    // the attribute set.
    std::int64_t flag = -1;
    ASSERT_TRUE(attributes.getInt("CaseSensitive", flag));
    EXPECT_EQ(flag, 0);
    CmRegularExpression restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ(restored.getPattern(), original.getPattern());
    EXPECT_EQ(restored.getCaseMode(), CaseMode::Insensitive);
    // The asterisk takes the A, the accented letter and the X match in the other case, and the
    // question mark matches nothing.
    EXPECT_TRUE(restored.matches(u"A.\u00C9X"));
}

TEST(CmRegularExpression, ReadingFailsOnlyWithoutAPatternAndAnAbsentFlagStays)
{
    // Uses the mode that a newly created expression does not have, so a read that reset the flag
    // would be noticed.
    CmRegularExpression expression(u"keep", CaseMode::Insensitive);
    MemoryArchive empty;
    EXPECT_FALSE(expression.readFrom(empty));
    EXPECT_EQ(expression.getPattern(), u"keep");

    MemoryArchive patternOnly;
    // Writes the pattern record alone, with no case flag after it. The read still succeeds and
    // keeps the mode the expression had.
    ASSERT_TRUE(writeWideText(patternOnly.getStreamer(), u"new"));
    patternOnly.rewind();
    EXPECT_TRUE(expression.readFrom(patternOnly));
    EXPECT_EQ(expression.getPattern(), u"new");
    EXPECT_EQ(expression.getCaseMode(), CaseMode::Insensitive);

    TestSupport::FakeAttributeSet attributes;
    // Attribute sets behave differently from archives here: a missing pattern is no failure but
    // clears the old one, while the mode stays.
    EXPECT_TRUE(expression.restoreAttributes(attributes));
    EXPECT_EQ(expression.getPattern(), u"");
    EXPECT_EQ(expression.getCaseMode(), CaseMode::Insensitive);
}

TEST(CmRegularExpression, IsCreatedByNameAndCloned)
{
    IPtr<FUnknown> made = ClassFactory::instance(true)->createByName("CmRegularExpression");
    auto* expression = castObject<CmRegularExpression>(made.get());
    ASSERT_NE(expression, nullptr);
    EXPECT_EQ(expression->getCaseMode(), CaseMode::Sensitive);
    EXPECT_TRUE(expression->matches(u""));
    // With true the question includes base classes, with false it asks for the object's own class
    // alone.
    EXPECT_TRUE(expression->isTypeOf("CmObject", true));
    EXPECT_FALSE(expression->isTypeOf("CmObject", false));

    const CmRegularExpression original(u"a*", CaseMode::Insensitive);
    IPtr<CmObject> copy = original.clone();
    auto* cloned = castObject<CmRegularExpression>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(cloned->getPattern(), u"a*");
    EXPECT_EQ(cloned->getCaseMode(), CaseMode::Insensitive);
}

TEST(CmRegularExpressionConcurrency, TwoThreadsMatchWithOneExpression)
{
    // Both threads call matches() on this one object without a lock, which works only as long as
    // matching keeps no changing state inside it.
    const CmRegularExpression expression(u"*a*b?c", CaseMode::Insensitive);
    const std::u16string hit = std::u16string(2000, u'x') + u"A" + std::u16string(2000, u'y') + u"bzC";
    // Two letters stand between b and C where the pattern allows one at most, so the matcher has
    // to go through the whole text before it can refuse.
    const std::u16string miss = std::u16string(2000, u'x') + u"A" + std::u16string(2000, u'y') + u"bzzC";
    const auto run = [&](const std::u16string& text, bool expected, int& wrong) {
        for (int i = 0; i < 200; ++i)
            if (expression.matches(text.c_str()) != expected)
                ++wrong;
    };
    int wrongHits = 0;
    int wrongMisses = 0;
    // std::thread copies its arguments, so the counters need std::ref to reach the variables
    // above. Each thread has its own counter, and both are read only after join().
    std::thread first(run, std::cref(hit), true, std::ref(wrongHits));
    std::thread second(run, std::cref(miss), false, std::ref(wrongMisses));
    first.join();
    second.join();
    EXPECT_EQ(wrongHits, 0);
    EXPECT_EQ(wrongMisses, 0);
}
