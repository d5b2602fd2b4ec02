#pragma once

#include "objects/CmVariant.h"
#include "objects/FExpressionParser.h"

// The expression parser over CmVariant. Operands become data nodes holding their token as an
// owned 8-bit text, which each operation converts as it needs (a text that does not read as a
// number counts as 0; two operand texts compare as texts, so "10 > 9" is 0). Operators are
// "+", "-", "*", "/", ">", "<", "==", "!=", "&&", "||", "=~" and "."; any other operator text
// evaluates to the empty variant. See FExpressionParser for the syntax and its limits.
//
//     CmVariantExprParser parser;
//     const char* cursor = "(1 + 2) * 3";
//     auto tree = parser.parseExpression(cursor); // tree->evaluate() is the double 9
class CmVariantExprParser : public FExpressionParser<CmVariant> {
public:
    [[nodiscard]] ExpressionOperator operatorCode(std::string_view token) const override;
    [[nodiscard]] std::unique_ptr<FDataNode<CmVariant>> makeDataNode(std::string_view token) const override;
    [[nodiscard]] std::unique_ptr<FOperationNode<CmVariant>> makeOperation(ExpressionOperator code) const override;
};
