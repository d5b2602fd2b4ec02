#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class CmObject;

namespace Objects::detail {

// One node of CmBTree: count elements in ascending order and, in an inner node, count + 1 children
// (child i holds what sorts between element i - 1 and element i). A node has room for order
// elements and order + 1 children, one more than it keeps between operations, so that it can
// overflow before it splits. Slots past the count are null. The node takes no references.
struct BTreeNode {
    BTreeNode(std::int32_t order, BTreeNode* parentNode);

    [[nodiscard]] bool isLeaf() const { return !children[0]; }
    [[nodiscard]] CmObject* first() const { return elements[0]; }
    [[nodiscard]] CmObject* last() const { return elements[std::size_t(count - 1)]; }
    [[nodiscard]] BTreeNode* child(std::int32_t index) const { return children[std::size_t(index)].get(); }

    // Where the object goes among the elements: after every element it does not sort before, so
    // that equal elements keep the order they were added in.
    [[nodiscard]] std::int32_t searchPosition(const CmObject* object) const;
    // The first element that compares equal to the object; -1 when none.
    [[nodiscard]] std::int32_t indexOfEqual(const CmObject* object) const;
    // The position of the child among the children; -1 when it is not one.
    [[nodiscard]] std::int32_t indexOfChild(const BTreeNode* node) const;

    // Inserts the element at the index with a child right of it (null in a leaf); the child's
    // parent becomes this node.
    void insertWithRightChild(std::int32_t index, CmObject* element, std::unique_ptr<BTreeNode> rightChild);
    // Inserts the element at the index with a child left of it.
    void insertWithLeftChild(std::int32_t index, CmObject* element, std::unique_ptr<BTreeNode> leftChild);
    // Takes the element at the index out together with the child right (left) of it, which is
    // handed back.
    std::unique_ptr<BTreeNode> eraseWithRightChild(std::int32_t index);
    std::unique_ptr<BTreeNode> eraseWithLeftChild(std::int32_t index);
    // Appends the element with the child right of it.
    void append(CmObject* element, std::unique_ptr<BTreeNode> rightChild);

    std::int32_t count = 0;
    BTreeNode* parent;
    std::vector<CmObject*> elements;
    std::vector<std::unique_ptr<BTreeNode>> children;

private:
    void adopt(std::unique_ptr<BTreeNode>& node);
};

} // namespace Objects::detail
