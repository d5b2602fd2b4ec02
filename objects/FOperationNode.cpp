/*
 * Evaluates and copies operation nodes by recursion over the two operands. evaluate computes both
 * operand values and hands them to the virtual apply, which picks the arithmetic, comparison or
 * logic by code; clone builds a node without operands through the virtual makeEmptyCopy and then
 * fills in the operands' clones. A visitor gets only this node and decides itself whether to go on
 * to the operands.
 */
#include "objects/FOperationNode.h"

#include "core/text/String.h"
#include "objects/CmVariant.h"
#include "objects/FDataNode.h"
#include "objects/FExpressionVisitor.h"

#include <array>

namespace {

// Indexed by code; no entry for 0.
constexpr std::array<const char*, 11> kOperatorTexts { nullptr, "+", "-", "*", "/", ">", "<", "==", "!=", "&&", "||" };

} // namespace

template <typename T>
FOperationNode<T>::FOperationNode(const T& left, ExpressionOperator code, const T& right)
    : m_code(code)
    , m_left(std::make_unique<FDataNode<T>>(left))
    , m_right(std::make_unique<FDataNode<T>>(right))
{ }

template <typename T> const char* FOperationNode<T>::operatorText(ExpressionOperator code)
{
    // A negative code wraps to a huge index, so the one bound check rejects it too; codes 11 and
    // 12 also lie past the table and give null.
    const auto index = static_cast<std::size_t>(code);
    return index < kOperatorTexts.size() ? kOperatorTexts[index] : nullptr;
}

template <typename T> T FOperationNode<T>::evaluate() const
{
    if (m_code == ExpressionOperator::None || !m_left || !m_right)
        return T();
    const T left = m_left->evaluate();
    const T right = m_right->evaluate();
    return apply(left, right);
}

template <typename T> T FOperationNode<T>::apply(const T& left, const T& right) const
{
    T result;
    switch (m_code) {
    case ExpressionOperator::Add:
        result.setFloat(left.getFloat() + right.getFloat());
        break;
    case ExpressionOperator::Subtract:
        result.setFloat(left.getFloat() - right.getFloat());
        break;
    case ExpressionOperator::Multiply:
        result.setFloat(left.getFloat() * right.getFloat());
        break;
    case ExpressionOperator::Divide: {
        const double divisor = right.getFloat();
        // A zero divisor gives 0.0 instead of infinity or NaN: 7 / 0 is 0.0, while 7 / 2 is 3.5.
        result.setFloat(divisor == 0 ? 0.0 : left.getFloat() / divisor);
        break;
    }
    case ExpressionOperator::Greater:
        result.setInt(left.compare(&right) > 0 ? 1 : 0);
        break;
    case ExpressionOperator::Less:
        result.setInt(left.compare(&right) < 0 ? 1 : 0);
        break;
    case ExpressionOperator::Equal:
        result.setInt(left.isEqual(&right) ? 1 : 0);
        break;
    case ExpressionOperator::NotEqual:
        result.setInt(left.isEqual(&right) ? 0 : 1);
        break;
    case ExpressionOperator::And:
        result.setInt(left.getInt() != 0 && right.getInt() != 0 ? 1 : 0);
        break;
    case ExpressionOperator::Or:
        result.setInt(left.getInt() != 0 || right.getInt() != 0 ? 1 : 0);
        break;
    // Matches, Concatenate and unknown codes leave the result default-constructed; a derived class
    // can override apply to handle them.
    default:
        break;
    }
    return result;
}

template <typename T> void FOperationNode<T>::toString(String& text) const
{
    const char* operatorName = operatorText(m_code);
    text.assign(operatorName ? operatorName : "");
}

template <typename T> std::unique_ptr<FOperationNode<T>> FOperationNode<T>::makeEmptyCopy() const
{
    return std::make_unique<FOperationNode>(m_code);
}

template <typename T> std::unique_ptr<FExpressionNode<T>> FOperationNode<T>::clone() const
{
    // makeEmptyCopy is virtual, so a derived class that overrides it keeps its own type in the
    // copy; without an override the clone is a plain FOperationNode.
    std::unique_ptr<FOperationNode> copy = makeEmptyCopy();
    if (m_left)
        copy->setLeft(m_left->clone());
    if (m_right)
        copy->setRight(m_right->clone());
    return copy;
}

template <typename T> void FOperationNode<T>::accept(FExpressionVisitor<T>& visitor, void* context)
{
    visitor.visitOperation(*this, context);
}

// The member bodies live only in this source file, so another T needs its own instantiation line
// here.
template class FOperationNode<CmVariant>;
