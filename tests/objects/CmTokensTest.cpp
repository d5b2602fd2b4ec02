/*
 * Checks how CmTokens walks through a text: each nextToken() call takes its own set of delimiters,
 * returns the next piece, and leaves the delimiter that ended it for getLastDelimiter(). Since
 * both depend on the calls made before, the table compares whole sequences of calls. Copies,
 * clones and rewound objects start again from the front.
 */
#include "objects/CmTokens.h"

#include "core/base/ClassFactory.h"
#include "core/text/ConstString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The outcome of one nextToken() call: the token and the delimiter reported right after it.
struct Step {
    std::u16string token;
    char16_t lastDelimiter;
    friend bool operator==(const Step&, const Step&) = default;
};

std::ostream& operator<<(std::ostream& out, const Step& step)
{
    return out << '"' << std::string(step.token.begin(), step.token.end()) << "\" " << int(step.lastDelimiter);
}

std::vector<Step> walk(CmTokens& tokens, const char16_t* delimiters, int calls)
{
    std::vector<Step> steps;
    for (int i = 0; i < calls; ++i) {
        const char16_t* token = tokens.nextToken(delimiters);
        // The token is copied into a string before the next call, so the result does not depend on
        // how long the returned pointer stays valid.
        steps.push_back({ token, tokens.getLastDelimiter() });
    }
    return steps;
}

} // namespace

TEST(CmTokens, SplitsTextsAndTellsTheDelimiterThatEndedEachToken)
{
    // Runs of delimiters count as one, and leading ones are skipped. When only delimiters were
    // left, the next call returns an empty token with the last delimiter unchanged, and the call
    // after that reports 0. So ;a;;bc; needs four calls, and ;;; first reports a newline. Without
    // delimiters, empty or null, the whole text is one token.
    const struct {
        const char16_t* text;
        const char16_t* delimiters;
        std::vector<Step> expected;
    } cases[] = {
        { u";a;;bc;", u";", { { u"a", u';' }, { u"bc", u';' }, { u"", u';' }, { u"", 0 } } },
        { u"abc", u";", { { u"abc", 0 }, { u"", 0 }, { u"", 0 } } },
        { u"/usr/local bin", u"/ ", { { u"usr", u'/' }, { u"local", u' ' }, { u"bin", 0 }, { u"", 0 } } },
        { u"a;b", u"", { { u"a;b", 0 }, { u"", 0 } } },
        { u"a;b", nullptr, { { u"a;b", 0 }, { u"", 0 } } },
        { u"", u";", { { u"", 0 } } },
        { u";;;", u";", { { u"", u'\n' }, { u"", 0 } } },
    };
    for (const auto& c : cases) {
        CmTokens tokens(c.text);
        EXPECT_EQ(tokens.getLastDelimiter(), CmTokens::kInitialDelimiter);
        EXPECT_EQ(walk(tokens, c.delimiters, int(c.expected.size())), c.expected)
            << std::string(std::u16string(c.text).begin(), std::u16string(c.text).end());
    }
}

TEST(CmTokens, RewindCopyAndCloneStartAgainFromTheFront)
{
    CmTokens tokens(u"a b c");
    EXPECT_EQ(std::u16string(tokens.nextToken(u" ")), u"a");
    EXPECT_EQ(std::u16string(tokens.nextToken(u" ")), u"b");

    CmTokens copy(tokens);
    // The copy keeps the last delimiter but not the position, so its next token is a and not c.
    EXPECT_EQ(copy.getLastDelimiter(), u' ');
    EXPECT_EQ(std::u16string(copy.nextToken(u" ")), u"a");

    CmTokens assigned(u"x");
    assigned = tokens;
    EXPECT_EQ(std::u16string(assigned.nextToken(u" ")), u"a");

    IPtr<CmObject> cloned = tokens.clone();
    auto* clonedTokens = castObject<CmTokens>(cloned.get());
    ASSERT_NE(clonedTokens, nullptr);
    EXPECT_EQ(std::u16string(clonedTokens->nextToken(u" ")), u"a");

    // Two tokens were taken from this object, and using the copies has not moved it.
    tokens.rewind();
    EXPECT_EQ(std::u16string(tokens.nextToken(u" ")), u"a");
}

TEST(CmTokens, EqualityOrderAndHashFollowTheText)
{
    const CmTokens first(u"abc");
    const CmTokens same(u"abc");
    const CmTokens later(u"abd");
    EXPECT_TRUE(first.isEqual(&same));
    EXPECT_FALSE(first.isEqual(&later));
    EXPECT_LT(first.compare(&later), 0);
    EXPECT_GT(later.compare(&first), 0);
    EXPECT_EQ(first.compare(&same), 0);
    EXPECT_EQ(first.hash(97), same.hash(97));
    EXPECT_EQ(first.hash(1000), hashString(u"abc", 1000));

    CmObject plain;
    EXPECT_FALSE(first.isEqual(&plain));
    EXPECT_EQ(first.compare(&first), 0);
}

TEST(CmTokens, IsCreatedByNameEmpty)
{
    IPtr<FUnknown> made = ClassFactory::instance(true)->createByName("CmTokens");
    auto* tokens = castObject<CmTokens>(made.get());
    ASSERT_NE(tokens, nullptr);
    // Without a text the token is empty, not null, so callers can read it without a check.
    EXPECT_EQ(std::u16string(tokens->nextToken(u";")), u"");
    EXPECT_EQ(tokens->getLastDelimiter(), 0);
}
