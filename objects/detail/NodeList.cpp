/*
 * Keeps a counted, ownership-aware list on top of a chain of nodes. Insertions go through
 * storeBefore or storeAfter into entered, which raises the count and applies the ownership rule.
 * Removals go through takeOut, which lowers the count and hands the element back, and then
 * leaveElement; the two detach methods stop before that last step. Removal and containsInstance
 * compare pointers, while find, contains, indexOf and countEqual ask isEqual.
 */
#include "objects/detail/NodeList.h"

#include "objects/detail/ContainerWalk.h"

namespace Objects::detail {

namespace {

// The stored element is the receiver and the given object the argument, which matters where
// isEqual is not symmetric. Callers rule out a null object first.
auto equalTo(const CmObject* object)
{
    return [object](const CmObject* element) { return element->isEqual(object); };
}

} // namespace

template <typename Node> NodeList<Node>::~NodeList()
{
    // The elements must leave here, because the chain's own destructor runs afterwards and frees
    // nodes without releasing what they hold.
    NodeList::removeAll();
}

template <typename Node> bool NodeList<Node>::entered(const Node* node)
{
    // Null means the chain got no memory: the count stays as it was and the element never enters.
    if (!node)
        return false;
    setSize(size() + 1);
    enterElement(node->element);
    return true;
}

template <typename Node> bool NodeList<Node>::storeBefore(Node* position, CmObject* element)
{
    // Refusing null here and in storeAfter keeps every stored element non-null, so the lookups
    // call isEqual on elements without a check.
    return element && entered(m_chain.insertBefore(position, element));
}

template <typename Node> bool NodeList<Node>::storeAfter(Node* position, CmObject* element)
{
    return element && entered(m_chain.insertAfter(position, element));
}

template <typename Node> CmObject* NodeList<Node>::takeOut(Node* node)
{
    setSize(size() - 1);
    // In a singly linked chain this walks from the front to find the node before, so taking out
    // the last of many nodes costs a full walk.
    return m_chain.unlink(node);
}

template <typename Node> Node* NodeList<Node>::nodeHolding(const CmObject* object) const
{
    return object ? m_chain.findNode([object](const CmObject* element) { return element == object; }) : nullptr;
}

template <typename Node> Node* NodeList<Node>::nodeEqualTo(const CmObject* object) const
{
    return object ? m_chain.findNode(equalTo(object)) : nullptr;
}

template <typename Node> Node* NodeList<Node>::nodeOf(const CmIterator& iterator) const
{
    // An iterator over another list of the same node type passes the cast but fails walks. One of
    // this list that is done answers null here and does not fall through to the pointer search.
    if (const auto* own = dynamic_cast<const Iterator*>(&iterator); own && own->walks(m_chain))
        return own->node();
    return nodeHolding(iterator.current());
}

template <typename Node> bool NodeList<Node>::add(CmObject* element)
{
    return storeBefore(nullptr, element);
}

template <typename Node> bool NodeList<Node>::remove(const CmObject* object)
{
    Node* const node = nodeHolding(object);
    if (!node)
        return false;
    // Out of the chain first: a release that destroys the element finds the list consistent.
    leaveElement(takeOut(node));
    return true;
}

template <typename Node> bool NodeList<Node>::removeAt(CmIterator& iterator)
{
    Node* const node = nodeOf(iterator);
    if (!node)
        return false;
    // The iterator moves on before takeOut frees the node whose next link is read. With A, B, C
    // and the iterator on B, it ends on C, so a removing loop must not also call next().
    if (auto* own = dynamic_cast<Iterator*>(&iterator); own && own->node() == node)
        own->setNode(node->next);
    leaveElement(takeOut(node));
    return true;
}

template <typename Node> bool NodeList<Node>::removeAt(std::int32_t index)
{
    Node* const node = m_chain.nodeAt(index);
    if (!node)
        return false;
    leaveElement(takeOut(node));
    return true;
}

template <typename Node> void NodeList<Node>::removeAll()
{
    // The first node is read afresh on each turn, so no node pointer is held across a release.
    while (Node* first = m_chain.first())
        leaveElement(takeOut(first));
}

template <typename Node> CmObject* NodeList<Node>::at(std::int32_t index) const
{
    const Node* node = m_chain.nodeAt(index);
    return node ? node->element : nullptr;
}

template <typename Node> CmObject* NodeList<Node>::find(const CmObject* object) const
{
    const Node* node = nodeEqualTo(object);
    return node ? node->element : nullptr;
}

template <typename Node> bool NodeList<Node>::contains(const CmObject* object) const
{
    return find(object) != nullptr;
}

template <typename Node> bool NodeList<Node>::containsInstance(const CmObject* object) const
{
    return nodeHolding(object) != nullptr;
}

template <typename Node> std::int32_t NodeList<Node>::countEqual(const CmObject* object) const
{
    std::int32_t equal = 0;
    // The test answers false for every element, so findNode visits the whole chain and serves
    // purely as a loop. A null object counts 0.
    if (object)
        static_cast<void>(m_chain.findNode([&](const CmObject* element) {
            equal += element->isEqual(object) ? 1 : 0;
            return false;
        }));
    return equal;
}

template <typename Node> std::int32_t NodeList<Node>::indexOf(const CmObject* object) const
{
    std::int32_t position = -1;
    if (object)
        static_cast<void>(m_chain.findNode(equalTo(object), &position));
    return position;
}

template <typename Node> std::unique_ptr<CmIterator> NodeList<Node>::newIterator() const
{
    return std::make_unique<Iterator>(m_chain);
}

template <typename Node> bool NodeList<Node>::addFirst(CmObject* element)
{
    return storeAfter(nullptr, element);
}

template <typename Node> bool NodeList<Node>::insertAt(std::int32_t index, CmObject* element)
{
    // With three elements, index 3 is allowed: nodeAt answers null, which storeBefore takes as the
    // end. Without the upper bound, index 7 would append as well.
    if (index < 0 || index > count())
        return false;
    return storeBefore(m_chain.nodeAt(index), element);
}

template <typename Node> bool NodeList<Node>::replaceAt(std::int32_t index, CmObject* element)
{
    Node* const node = m_chain.nodeAt(index);
    if (!element || !node)
        return false;
    // The new element enters before the old one leaves: replacing an element with itself must not
    // release its last reference first.
    CmObject* const old = node->element;
    // The node stays linked, so the count does not change and an iterator standing on it sees the
    // new element.
    node->element = element;
    enterElement(element);
    leaveElement(old);
    return true;
}

template <typename Node> bool NodeList<Node>::insertBeforeIterator(CmIterator& iterator, CmObject* element)
{
    Node* const node = nodeOf(iterator);
    // The null test is essential: storeBefore reads a null position as the end, so a finished
    // iterator would otherwise append. In insertAfterIterator the same slip would prepend.
    return node && storeBefore(node, element);
}

template <typename Node> bool NodeList<Node>::insertAfterIterator(CmIterator& iterator, CmObject* element)
{
    Node* const node = nodeOf(iterator);
    return node && storeAfter(node, element);
}

template <typename Node> CmObject* NodeList<Node>::detachFirst()
{
    Node* const first = m_chain.first();
    return first ? takeOut(first) : nullptr;
}

template <typename Node> CmObject* NodeList<Node>::detachLast()
{
    Node* const last = m_chain.last();
    return last ? takeOut(last) : nullptr;
}

template <typename Node> std::int32_t NodeList<Node>::indexOfIterator(const CmIterator& iterator) const
{
    const Node* node = nodeOf(iterator);
    return node ? m_chain.indexOfNode(node) : -1;
}

template <typename Node> bool NodeList<Node>::appendAll(const CmContainer& other)
{
    bool complete = true;
    // add stands before complete so that it runs for each element even after a refusal; the other
    // order would stop at the first failure.
    for (CmObject* element : elementsOf(other))
        complete = add(element) && complete;
    return complete;
}

// The member bodies are visible only here and the header declares both instantiations extern, so
// another node type needs a line in each place.
template class NodeList<SingleNode>;
template class NodeList<DoubleNode>;

} // namespace Objects::detail
