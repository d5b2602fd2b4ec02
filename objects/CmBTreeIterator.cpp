/*
 * Walks the tree in order without a stack: a position is a node and an element index, and its
 * neighbours are reached down child links and up parent links. Reading and stepping first pass
 * done(), which compares the tree's change count with the one standAt noted. first() and last()
 * note a fresh count, so they also revive a stale iterator.
 */
#include "objects/CmBTreeIterator.h"

CmBTreeIterator::CmBTreeIterator(const CmBTree& tree)
    : m_tree(tree)
{
    first();
}

void CmBTreeIterator::standAt(Node* node, std::int32_t index)
{
    m_node = node;
    m_index = index;
    m_changeCount = m_tree.m_changeCount;
}

bool CmBTreeIterator::done() const
{
    // A stale m_node may point to a node that is gone, so the counts must match before anything
    // follows it.
    return !m_node || m_changeCount != m_tree.m_changeCount;
}

CmObject* CmBTreeIterator::current() const
{
    return done() ? nullptr : m_node->elements[std::size_t(m_index)];
}

void CmBTreeIterator::first()
{
    Node* node = m_tree.m_root.get();
    while (node && !node->isLeaf())
        node = node->child(0);
    standAt(node, 0);
}

void CmBTreeIterator::last()
{
    Node* node = m_tree.m_root.get();
    while (node && !node->isLeaf())
        node = node->child(node->count);
    standAt(node, node ? node->count - 1 : 0);
}

CmObject* CmBTreeIterator::next()
{
    CmObject* element = current();
    if (element)
        stepForward();
    return element;
}

CmObject* CmBTreeIterator::previous()
{
    CmObject* element = current();
    if (element)
        stepBack();
    return element;
}

void CmBTreeIterator::stepForward()
{
    // The caller has checked done(). Element i of an inner node lies between children i and i + 1,
    // so its successor is the leftmost element below child i + 1.
    if (!m_node->isLeaf()) {
        Node* node = m_node->child(m_index + 1);
        while (!node->isLeaf())
            node = node->child(0);
        m_node = node;
        m_index = 0;
        return;
    }
    if (m_index + 1 < m_node->count) {
        ++m_index;
        return;
    }
    // Climbs while coming from a last child. With two elements in the parent, child 1 leads to
    // element 1, but child 2 has nothing after it and the climb goes on.
    for (Node* child = m_node; Node* parent = child->parent; child = parent) {
        if (const std::int32_t index = parent->indexOfChild(child); index < parent->count) {
            m_node = parent;
            m_index = index;
            return;
        }
    }
    m_node = nullptr;
}

void CmBTreeIterator::stepBack()
{
    if (!m_node->isLeaf()) {
        Node* node = m_node->child(m_index);
        while (!node->isLeaf())
            node = node->child(node->count);
        m_node = node;
        m_index = node->count - 1;
        return;
    }
    if (m_index > 0) {
        --m_index;
        return;
    }
    // The mirror case: child i is preceded by element i - 1, and child 0 has no predecessor in
    // this parent.
    for (Node* child = m_node; Node* parent = child->parent; child = parent) {
        if (const std::int32_t index = parent->indexOfChild(child); index > 0) {
            m_node = parent;
            m_index = index - 1;
            return;
        }
    }
    m_node = nullptr;
}
