/*
 * Keeps a B-tree node's elements and children in step while entries go in or come out. An insert
 * shifts both arrays up by one and points the new child's parent at this node. An erase shifts
 * them down and hands the detached child back with its parent pointer unchanged. None of these
 * calls checks index, room or sort order, and none splits or merges nodes.
 */
#include "objects/detail/BTreeNode.h"

#include "objects/CmObject.h"

#include <algorithm>
#include <utility>

namespace Objects::detail {

BTreeNode::BTreeNode(std::int32_t order, BTreeNode* parentNode)
    : parent(parentNode)
    , elements(std::size_t(order), nullptr)
    , children(std::size_t(order) + 1)
{ }

std::int32_t BTreeNode::searchPosition(const CmObject* object) const
{
    std::int32_t position = 0;
    // The last element not above the object decides: among 10, 20, 20, 30, an object equal to 20
    // gets position 3, behind both equals.
    for (std::int32_t i = 0; i < count; ++i)
        if (object->compare(elements[std::size_t(i)]) >= 0)
            position = i + 1;
    return position;
}

std::int32_t BTreeNode::indexOfEqual(const CmObject* object) const
{
    for (std::int32_t i = 0; i < count; ++i)
        if (object->compare(elements[std::size_t(i)]) == 0)
            return i;
    return -1;
}

std::int32_t BTreeNode::indexOfChild(const BTreeNode* node) const
{
    // The bound is inclusive because count elements have count + 1 child positions.
    for (std::int32_t i = 0; i <= count; ++i)
        if (children[std::size_t(i)].get() == node)
            return i;
    return -1;
}

void BTreeNode::adopt(std::unique_ptr<BTreeNode>& node)
{
    if (node)
        node->parent = this;
}

void BTreeNode::insertWithRightChild(std::int32_t index, CmObject* element, std::unique_ptr<BTreeNode> rightChild)
{
    const auto at = std::size_t(index);
    // With count 3 and index 1, elements 1 and 2 move to 2 and 3, and children 2 and 3 to 3 and 4.
    // Child 1 stays, left of the new element.
    std::move_backward(elements.begin() + index, elements.begin() + count, elements.begin() + count + 1);
    std::move_backward(children.begin() + index + 1, children.begin() + count + 1, children.begin() + count + 2);
    elements[at] = element;
    adopt(rightChild);
    children[at + 1] = std::move(rightChild);
    ++count;
}

void BTreeNode::insertWithLeftChild(std::int32_t index, CmObject* element, std::unique_ptr<BTreeNode> leftChild)
{
    const auto at = std::size_t(index);
    std::move_backward(elements.begin() + index, elements.begin() + count, elements.begin() + count + 1);
    // The shift starts at the index itself, so the child that was there ends up right of the new
    // element.
    std::move_backward(children.begin() + index, children.begin() + count + 1, children.begin() + count + 2);
    elements[at] = element;
    adopt(leftChild);
    children[at] = std::move(leftChild);
    ++count;
}

std::unique_ptr<BTreeNode> BTreeNode::eraseWithRightChild(std::int32_t index)
{
    // Moved out first, since the shift below can assign over this slot, which would destroy the
    // subtree.
    std::unique_ptr<BTreeNode> right = std::move(children[std::size_t(index) + 1]);
    std::move(elements.begin() + index + 1, elements.begin() + count, elements.begin() + index);
    std::move(children.begin() + index + 2, children.begin() + count + 1, children.begin() + index + 1);
    --count;
    // Moving a raw pointer leaves the old value behind, so the slot is cleared; a vacated child
    // slot is already null.
    elements[std::size_t(count)] = nullptr;
    return right;
}

std::unique_ptr<BTreeNode> BTreeNode::eraseWithLeftChild(std::int32_t index)
{
    std::unique_ptr<BTreeNode> left = std::move(children[std::size_t(index)]);
    std::move(elements.begin() + index + 1, elements.begin() + count, elements.begin() + index);
    std::move(children.begin() + index + 1, children.begin() + count + 1, children.begin() + index);
    --count;
    elements[std::size_t(count)] = nullptr;
    return left;
}

void BTreeNode::append(CmObject* element, std::unique_ptr<BTreeNode> rightChild)
{
    insertWithRightChild(count, element, std::move(rightChild));
}

} // namespace Objects::detail
