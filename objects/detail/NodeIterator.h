#pragma once

#include "objects/CmIterator.h"
#include "objects/detail/NodeChain.h"

namespace Objects::detail {

// The iterator of the node lists: the chain (borrowed) and the node it stands on, from the first.
// Removing the element of that node through anything but the list's removeAt(iterator) frees the
// node, after which the iterator must not be used again.
template <typename Node> class NodeIterator : public CmIterator {
public:
    explicit NodeIterator(const NodeChain<Node>& chain)
        : m_chain(chain)
        , m_node(chain.first())
    { }

    [[nodiscard]] bool done() const override { return m_node == nullptr; }
    CmObject* next() override
    {
        if (!m_node)
            return nullptr;
        CmObject* const element = m_node->element;
        m_node = m_node->next;
        return element;
    }
    CmObject* previous() override
    {
        if (!m_node)
            return nullptr;
        CmObject* const element = m_node->element;
        m_node = m_chain.previousOf(m_node);
        return element;
    }
    [[nodiscard]] CmObject* current() const override { return m_node ? m_node->element : nullptr; }
    void first() override { m_node = m_chain.first(); }
    void last() override { m_node = m_chain.last(); }

    [[nodiscard]] bool walks(const NodeChain<Node>& chain) const { return &m_chain == &chain; }
    [[nodiscard]] Node* node() const { return m_node; }
    void setNode(Node* node) { m_node = node; }

private:
    const NodeChain<Node>& m_chain;
    Node* m_node;
};

} // namespace Objects::detail
