#pragma once

#include "objects/FExpressionNode.h"

#include <cstdint>
#include <memory>

// The operations of the expression language, by their fixed codes.
enum class ExpressionOperator : std::int32_t {
    None = 0,
    Add = 1, // "+": the values as doubles
    Subtract = 2, // "-"
    Multiply = 3, // "*"
    Divide = 4, // "/": 0 when the divisor is 0
    Greater = 5, // ">": the integer 1 when the left value orders after the right, else 0
    Less = 6, // "<"
    Equal = 7, // "=="
    NotEqual = 8, // "!="
    And = 9, // "&&": the integer 1 when both values as integers are not 0 (both always evaluated)
    Or = 10, // "||"
    Matches = 11, // "=~": the left text matches the right as a wildcard pattern, case ignored
    Concatenate = 12, // ".": the two values' texts joined, as 16-bit text
};

// An operation of an expression tree: a code and its two operands, both owned. Codes 1 to 10 are
// evaluated here; an operation without a code, without either operand, or with a code this class
// does not know gives the empty value. Both operands are evaluated, the left first.
//
// T must offer getFloat, getInt, setFloat, setInt, compare and isEqual as CmVariant does; the
// templates are built for CmVariant.
template <typename T> class FOperationNode : public FExpressionNode<T> {
public:
    explicit FOperationNode(ExpressionOperator code)
        : m_code(code)
    { }
    // Operands are copies of the two values, each in a new data node.
    FOperationNode(const T& left, ExpressionOperator code, const T& right);

    [[nodiscard]] T evaluate() const override;
    // The operator text of codes 1 to 10; the empty text for any other code.
    void toString(String& text) const override;
    [[nodiscard]] std::unique_ptr<FExpressionNode<T>> clone() const override;
    void accept(FExpressionVisitor<T>& visitor, void* context) override;
    [[nodiscard]] FExpressionNode<T>* getLeft() const override { return m_left.get(); }
    [[nodiscard]] FExpressionNode<T>* getRight() const override { return m_right.get(); }

    [[nodiscard]] ExpressionOperator getCode() const { return m_code; }
    void setLeft(std::unique_ptr<FExpressionNode<T>> left) { m_left = std::move(left); }
    void setRight(std::unique_ptr<FExpressionNode<T>> right) { m_right = std::move(right); }

    // The operator text of a code from 1 to 10; null for any other code.
    [[nodiscard]] static const char* operatorText(ExpressionOperator code);

protected:
    // The result of the code for the two evaluated operands.
    [[nodiscard]] virtual T apply(const T& left, const T& right) const;
    // A new node of this class and code, without operands (clone fills them in).
    [[nodiscard]] virtual std::unique_ptr<FOperationNode> makeEmptyCopy() const;

private:
    ExpressionOperator m_code;
    std::unique_ptr<FExpressionNode<T>> m_left;
    std::unique_ptr<FExpressionNode<T>> m_right;
};

class CmVariant;
extern template class FOperationNode<CmVariant>;
