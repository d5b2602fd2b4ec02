#pragma once

template <typename T> class FDataNode;
template <typename T> class FOperationNode;

// Receives the nodes of an expression tree from FExpressionNode::accept, each with the context the
// caller gave accept. A visitor walks further by calling accept on getLeft and getRight itself.
template <typename T> class FExpressionVisitor {
public:
    virtual void visitOperation(FOperationNode<T>& node, void* context) = 0;
    virtual void visitData(FDataNode<T>& node, void* context) = 0;

protected:
    ~FExpressionVisitor() = default;
};
