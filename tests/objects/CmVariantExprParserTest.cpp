/*
 * Parses short expression texts and checks the value, the tree shape or the cursor position that
 * results. The helpers build on each other: parse makes a tree, evaluate computes it, and dataText
 * and codeOf look into single nodes so that the shape can be checked without computing anything.
 * The tables fix a grammar without operator precedence, in which white space can decide where an
 * operator ends. The last tests cover the bracket, quote and depth limits, where the answer is a
 * null tree.
 */
#include "objects/CmVariantExprParser.h"

#include "core/text/String.h"
#include "objects/FDataNode.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The parser and, for a literal argument, the string are gone before the caller looks at the tree,
// so the tree may not point into either. The final cursor position is dropped here; the test that
// needs it runs the parser itself.
std::unique_ptr<FExpressionNode<CmVariant>> parse(const std::string& text)
{
    CmVariantExprParser parser;
    const char* cursor = text.c_str();
    return parser.parseExpression(cursor);
}

// The value -999 marks a text that gave no tree, which keeps it apart from the empty variant that
// an incomplete tree evaluates to.
CmVariant evaluate(const std::string& text)
{
    const auto tree = parse(text);
    return tree ? tree->evaluate() : CmVariant(std::int64_t(-999));
}

std::string textOf(const CmVariant& value)
{
    // Joined texts are 16-bit, so the text is converted to UTF-8 before its 8-bit form is read.
    String text;
    if (!value.toString(text))
        return "<none>";
    static_cast<void>(text.convertTo8Bit(CodePage::UTF8));
    return text.text8();
}

std::string dataText(const FExpressionNode<CmVariant>* node)
{
    // A null node, an operation node and a value without 8-bit text all end in the fallback. The
    // result is a copy, so callers may pass a node of a temporary tree.
    const auto* data = dynamic_cast<const FDataNode<CmVariant>*>(node);
    return data && data->getValue().getString() ? data->getValue().getString() : "<no 8-bit data>";
}

ExpressionOperator codeOf(const FExpressionNode<CmVariant>* node)
{
    // The cast turns a null node into null, so a missing child can be asked for its code without a
    // check first.
    const auto* operation = dynamic_cast<const FOperationNode<CmVariant>*>(node);
    return operation ? operation->getCode() : ExpressionOperator(-1);
}

} // namespace

// Operators apply in the order they stand: 1 + 2 * 3 first makes 3, then 9. An operand that is no
// number counts as 0, so x + 2 is 2, and a division by zero gives 0.
TEST(CmVariantExprParser, EvaluatesStrictlyFromLeftToRight)
{
    const struct {
        const char* text;
        double expected;
    } cases[] = {
        { "2 * 3 + 1", 7 },
        { "1 + 2 * 3", 9 },
        { "(1 + 2) * 3", 9 },
        { "1 + (2 * 3)", 7 },
        { "[1 + 2] * {3}", 9 },
        { "10 / 0", 0 },
        { "10 / 4", 2.5 },
        { "7 - 10", -3 },
        { "x + 2", 2 },
        { "1.5*2", 3 },
        { "(((2))) * (3)", 6 },
    };
    for (const auto& c : cases) {
        const CmVariant result = evaluate(c.text);
        // The kind is checked on its own because getFloat would convert an integer result and hide
        // the difference.
        EXPECT_EQ(result.getKind(), CmVariant::kFloat) << c.text;
        EXPECT_DOUBLE_EQ(result.getFloat(), c.expected) << c.text;
    }
}

// Comparisons and logic give the integers 1 or 0, never an operand: 1 && 2 is 1. With two texts
// the characters decide, so 10 > 9 is 0 because "1" sorts before "9".
TEST(CmVariantExprParser, ComparesAndCombinesAsTheOperandTextsGive)
{
    const struct {
        const char* text;
        std::int64_t expected;
    } cases[] = {
        { "3 > 2", 1 }, { "5 > 2", 1 }, { "10 > 9", 0 }, // both operands are texts, compared as texts
        { "2 < 3", 1 }, { "3 < 2", 0 }, { "abc == abc", 1 }, { "abc == ABC", 0 }, { "3 == 3.0", 0 }, { "a==b", 0 },
        { "a != b", 1 }, { "a != a", 0 }, { "1 && 2", 1 }, { "1 && 0", 0 }, { "x && 1", 0 }, { "0 || 3", 1 },
        { "0 || 0", 0 }, { "(2 > 1) && (b > a)", 1 },
        { "(2 * 3) == (6 . \"\")", 0 }, // a double against a 16-bit text "6": 6.00 is not "6"
        { "(5 - 2) > (1 + 1)", 1 }, // two doubles compare as numbers
    };
    for (const auto& c : cases) {
        const CmVariant result = evaluate(c.text);
        EXPECT_EQ(result.getKind(), CmVariant::kInteger) << c.text;
        EXPECT_EQ(result.getInt(), c.expected) << c.text;
    }
}

TEST(CmVariantExprParser, JoinsTextsAndMatchesWildcards)
{
    const CmVariant joined = evaluate("a . b");
    ASSERT_EQ(joined.getKind(), CmVariant::kText16);
    // The joined text exists nowhere but in the result, so the result must own it.
    EXPECT_TRUE(joined.isOwned());
    EXPECT_EQ(std::u16string(joined.getWideString()), u"ab");
    EXPECT_EQ(textOf(evaluate("\"x y\" . (1 + 1)")), "x y2.00");

    // Without white space the dot belongs to the token. The same rule keeps 1.5 whole in 1.5*2.
    const CmVariant single = evaluate("a.b");
    ASSERT_EQ(single.getKind(), CmVariant::kText8);
    EXPECT_STREQ(single.getString(), "a.b");

    // The left side is the subject and the right side the pattern. Case is ignored: A?C fits abc,
    // with the question mark standing for b.
    const struct {
        const char* text;
        std::int64_t expected;
    } matches[] = {
        { "(a . bc) =~ A?C", 1 }, { "abc =~ \"a*\"", 1 }, { "abc =~ \"x*\"", 0 },
        { "abc =~ a*", 0 }, // "a" and "*" are two tokens: abc =~ a
        { "\"file.TXT\" =~ \"*.txt\"", 1 }, { "(1 + 1) =~ \"2*\"", 0 }, // a number is no text: the empty subject
    };
    for (const auto& c : matches) {
        const CmVariant result = evaluate(c.text);
        EXPECT_EQ(result.getKind(), CmVariant::kInteger) << c.text;
        EXPECT_EQ(result.getInt(), c.expected) << c.text;
    }
}

// Inside quotes, blanks, brackets and operator signs are plain text. A quote may also open in the
// middle of a token, so pre"fix" is one operand.
TEST(CmVariantExprParser, QuotesMakeOneOperandOfAnything)
{
    EXPECT_EQ(dataText(parse("\"a b\"").get()), "a b");
    EXPECT_EQ(dataText(parse("\"(1 + 2) == [x]\"").get()), "(1 + 2) == [x]");
    EXPECT_EQ(dataText(parse("\"a\\\"b\"").get()), "a\\\"b"); // an escaped quote keeps its backslash
    EXPECT_EQ(dataText(parse("pre\"fix\"").get()), "prefix");
    EXPECT_EQ(evaluate("\"a b\" == \"a b\"").getInt(), 1);
}

TEST(CmVariantExprParser, BuildsTheTreeByPositionAlone)
{
    const auto spaced = parse("a == b");
    const auto packed = parse("a==b");
    for (const auto* tree : { spaced.get(), packed.get() }) {
        ASSERT_NE(tree, nullptr);
        EXPECT_EQ(codeOf(tree), ExpressionOperator::Equal);
        EXPECT_EQ(dataText(tree->getLeft()), "a");
        EXPECT_EQ(dataText(tree->getRight()), "b");
    }

    // 1 + 2 * 3 is (1 + 2) * 3.
    const auto chain = parse("1 + 2 * 3");
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(codeOf(chain.get()), ExpressionOperator::Multiply);
    EXPECT_EQ(codeOf(chain->getLeft()), ExpressionOperator::Add);
    EXPECT_EQ(dataText(chain->getRight()), "3");

    // An operator at the start is taken as an operand; the next token is then the operator.
    EXPECT_EQ(dataText(parse("+ ").get()), "+");
    EXPECT_EQ(parse("+"), nullptr); // an operator token that runs into the end is never finished
    const auto leading = parse("- 5");
    ASSERT_NE(leading, nullptr);
    // The 5 stands where an operator is expected and names none, so the code is None and the tree
    // cannot compute a value.
    EXPECT_EQ(codeOf(leading.get()), ExpressionOperator::None);
    EXPECT_EQ(dataText(leading->getLeft()), "-");
    EXPECT_TRUE(leading->evaluate().isEmpty());
}

TEST(CmVariantExprParser, LooseEndsEvaluateToTheEmptyVariant)
{
    // An operator right at the end is dropped; followed by white space it waits without operand.
    EXPECT_EQ(dataText(parse("a +").get()), "a");
    const auto waiting = parse("a + ");
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(codeOf(waiting.get()), ExpressionOperator::Add);
    EXPECT_EQ(waiting->getRight(), nullptr);
    EXPECT_TRUE(waiting->evaluate().isEmpty());

    EXPECT_TRUE(evaluate("a ** b").isEmpty());
    // Here b takes the operator's place and names no operator.
    EXPECT_TRUE(evaluate("a b c").isEmpty());
    // An operator directly before a bracket is not finished there: the bracket's tree is dropped.
    EXPECT_TRUE(evaluate("1+(2)").isEmpty());
    // The blank finishes the plus, so the bracket becomes its right operand and the sum is 3.
    EXPECT_DOUBLE_EQ(evaluate("1 + (2)").getFloat(), 3);

    // The end of the text closes every open bracket.
    EXPECT_DOUBLE_EQ(evaluate("(1 + (2").getFloat(), 3);

    EXPECT_EQ(parse(""), nullptr);
    EXPECT_EQ(parse("   "), nullptr);
    // Empty brackets supply no operand. Like a blank text they give a null tree, so a caller has
    // to check for null before evaluating.
    EXPECT_EQ(parse("()"), nullptr);
}

TEST(CmVariantExprParser, StopsAfterAnUnmatchedClosingBracket)
{
    CmVariantExprParser parser;
    const char* text = "1 + 2) * 5";
    const char* cursor = text;
    const auto tree = parser.parseExpression(cursor);
    ASSERT_NE(tree, nullptr);
    EXPECT_DOUBLE_EQ(tree->evaluate().getFloat(), 3);
    // The six characters up to and including the bracket are used up, and the cursor points at the
    // blank before the second operator.
    EXPECT_EQ(cursor, text + 6);

    const char* end = "4 * 2";
    cursor = end;
    // The same parser runs again, so the unmatched bracket before may leave no state behind.
    ASSERT_NE(parser.parseExpression(cursor), nullptr);
    EXPECT_EQ(cursor, end + 5); // the cursor stops on the terminating zero, never past it
}

TEST(CmVariantExprParser, TextsBeyondTheLimitsFailCleanly)
{
    using Parser = FExpressionParser<CmVariant>;
    EXPECT_EQ(parse(std::string(100000, '(')), nullptr);
    EXPECT_EQ(parse(std::string(100000, '(') + "1" + std::string(100000, ')')), nullptr);
    EXPECT_EQ(parse("\"abc"), nullptr);
    // An open quote fails the whole text, even though a complete left operand came before it.
    EXPECT_EQ(parse("a == \"b"), nullptr);
    EXPECT_EQ(parse("(\"a)"), nullptr);
    // The bracket between the quotes is text. Once the second quote is there, the end of the text
    // closes the outer bracket.
    EXPECT_EQ(dataText(parse("(\"a)\"").get()), "a)");

    const auto nested
        = [](int depth) { return std::string(std::size_t(depth), '(') + "7" + std::string(std::size_t(depth), ')'); };
    // Brackets add no node of their own: even at the deepest allowed nesting the root is the plain
    // operand 7.
    EXPECT_EQ(dataText(parse(nested(Parser::kMaxNesting)).get()), "7");
    EXPECT_EQ(parse(nested(Parser::kMaxNesting + 1)), nullptr);

    // Two operations give 1 + 1 + 1, so the value is one more than the number of operations. The
    // tree leans left and gains a level with each operation above its first operand, which makes
    // kMaxDepth - 1 operations the longest accepted chain.
    const auto chain = [](int operations) {
        std::string text = "1";
        for (int i = 0; i < operations; ++i)
            text += " + 1";
        return text;
    };
    EXPECT_DOUBLE_EQ(evaluate(chain(Parser::kMaxDepth - 1)).getFloat(), Parser::kMaxDepth);
    EXPECT_EQ(parse(chain(Parser::kMaxDepth)), nullptr);
    EXPECT_EQ(parse(chain(100000)), nullptr);
}
