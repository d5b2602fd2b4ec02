#pragma once

#include <memory>

class String;
template <typename T> class FExpressionVisitor;

// A node of an expression tree over values of type T (used with CmVariant): an operation with two
// operands or a data value. A tree owns its nodes: each operation node owns its operands, the
// caller owns the root. Trees from FExpressionParser are at most FExpressionParser::kMaxDepth deep,
// so the recursive operations below stay within a small stack.
//
// Threads: a tree is used by one thread at a time.
template <typename T> class FExpressionNode {
public:
    FExpressionNode() = default;
    FExpressionNode(const FExpressionNode&) = delete;
    FExpressionNode& operator=(const FExpressionNode&) = delete;
    virtual ~FExpressionNode() = default;

    // The value of the subtree.
    [[nodiscard]] virtual T evaluate() const = 0;
    // Replaces the text with this node's own text: a data node's value, an operation's operator.
    virtual void toString(String& text) const = 0;
    // A deep copy of the subtree.
    [[nodiscard]] virtual std::unique_ptr<FExpressionNode> clone() const = 0;
    // Calls the visitor's operation for this node's kind with the node; the context is passed on
    // untouched.
    virtual void accept(FExpressionVisitor<T>& visitor, void* context) = 0;
    // The operands of an operation, borrowed; null for a data node or a missing operand.
    [[nodiscard]] virtual FExpressionNode* getLeft() const { return nullptr; }
    [[nodiscard]] virtual FExpressionNode* getRight() const { return nullptr; }
};
