#pragma once

#include "objects/CmContainer.h"
#include "objects/detail/BTreeNode.h"

#include <cstdint>
#include <memory>

class CmBTreeIterator;

// The ordered container: a B-tree of library objects in ascending compare order, with insertion,
// lookup and removal in logarithmic time. Elements are ordered and found by the new or searched
// object's compare with a stored element (never isEqual); equal elements are allowed and keep the
// order they were added in. An element whose order key changes while it is held breaks the tree.
//
// The order m (at least 3) is fixed for the tree's life: a node keeps at most m - 1 elements and
// every node but the root at least ceil(m / 2) - 1.
//
// Iterators walk in ascending order and stay valid until the tree is changed by anything other
// than removeAt with that iterator; a stale iterator is done and removes nothing.
//
// Binary record: the container record (the order is not stored; a tree reads back with the order
// it has). Threads: one at a time (see CmContainer).
class CmBTree : public CmContainer {
    DECLARE_CMOBJECT_CLASS(CmBTree, CmContainer, "CmBTree")

    static constexpr std::int32_t kMinimumOrder = 3;

    // An order below 3 gives 3.
    explicit CmBTree(std::int32_t order = kMinimumOrder);
    // The other's order, then its elements (clones in Ownership::Adopt).
    explicit CmBTree(const CmBTree& other);
    // Order 3, then the source's elements (clones in Ownership::Adopt).
    explicit CmBTree(const CmContainer& source);
    // Releases every element per the mode.
    ~CmBTree() override;

    // Releases the elements per the mode, takes the other's order and copies its elements.
    // Nothing for the tree itself.
    void assign(const CmBTree& other);
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // Inserts after every element that does not sort after it. False for null.
    [[nodiscard]] bool add(CmObject* element) override;
    // Removes the first element comparing equal to the object on the search path from the root.
    bool remove(const CmObject* object) override;
    // Removes exactly the iterator's current element (whatever equal elements there are) and
    // moves the iterator to the element that followed it. False for a done or stale iterator, or
    // one of another container.
    bool removeAt(CmIterator& iterator) override;
    // Removes the element at the index in ascending order.
    bool removeAt(std::int32_t index) override;
    void removeAll() override;

    // The first element comparing equal to the object on the search path from the root.
    [[nodiscard]] CmObject* find(const CmObject* object) const override;
    [[nodiscard]] bool contains(const CmObject* object) const override;
    // Whether exactly this pointer is held, looked for among the elements comparing equal to it.
    [[nodiscard]] bool containsInstance(const CmObject* object) const override;
    // The number of elements comparing equal to the object.
    [[nodiscard]] std::int32_t countEqual(const CmObject* object) const override;
    [[nodiscard]] std::unique_ptr<CmIterator> newIterator() const override;

    // Removes exactly this pointer; false when it is not held.
    bool removeInstance(const CmObject* object);

    [[nodiscard]] std::int32_t getOrder() const { return m_order; }
    // The number of levels; 0 for an empty tree.
    [[nodiscard]] std::int32_t depth() const;
    // The fewest elements a node other than the root keeps.
    [[nodiscard]] std::int32_t minimumNodeCount() const { return (m_order + 1) / 2 - 1; }
    // The root for structural checks, borrowed; null when empty.
    [[nodiscard]] const Objects::detail::BTreeNode* rootNode() const { return m_root.get(); }

private:
    friend class CmBTreeIterator;
    using Node = Objects::detail::BTreeNode;

    struct Position {
        Node* node = nullptr;
        std::int32_t index = 0;
    };

    [[nodiscard]] Position findEqual(const CmObject* object) const;
    // The first element that does not sort before the object.
    [[nodiscard]] Position lowerBound(const CmObject* object) const;
    [[nodiscard]] Position findInstance(const CmObject* object) const;
    void splitIfFull(Node* node);
    // removeAtPosition when the position holds an element; false otherwise.
    bool removeFound(Position position);
    // Takes the element out of the tree and rebalances; the element leaves per the mode.
    void removeAtPosition(Position position);
    void rebalance(Node* node);
    // Refills the node from its right (left) sibling: true after a rotation, false after a merge
    // that took an element from the parent.
    [[nodiscard]] bool borrowOrMergeRight(Node* node, Node* parent, std::int32_t index);
    [[nodiscard]] bool borrowOrMergeLeft(Node* node, Node* parent, std::int32_t index);
    void noteChange() { ++m_changeCount; }

    std::int32_t m_order;
    std::unique_ptr<Node> m_root;
    // Counts structural changes, so that iterators can tell they are stale.
    std::uint64_t m_changeCount = 0;
};
