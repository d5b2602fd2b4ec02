/*
 * Stores elements in ascending compare order in a balanced tree whose nodes, between operations,
 * hold fewer elements than the order. add goes down to a leaf and splits full nodes upward;
 * removal shrinks a leaf, then refills or merges nodes upward. Equal elements are allowed, so the
 * searches differ: findEqual takes a match on its way down, lowerBound the first in order, and
 * findInstance walks the equal run for one pointer. Nodes own their children but not the elements,
 * which go through enterElement and leaveElement.
 */
#include "objects/CmBTree.h"

#include "objects/CmBTreeIterator.h"

#include <utility>
#include <vector>

const MetaClass CmBTree::kMetaClass("CmBTree", &createCmObject<CmBTree>, nullptr, &CmContainer::kMetaClass);

namespace {

// Visiting child i before element i, and the last child at the end, gives ascending order.
template <typename Visit> void walkInOrder(const Objects::detail::BTreeNode* node, Visit& visit)
{
    if (!node)
        return;
    for (std::int32_t i = 0; i < node->count; ++i) {
        walkInOrder(node->child(i), visit);
        visit(node->elements[std::size_t(i)]);
    }
    walkInOrder(node->child(node->count), visit);
}

} // namespace

CmBTree::CmBTree(std::int32_t order)
    : m_order(order < kMinimumOrder ? kMinimumOrder : order)
{ }

CmBTree::CmBTree(const CmBTree& other)
    : m_order(other.m_order)
{
    static_cast<void>(copyFrom(other)); // a constructor has no result to report
}

CmBTree::CmBTree(const CmContainer& source)
    : m_order(kMinimumOrder)
{
    static_cast<void>(copyFrom(source)); // a constructor has no result to report
}

CmBTree::~CmBTree()
{
    removeAll();
}

void CmBTree::assign(const CmBTree& other)
{
    if (&other == this)
        return;
    // Emptied first: nodes are made for the current order, so it may change only while there are
    // none.
    removeAll();
    m_order = other.m_order;
    static_cast<void>(copyFrom(other)); // assignment has no result: callers that must know call copyFrom
}

IPtr<CmObject> CmBTree::clone() const
{
    return makeObject<CmBTree>(*this);
}

bool CmBTree::add(CmObject* element)
{
    if (!element)
        return false;
    if (!m_root) {
        m_root = std::make_unique<Node>(m_order, nullptr);
        m_root->append(element, nullptr);
    } else {
        Node* node = m_root.get();
        std::int32_t position = node->searchPosition(element);
        // Goes down to a leaf, where position ends as the slot to insert at; inner nodes gain
        // elements only through splits.
        while (Node* below = node->child(position)) {
            node = below;
            position = node->searchPosition(element);
        }
        node->insertWithRightChild(position, element, nullptr);
        splitIfFull(node);
    }
    enterElement(element);
    setSize(count() + 1);
    noteChange();
    return true;
}

// A node holds m_order elements only between an insert and its split. With order 5, the elements
// 10 20 30 40 50 leave 10 20 in place, put 40 50 in a new right node and send 30 up. That may fill
// the parent, so the loop goes on there.
void CmBTree::splitIfFull(Node* node)
{
    while (node->count == m_order) {
        const std::int32_t middle = m_order / 2;
        CmObject* separator = node->elements[std::size_t(middle)];
        auto right = std::make_unique<Node>(m_order, nullptr);
        right->children[0] = std::move(node->children[std::size_t(middle) + 1]);
        if (right->children[0])
            right->children[0]->parent = right.get();
        for (std::int32_t i = middle + 1; i < node->count; ++i) {
            right->append(node->elements[std::size_t(i)], std::move(node->children[std::size_t(i) + 1]));
            node->elements[std::size_t(i)] = nullptr;
        }
        node->elements[std::size_t(middle)] = nullptr;
        node->count = middle;

        Node* parent = node->parent;
        if (!parent) {
            // The tree grows at the top, so its leaves all stay on one level.
            auto root = std::make_unique<Node>(m_order, nullptr);
            root->children[0] = std::move(m_root);
            node->parent = root.get();
            root->append(separator, std::move(right));
            m_root = std::move(root);
            return;
        }
        // Beside the node it came from: among equal elements a search position could lie elsewhere.
        parent->insertWithRightChild(parent->indexOfChild(node), separator, std::move(right));
        node = parent;
    }
}

// Searches from the root down, so among equal elements it may return one high in the tree rather
// than the first in order.
CmBTree::Position CmBTree::findEqual(const CmObject* object) const
{
    if (!object)
        return {};
    for (Node* node = m_root.get(); node;) {
        if (const std::int32_t index = node->indexOfEqual(object); index >= 0)
            return { node, index };
        node = node->child(node->searchPosition(object));
    }
    return {};
}

// The object must not be null; findInstance checks that first.
CmBTree::Position CmBTree::lowerBound(const CmObject* object) const
{
    Position found;
    for (Node* node = m_root.get(); node;) {
        std::int32_t index = 0;
        while (index < node->count && object->compare(node->elements[std::size_t(index)]) > 0)
            ++index;
        // A later hit lies in the subtree left of this one, so it comes earlier in order. With 20
        // in the root and 10 20 in its left child, a search for 20 ends in the child.
        if (index < node->count)
            found = { node, index };
        node = node->child(index);
    }
    return found;
}

CmBTree::Position CmBTree::findInstance(const CmObject* object) const
{
    if (!object)
        return {};
    const Position start = lowerBound(object);
    if (!start.node)
        return {};
    CmBTreeIterator iterator(*this);
    iterator.standAt(start.node, start.index);
    while (CmObject* element = iterator.current()) {
        if (element == object)
            return { iterator.m_node, iterator.m_index };
        if (object->compare(element) != 0)
            break;
        iterator.stepForward();
    }
    return {};
}

bool CmBTree::removeFound(Position position)
{
    if (!position.node)
        return false;
    removeAtPosition(position);
    return true;
}

bool CmBTree::remove(const CmObject* object)
{
    return removeFound(findEqual(object));
}

bool CmBTree::removeInstance(const CmObject* object)
{
    return removeFound(findInstance(object));
}

bool CmBTree::removeAt(CmIterator& iterator)
{
    auto* treeIterator = dynamic_cast<CmBTreeIterator*>(&iterator);
    if (!treeIterator || !treeIterator->belongsTo(*this) || treeIterator->done())
        return false;
    CmBTreeIterator following(*this);
    following.standAt(treeIterator->m_node, treeIterator->m_index);
    following.stepForward();
    // Null when the removed element was the last; findInstance then gives no node for the iterator
    // to stand at.
    const CmObject* successor = following.current();

    removeAtPosition({ treeIterator->m_node, treeIterator->m_index });
    // Nodes may have merged: the successor is looked up again by its identity.
    const Position next = findInstance(successor);
    treeIterator->standAt(next.node, next.index);
    return true;
}

bool CmBTree::removeAt(std::int32_t index)
{
    if (index < 0 || index >= count())
        return false;
    CmBTreeIterator iterator(*this);
    iterator.advance(index);
    removeAtPosition({ iterator.m_node, iterator.m_index });
    return true;
}

void CmBTree::removeAtPosition(Position position)
{
    // An inner element is replaced, not erased. With 30 in the root and 40 50 in its right leaf,
    // removing 30 moves 40 up and leaves 50, so only the leaf shrinks and rebalance starts there.
    Node* node = position.node;
    CmObject* element = node->elements[std::size_t(position.index)];
    Node* leaf = node;
    if (node->isLeaf()) {
        node->eraseWithRightChild(position.index);
    } else {
        // The in-order successor, the first element of the leftmost leaf right of it, takes its place.
        leaf = node->child(position.index + 1);
        while (!leaf->isLeaf())
            leaf = leaf->child(0);
        node->elements[std::size_t(position.index)] = leaf->first();
        leaf->eraseWithRightChild(0);
    }
    setSize(count() - 1);
    noteChange();
    rebalance(leaf);
    // Released last, so that whatever its destructor does finds the tree consistent.
    leaveElement(element);
}

void CmBTree::rebalance(Node* node)
{
    const std::int32_t minimum = minimumNodeCount();
    // Borrowing keeps the parent's count and ends the work; merging takes one element from the
    // parent, which may then be short itself. The root has no minimum.
    while (node != m_root.get()) {
        if (node->count >= minimum)
            return;
        Node* parent = node->parent;
        const std::int32_t index = parent->indexOfChild(node);
        const bool rotated
            = index < parent->count ? borrowOrMergeRight(node, parent, index) : borrowOrMergeLeft(node, parent, index);
        if (rotated)
            return;
        node = parent;
    }
    // An empty root gives way to its single child, or to nothing when it was a leaf, so an empty
    // tree has no root.
    if (m_root->count == 0) {
        std::unique_ptr<Node> emptyRoot = std::move(m_root);
        m_root = std::move(emptyRoot->children[0]);
        if (m_root)
            m_root->parent = nullptr;
    }
}

bool CmBTree::borrowOrMergeRight(Node* node, Node* parent, std::int32_t index)
{
    Node* sibling = parent->child(index + 1);
    // Both outcomes start by bringing the separator down. With a minimum of 2, node 10, separator
    // 20 and sibling 30 40 50 become 10 20, 30 and 40 50. A sibling of 30 40 is merged instead,
    // and node ends as 10 20 30 40.
    node->append(parent->elements[std::size_t(index)], std::move(sibling->children[0]));
    if (sibling->count > minimumNodeCount()) {
        parent->elements[std::size_t(index)] = sibling->first();
        sibling->eraseWithLeftChild(0);
        return true;
    }
    for (std::int32_t i = 0; i < sibling->count; ++i)
        node->append(sibling->elements[std::size_t(i)], std::move(sibling->children[std::size_t(i) + 1]));
    // Takes the separator and the emptied sibling out of the parent; sibling must not be used
    // after this.
    parent->eraseWithRightChild(index);
    return false;
}

bool CmBTree::borrowOrMergeLeft(Node* node, Node* parent, std::int32_t index)
{
    Node* sibling = parent->child(index - 1);
    CmObject*& separator = parent->elements[std::size_t(index) - 1];
    if (sibling->count > minimumNodeCount()) {
        CmObject* last = sibling->last();
        std::unique_ptr<Node> lastChild = sibling->eraseWithRightChild(sibling->count - 1);
        node->insertWithLeftChild(0, separator, std::move(lastChild));
        separator = last;
        return true;
    }
    // Here the left sibling survives and node goes with the erase below, so rebalance may continue
    // only with the parent.
    sibling->append(separator, std::move(node->children[0]));
    for (std::int32_t i = 0; i < node->count; ++i)
        sibling->append(node->elements[std::size_t(i)], std::move(node->children[std::size_t(i) + 1]));
    parent->eraseWithRightChild(index - 1);
    return false;
}

void CmBTree::removeAll()
{
    std::vector<CmObject*> elements;
    elements.reserve(std::size_t(count()));
    auto collect = [&elements](CmObject* element) { elements.push_back(element); };
    walkInOrder(m_root.get(), collect);
    // The nodes go before the elements leave, so an element destructor that looks at the tree
    // finds it empty.
    m_root.reset();
    setSize(0);
    noteChange();
    for (CmObject* element : elements)
        leaveElement(element);
}

CmObject* CmBTree::find(const CmObject* object) const
{
    const Position position = findEqual(object);
    return position.node ? position.node->elements[std::size_t(position.index)] : nullptr;
}

bool CmBTree::contains(const CmObject* object) const
{
    return findEqual(object).node != nullptr;
}

bool CmBTree::containsInstance(const CmObject* object) const
{
    return findInstance(object).node != nullptr;
}

std::int32_t CmBTree::countEqual(const CmObject* object) const
{
    std::int32_t equal = 0;
    if (!object)
        return 0;
    auto countIfEqual = [&](CmObject* element) { equal += object->compare(element) == 0 ? 1 : 0; };
    walkInOrder(m_root.get(), countIfEqual);
    return equal;
}

std::unique_ptr<CmIterator> CmBTree::newIterator() const
{
    return std::make_unique<CmBTreeIterator>(*this);
}

std::int32_t CmBTree::depth() const
{
    std::int32_t levels = 0;
    // The leftmost path is enough because the leaves are all on one level.
    for (const Node* node = m_root.get(); node; node = node->child(0))
        ++levels;
    return levels;
}
