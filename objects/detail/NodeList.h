#pragma once

#include "objects/CmContainer.h"
#include "objects/detail/NodeChain.h"
#include "objects/detail/NodeIterator.h"

#include <cstdint>

namespace Objects::detail {

// What CmLinkedList and CmDLinkedList share: a chain of nodes, one per element, the element count
// in the size field, and the ownership mode applied to what enters and leaves. It has no class
// name of its own. Lookups ask each element's isEqual with the given object.
//
// Positions are positions: removeAt and insertAt of an index, and every operation given an
// iterator of this list, work on that node even when the same pointer is held more than once. An
// iterator of another container names the first node holding its current element.
template <typename Node> class NodeList : public CmContainer {
public:
    using Iterator = NodeIterator<Node>;

    // Releases every element per the mode.
    ~NodeList() override;

    // Appends; false for null.
    [[nodiscard]] bool add(CmObject* element) override;
    // Removes the first node holding exactly the pointer.
    bool remove(const CmObject* object) override;
    // Removes the node the iterator stands on; an iterator of this list then stands on the node
    // that followed, so that walking on is safe.
    bool removeAt(CmIterator& iterator) override;
    // Removes the node at the index; false outside the elements.
    bool removeAt(std::int32_t index) override;
    void removeAll() override;

    [[nodiscard]] CmObject* at(std::int32_t index) const override;
    [[nodiscard]] CmObject* find(const CmObject* object) const override;
    [[nodiscard]] bool contains(const CmObject* object) const override;
    [[nodiscard]] bool containsInstance(const CmObject* object) const override;
    [[nodiscard]] std::int32_t countEqual(const CmObject* object) const override;
    // The position of the first element whose isEqual with the object is true; -1 when none.
    [[nodiscard]] std::int32_t indexOf(const CmObject* object) const override;
    [[nodiscard]] std::unique_ptr<CmIterator> newIterator() const override;

    // Every insertion refuses null (false) and applies the mode's rule to what it stores.
    [[nodiscard]] bool addLast(CmObject* element) { return add(element); }
    [[nodiscard]] bool addFirst(CmObject* element);
    // Index 0 prepends, the count appends, anything between goes in front of the index-th node;
    // false outside 0 to count.
    [[nodiscard]] bool insertAt(std::int32_t index, CmObject* element);
    // Puts the element in place of the index-th, which leaves per the mode; false outside the
    // elements.
    [[nodiscard]] bool replaceAt(std::int32_t index, CmObject* element);
    // In front of (behind) the node the iterator stands on; false when it is done or names no node.
    [[nodiscard]] bool insertBeforeIterator(CmIterator& iterator, CmObject* element);
    [[nodiscard]] bool insertAfterIterator(CmIterator& iterator, CmObject* element);
    // Takes the first (last) element out without releasing it: in Ownership::Adopt and Ownership::Share the caller
    // then owns the list's reference and releases it. Null when empty.
    [[nodiscard]] CmObject* detachFirst();
    [[nodiscard]] CmObject* detachLast();
    // The position of the node the iterator names; -1 when none.
    [[nodiscard]] std::int32_t indexOfIterator(const CmIterator& iterator) const;
    // add of each element of the other container in its order (no cloning); false when one was
    // refused.
    [[nodiscard]] bool appendAll(const CmContainer& other);

protected:
    NodeList() = default;

    // Links a new node for the element in front of (behind) position, counts it and applies the
    // mode's rule. Position null: at the end (at the front). False for null or without memory.
    [[nodiscard]] bool storeBefore(Node* position, CmObject* element);
    [[nodiscard]] bool storeAfter(Node* position, CmObject* element);
    // Unlinks the node and answers its element, not yet released.
    [[nodiscard]] CmObject* takeOut(Node* node);
    // The first node holding exactly the pointer; null when none or for null.
    [[nodiscard]] Node* nodeHolding(const CmObject* object) const;
    // The first node whose element's isEqual with the object is true; null when none or for null.
    [[nodiscard]] Node* nodeEqualTo(const CmObject* object) const;
    // The node an iterator names (see the class comment); null when none.
    [[nodiscard]] Node* nodeOf(const CmIterator& iterator) const;
    [[nodiscard]] const NodeChain<Node>& chain() const { return m_chain; }

private:
    // Counts a node just linked (null: none was) and applies the mode's rule to its element.
    [[nodiscard]] bool entered(const Node* node);

    NodeChain<Node> m_chain;
};

extern template class NodeList<SingleNode>;
extern template class NodeList<DoubleNode>;

} // namespace Objects::detail
