#pragma once

#include "objects/FExpressionNode.h"
#include "objects/FOperationNode.h"

#include <cstdint>
#include <memory>
#include <string_view>

template <typename T> class FDataNode;

// Reads an expression text into a tree. There is no operator precedence: the tree is built
// strictly from left to right, brackets ( [ { and ) ] } group, so "1 + 2 * 3" is (1 + 2) * 3.
//
// Tokens: operands and operators alternate by position (the first token is an operand). A token
// ends where the character class changes or at white space; operator characters are
// ! & * + - / < = > | ~ and everything else (letters, digits, ".", quotes) is an operand
// character, so "a==b" and "a == b" both give three tokens while "a.b" is one operand. Double
// quotes enclose an operand that may hold blanks, operator characters and brackets; a quote after
// a backslash is an ordinary character (the backslash stays in the token). An operator directly
// followed by an opening bracket is not finished before the bracket (write "a + (b)"). An operator
// at the very end is dropped; one followed only by white space is left without right operand.
//
// Limits: the text is never read past its terminating zero; brackets nest at most kMaxNesting
// deep and the tree is at most kMaxDepth nodes deep. A text beyond a limit, or with a quote left
// open, gives no tree. Unknown operators and missing operands are not errors: they evaluate to the
// empty value.
//
// Subclasses say how token texts become data nodes and which operation node a code makes.
// Threads: one parse at a time per parser.
template <typename T> class FExpressionParser {
public:
    static constexpr std::int32_t kMaxNesting = 64;
    static constexpr std::int32_t kMaxDepth = 256;

    FExpressionParser() = default;
    FExpressionParser(const FExpressionParser&) = delete;
    FExpressionParser& operator=(const FExpressionParser&) = delete;
    virtual ~FExpressionParser() = default;

    // Parses from the cursor (a zero-terminated 8-bit text, not null) to the end of the text or an
    // unmatched closing bracket, leaving the cursor after what was read. The root of the new tree
    // for the caller, or null for a text with no operand or beyond a limit.
    [[nodiscard]] std::unique_ptr<FExpressionNode<T>> parseExpression(const char*& cursor);

    // The code of an operator text; ExpressionOperator::None for an unknown one.
    [[nodiscard]] virtual ExpressionOperator operatorCode(std::string_view token) const = 0;
    // A new data node holding the token text.
    [[nodiscard]] virtual std::unique_ptr<FDataNode<T>> makeDataNode(std::string_view token) const = 0;
    // A new operation node of the code, without operands.
    [[nodiscard]] virtual std::unique_ptr<FOperationNode<T>> makeOperation(ExpressionOperator code) const = 0;

private:
    struct Tree;
    class Level;
    [[nodiscard]] bool parseLevel(const char*& cursor, std::int32_t nesting, Tree& result);
};

class CmVariant;
extern template class FExpressionParser<CmVariant>;
