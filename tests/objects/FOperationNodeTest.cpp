/*
 * Checks how expression nodes evaluate, write themselves as text, accept visitors and clone.
 * Single nodes are built by hand to pin the base class's operators, while whole trees come from
 * CmVariantExprParser, whose nodes also handle concatenation and matching. textOf turns one node
 * into text, and Printer uses it to write a whole tree into the string passed along as the
 * visitor's context.
 */
#include "objects/FOperationNode.h"

#include "core/text/String.h"
#include "objects/CmVariantExprParser.h"
#include "objects/CmVariantOperation.h"
#include "objects/FDataNode.h"
#include "objects/FExpressionVisitor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string textOf(const FExpressionNode<CmVariant>& node)
{
    // The starting text shows up in the result if toString leaves its argument alone, so a node
    // without operator text must actively write an empty one.
    String text(u"unchanged");
    node.toString(text);
    static_cast<void>(text.convertTo8Bit(CodePage::UTF8));
    return text.text8();
}

// Writes the tree back as text, operands and operators in order, brackets around operations.
class Printer : public FExpressionVisitor<CmVariant> {
public:
    // Walks left operand, operator, right operand, and accept leads back into this visitor for
    // each child. An operand may be null and is then left out. The context must point to a
    // std::string.
    void visitOperation(FOperationNode<CmVariant>& node, void* context) override
    {
        auto& out = *static_cast<std::string*>(context);
        out += '(';
        if (node.getLeft())
            node.getLeft()->accept(*this, context);
        out += ' ' + textOf(node) + ' ';
        if (node.getRight())
            node.getRight()->accept(*this, context);
        out += ')';
    }
    void visitData(FDataNode<CmVariant>& node, void* context) override
    {
        *static_cast<std::string*>(context) += textOf(node);
    }
};

std::unique_ptr<FExpressionNode<CmVariant>> parse(const char* text)
{
    // The parser is gone when the tree is returned, so the nodes must not depend on it.
    CmVariantExprParser parser;
    return parser.parseExpression(text);
}

} // namespace

TEST(FOperationNode, EvaluatesTypedValuesByCode)
{
    const CmVariant two(std::int64_t(2));
    const CmVariant ten(std::int64_t(10));
    const CmVariant nine(9.0);
    const CmVariant zero(std::int64_t(0));
    const struct {
        // The rows hold references, so the named variants above must outlive the table.
        const CmVariant& left;
        ExpressionOperator code;
        const CmVariant& right;
        std::uint16_t kind;
        double expected;
    } cases[] = {
        { two, ExpressionOperator::Add, nine, CmVariant::kFloat, 11 },
        { two, ExpressionOperator::Subtract, nine, CmVariant::kFloat, -7 },
        { two, ExpressionOperator::Multiply, nine, CmVariant::kFloat, 18 },
        { nine, ExpressionOperator::Divide, two, CmVariant::kFloat, 4.5 },
        { nine, ExpressionOperator::Divide, zero, CmVariant::kFloat, 0 },
        { ten, ExpressionOperator::Greater, nine, CmVariant::kInteger, 1 }, // numbers compare as numbers
        { ten, ExpressionOperator::Less, nine, CmVariant::kInteger, 0 },
        { nine, ExpressionOperator::Equal, nine, CmVariant::kInteger, 1 },
        { two, ExpressionOperator::NotEqual, nine, CmVariant::kInteger, 1 },
        { two, ExpressionOperator::And, zero, CmVariant::kInteger, 0 },
        { two, ExpressionOperator::Or, zero, CmVariant::kInteger, 1 },
    };
    // Mixed operands give a float: 2 + 9.0 is 11. Dividing by zero gives 0, not infinity.
    // Comparisons and logic give the integers 1 or 0, which getFloat reads as 1.0 or 0.0. As texts
    // "10" would sort before "9", so the Greater row proves a numeric comparison.
    for (const auto& c : cases) {
        const FOperationNode<CmVariant> node(c.left, c.code, c.right);
        const CmVariant result = node.evaluate();
        EXPECT_EQ(result.getKind(), c.kind) << int(c.code);
        EXPECT_DOUBLE_EQ(result.getFloat(), c.expected) << int(c.code);
    }
    // The base node knows codes 1 to 10 only.
    EXPECT_TRUE(FOperationNode<CmVariant>(two, ExpressionOperator::Concatenate, nine).evaluate().isEmpty());
    EXPECT_TRUE(FOperationNode<CmVariant>(two, ExpressionOperator::None, nine).evaluate().isEmpty());
    // A known operator without operands also evaluates to an empty variant.
    EXPECT_TRUE(FOperationNode<CmVariant>(ExpressionOperator::Add).evaluate().isEmpty());
}

TEST(FOperationNode, WritesOperatorTextsOfTheTableOnly)
{
    const struct {
        ExpressionOperator code;
        const char* expected;
    } cases[] = {
        { ExpressionOperator::Add, "+" },
        { ExpressionOperator::Divide, "/" },
        { ExpressionOperator::NotEqual, "!=" },
        { ExpressionOperator::Or, "||" },
        { ExpressionOperator::None, "" },
        { ExpressionOperator::Matches, "" },
        { ExpressionOperator::Concatenate, "" },
        { ExpressionOperator(99), "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(textOf(CmVariantOperation(c.code)), c.expected) << int(c.code);
    // The table lookup answers null for an operator without text, where toString writes an empty
    // string.
    EXPECT_EQ(FOperationNode<CmVariant>::operatorText(ExpressionOperator::None), nullptr);
}

TEST(FOperationNode, VisitorsWalkTheTreeWithTheirContext)
{
    const auto tree = parse("(a . b) =~ c == [1 + 2.5]");
    ASSERT_NE(tree, nullptr);
    std::string printed;
    Printer printer;
    tree->accept(printer, &printed);
    // The concatenation and the match have no operator text, which leaves two spaces between their
    // operands. The brackets show that the match is grouped before ==, and that square brackets in
    // the source group like round ones.
    EXPECT_EQ(printed, "(((a  b)  c) == (1 + 2.5))");
}

TEST(FOperationNode, ClonesAreDeepAndKeepTheirClass)
{
    auto tree = parse("(x . y) =~ X?");
    ASSERT_NE(tree, nullptr);
    const auto copy = tree->clone();
    // The original goes first, so a copy that shared nodes with it would be reading freed memory
    // below.
    tree.reset();
    ASSERT_NE(copy, nullptr);
    // "x . y" gives "xy", which matches "X?" without regard to case. A clone that fell back to the
    // plain base node would evaluate to an empty variant instead.
    EXPECT_EQ(copy->evaluate().getInt(), 1);
    ASSERT_NE(copy->getLeft(), nullptr);
    EXPECT_EQ(copy->getLeft()->evaluate().getWideString(), std::u16string(u"xy"));

    const FDataNode<CmVariant> data(CmVariant("text", true));
    const auto dataCopy = data.clone();
    EXPECT_EQ(textOf(*dataCopy), "text");
    EXPECT_EQ(dataCopy->getLeft(), nullptr);
    EXPECT_EQ(dataCopy->getRight(), nullptr);
}
