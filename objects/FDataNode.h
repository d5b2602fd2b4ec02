#pragma once

#include "objects/FExpressionNode.h"
#include "objects/FExpressionVisitor.h"

#include <memory>

// A leaf of an expression tree: one value, handed out as a copy.
template <typename T> class FDataNode : public FExpressionNode<T> {
public:
    explicit FDataNode(const T& value)
        : m_value(value)
    { }

    [[nodiscard]] T evaluate() const override { return T(m_value); }
    // The value's text; a value without one leaves the text unchanged.
    void toString(String& text) const override { static_cast<void>(m_value.toString(text)); }
    [[nodiscard]] std::unique_ptr<FExpressionNode<T>> clone() const override
    {
        return std::make_unique<FDataNode>(m_value);
    }
    void accept(FExpressionVisitor<T>& visitor, void* context) override { visitor.visitData(*this, context); }

    [[nodiscard]] const T& getValue() const { return m_value; }

private:
    T m_value;
};
