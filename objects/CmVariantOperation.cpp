/*
 * Evaluates the two text operators itself and leaves the other codes to FOperationNode. Both bring
 * their operands to 16-bit text first, so 8-bit and 16-bit values can be mixed.
 */
#include "objects/CmVariantOperation.h"

#include "core/text/String.h"
#include "objects/CmRegularExpression.h"

namespace {

// The value's text as 16-bit text; empty for a value that has none.
String wideTextOf(const CmVariant& value)
{
    String text;
    if (!value.toString(text))
        text.assign(u"");
    static_cast<void>(text.convertTo16Bit()); // a text that does not convert reads as empty below
    return text;
}

const char16_t* wideOrEmpty(String& text)
{
    // The width is checked again because the conversion result was ignored; text16() is read only
    // from wide text.
    return text.isWide() ? text.text16() : u"";
}

} // namespace

CmVariant CmVariantOperation::apply(const CmVariant& left, const CmVariant& right) const
{
    CmVariant result;
    switch (getCode()) {
    case ExpressionOperator::Matches: {
        // Unlike Concatenate, a number is not turned into text here: it takes part as the empty
        // text.
        String pattern = right.isText() ? wideTextOf(right) : String(u"");
        String subject = left.isText() ? wideTextOf(left) : String(u"");
        const CmRegularExpression expression(wideOrEmpty(pattern), CaseMode::Insensitive);
        result.setInt(expression.matches(wideOrEmpty(subject)) ? 1 : 0);
        break;
    }
    case ExpressionOperator::Concatenate: {
        String joined = wideTextOf(left);
        joined.append(wideTextOf(right));
        // The variant must own its text, because joined ends with this block.
        result.setWideString(wideOrEmpty(joined), true);
        break;
    }
    default:
        return FOperationNode::apply(left, right);
    }
    return result;
}

std::unique_ptr<FOperationNode<CmVariant>> CmVariantOperation::makeEmptyCopy() const
{
    return std::make_unique<CmVariantOperation>(getCode());
}
