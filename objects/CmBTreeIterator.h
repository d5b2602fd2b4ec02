#pragma once

#include "objects/CmBTree.h"
#include "objects/CmIterator.h"

#include <cstdint>

// Walks a CmBTree in ascending order by child and parent links. Stale once the tree changes by
// anything other than removeAt with this iterator: then it is done.
class CmBTreeIterator : public CmIterator {
public:
    // At the smallest element; the tree is borrowed.
    explicit CmBTreeIterator(const CmBTree& tree);

    [[nodiscard]] bool done() const override;
    CmObject* next() override;
    CmObject* previous() override;
    [[nodiscard]] CmObject* current() const override;
    void first() override;
    void last() override;

    [[nodiscard]] bool belongsTo(const CmBTree& tree) const { return &m_tree == &tree; }

private:
    friend class CmBTree;
    using Node = Objects::detail::BTreeNode;

    void standAt(Node* node, std::int32_t index);
    void stepForward();
    void stepBack();

    const CmBTree& m_tree;
    Node* m_node = nullptr;
    std::int32_t m_index = 0;
    std::uint64_t m_changeCount = 0;
};
