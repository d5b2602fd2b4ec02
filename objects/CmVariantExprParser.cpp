/*
 * Turns token texts into the parts of an expression tree: an operator code, a data node or an
 * operation node. FExpressionParser calls these factories as it finishes each token, passing the
 * result of operatorCode on to makeOperation.
 */
#include "objects/CmVariantExprParser.h"

#include "objects/CmVariantOperation.h"
#include "objects/FDataNode.h"

#include <string>

ExpressionOperator CmVariantExprParser::operatorCode(std::string_view token) const
{
    // Codes from Add to Or must stay contiguous, since each value between them is cast and its
    // text compared.
    for (auto code = std::int32_t(ExpressionOperator::Add); code <= std::int32_t(ExpressionOperator::Or); ++code)
        if (token == FOperationNode<CmVariant>::operatorText(ExpressionOperator(code)))
            return ExpressionOperator(code);
    if (token == "=~")
        return ExpressionOperator::Matches;
    if (token == ".")
        return ExpressionOperator::Concatenate;
    return ExpressionOperator::None;
}

std::unique_ptr<FDataNode<CmVariant>> CmVariantExprParser::makeDataNode(std::string_view token) const
{
    // The copy supplies the terminating zero that a string_view does not promise.
    const std::string text(token);
    return std::make_unique<FDataNode<CmVariant>>(CmVariant(text.c_str(), true));
}

std::unique_ptr<FOperationNode<CmVariant>> CmVariantExprParser::makeOperation(ExpressionOperator code) const
{
    return std::make_unique<CmVariantOperation>(code);
}
