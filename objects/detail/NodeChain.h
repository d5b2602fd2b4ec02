#pragma once

#include <cstdint>
#include <new>

class CmObject;

namespace Objects::detail {

// A node of a singly linked list: the next node and the element (the list's mode decides whether
// the node's pointer holds a reference).
struct SingleNode {
    SingleNode* next = nullptr;
    CmObject* element = nullptr;
};

// A node of a doubly linked list.
struct DoubleNode {
    DoubleNode* next = nullptr;
    CmObject* element = nullptr;
    DoubleNode* previous = nullptr;
};

// The chain of nodes behind the node lists: it allocates, links, unlinks and frees nodes and finds
// them; counts and ownership modes are the list's business. Nodes handed out are valid until they
// are unlinked. Without previous links, finding the node in front of another walks from the first.
template <typename Node> class NodeChain {
public:
    static constexpr bool kDoublyLinked = requires(Node node) { node.previous; };

    NodeChain() = default;
    NodeChain(const NodeChain&) = delete;
    NodeChain& operator=(const NodeChain&) = delete;
    // Frees the nodes; the elements are left alone.
    ~NodeChain()
    {
        while (m_first)
            static_cast<void>(unlink(m_first));
    }

    [[nodiscard]] Node* first() const { return m_first; }
    [[nodiscard]] Node* last() const { return m_last; }

    // The node in front of a node of this chain; null for the first.
    [[nodiscard]] Node* previousOf(const Node* node) const
    {
        if constexpr (kDoublyLinked) {
            return node->previous;
        } else {
            Node* walk = m_first;
            if (walk == node)
                return nullptr;
            while (walk && walk->next != node)
                walk = walk->next;
            return walk;
        }
    }

    // The index-th node; null outside the chain.
    [[nodiscard]] Node* nodeAt(std::int32_t index) const
    {
        if (index < 0)
            return nullptr;
        Node* walk = m_first;
        for (; walk && index > 0; --index)
            walk = walk->next;
        return walk;
    }

    // The first node whose element passes the test, and its position; null and -1 when none.
    template <typename Test> [[nodiscard]] Node* findNode(Test test, std::int32_t* position = nullptr) const
    {
        std::int32_t index = 0;
        for (Node* walk = m_first; walk; walk = walk->next, ++index)
            if (test(walk->element)) {
                if (position)
                    *position = index;
                return walk;
            }
        if (position)
            *position = -1;
        return nullptr;
    }

    // The position of a node; -1 when it is not in the chain.
    [[nodiscard]] std::int32_t indexOfNode(const Node* node) const
    {
        std::int32_t index = 0;
        for (const Node* walk = m_first; walk; walk = walk->next, ++index)
            if (walk == node)
                return index;
        return -1;
    }

    // A new node for the element in front of position (null: at the end). Null when no memory.
    Node* insertBefore(Node* position, CmObject* element)
    {
        return link(position ? previousOf(position) : m_last, element);
    }

    // A new node for the element behind position (null: at the front). Null when no memory.
    Node* insertAfter(Node* position, CmObject* element) { return link(position, element); }

    // Takes a node of this chain out, frees it and answers its element.
    CmObject* unlink(Node* node)
    {
        Node* const before = previousOf(node);
        (before ? before->next : m_first) = node->next;
        if (node == m_last)
            m_last = before;
        if constexpr (kDoublyLinked)
            if (node->next)
                node->next->previous = before;
        CmObject* const element = node->element;
        delete node;
        return element;
    }

private:
    Node* link(Node* before, CmObject* element)
    {
        Node* const node = new (std::nothrow) Node;
        if (!node)
            return nullptr;
        node->element = element;
        Node*& slot = before ? before->next : m_first;
        node->next = slot;
        slot = node;
        if (before == m_last)
            m_last = node;
        if constexpr (kDoublyLinked) {
            node->previous = before;
            if (node->next)
                node->next->previous = node;
        }
        return node;
    }

    Node* m_first = nullptr;
    Node* m_last = nullptr;
};

} // namespace Objects::detail
