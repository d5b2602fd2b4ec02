/*
 * Checks the B-tree against a plain sorted vector and against its own node rules. A random run
 * changes tree and vector in the same way; after each change TreeChecker walks the nodes from the
 * root, and two iterator walks, one forward and one backward, must give the same objects in the
 * same order. Smaller tests then pin down splitting, equal keys, stale iterators and ownership.
 * The random run compares objects by address, so a mix-up between elements with equal keys is
 * noticed too.
 */
#include "objects/CmBTree.h"

#include "tests/core/ReferenceCount.h"
#include "tests/objects/ObjectRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

using namespace TestSupport;
using Objects::detail::BTreeNode;

namespace {

// Walks the nodes and reports the first broken rule: counts within bounds, parent links, slots
// past the count empty, every leaf at the same depth; collects the elements in order.
class TreeChecker {
public:
    explicit TreeChecker(const CmBTree& tree)
        : m_tree(tree)
    { }

    void check(std::vector<CmObject*>& inOrder)
    {
        const BTreeNode* root = m_tree.rootNode();
        // An empty tree has no root node at all, and its depth is 0.
        if (!root) {
            EXPECT_EQ(m_tree.count(), 0);
            EXPECT_EQ(m_tree.depth(), 0);
            return;
        }
        EXPECT_EQ(root->parent, nullptr);
        EXPECT_GE(root->count, 1);
        // Reset for each check, so that the first leaf reached sets the depth the other leaves
        // must have. Levels start at 1, so a lone root leaf gives depth 1.
        m_leafDepth = -1;
        visit(root, 1, inOrder);
        EXPECT_EQ(m_leafDepth, m_tree.depth());
        EXPECT_EQ(std::int32_t(inOrder.size()), m_tree.count());
    }

private:
    // Goes through the subtree in order: child 0, element 0, child 1 and so on. An inner node with
    // two elements has three children and no element after the last. A failing ASSERT in here
    // leaves only this call, and the callers go on.
    void visit(const BTreeNode* node, std::int32_t level, std::vector<CmObject*>& inOrder)
    {
        const std::int32_t order = m_tree.getOrder();
        EXPECT_LE(node->count, order - 1);
        // The root may hold fewer than the minimum; check asks just one element of it.
        if (node != m_tree.rootNode()) {
            EXPECT_GE(node->count, m_tree.minimumNodeCount());
        }
        // There is one slot more than the order - 1 elements allowed, and it has to be empty
        // between operations too.
        for (std::int32_t i = node->count; i < order; ++i)
            EXPECT_EQ(node->elements[std::size_t(i)], nullptr);
        if (node->isLeaf()) {
            for (const auto& child : node->children)
                EXPECT_EQ(child, nullptr);
            if (m_leafDepth < 0)
                m_leafDepth = level;
            EXPECT_EQ(level, m_leafDepth);
            inOrder.insert(inOrder.end(), node->elements.begin(), node->elements.begin() + node->count);
            return;
        }
        for (std::int32_t i = 0; i <= order; ++i) {
            const BTreeNode* child = node->child(i);
            // Exactly count + 1 children must be present, so the loop runs past them to catch a
            // leftover pointer behind the last one.
            ASSERT_EQ(child != nullptr, i <= node->count);
            if (!child)
                continue;
            EXPECT_EQ(child->parent, node);
            visit(child, level + 1, inOrder);
            if (i < node->count)
                inOrder.push_back(node->elements[std::size_t(i)]);
        }
    }

    const CmBTree& m_tree;
    std::int32_t m_leafDepth = -1;
};

// next answers the current element and then moves, so done is asked before each step.
std::vector<CmObject*> forwardWalk(const CmBTree& tree)
{
    std::vector<CmObject*> walked;
    const auto iterator = tree.newIterator();
    while (!iterator->done())
        walked.push_back(iterator->next());
    return walked;
}

// Starts at the last element and is turned round at the end, so that both walks can be compared
// with the same expected row.
std::vector<CmObject*> backwardWalk(const CmBTree& tree)
{
    std::vector<CmObject*> walked;
    const auto iterator = tree.newIterator();
    for (iterator->last(); !iterator->done();)
        walked.push_back(iterator->previous());
    std::reverse(walked.begin(), walked.end());
    return walked;
}

// The tree against a model: a vector kept sorted by key, equal keys in the order they were added.
class BTreeModelTest : public ::testing::TestWithParam<int> {
protected:
    // A failing ASSERT returns from this method only; the random loop asks HasFatalFailure
    // afterwards to stop the test.
    void expectMatchesModel(const CmBTree& tree, const char* step)
    {
        SCOPED_TRACE(step);
        std::vector<CmObject*> inOrder;
        TreeChecker(tree).check(inOrder);
        std::vector<CmObject*> expected;
        for (const auto& number : m_model)
            expected.push_back(number.get());
        ASSERT_EQ(inOrder, expected);
        ASSERT_EQ(forwardWalk(tree), expected);
        ASSERT_EQ(backwardWalk(tree), expected);
    }

    // upper_bound gives the place after the equal keys: adding 5 to keys 3, 5, 5, 8 puts it at
    // index 3. The tree must place duplicates the same way.
    void addToModel(const IPtr<Number>& number)
    {
        const auto at = std::upper_bound(m_model.begin(), m_model.end(), number,
            [](const IPtr<Number>& a, const IPtr<Number>& b) { return a->key() < b->key(); });
        m_model.insert(at, number);
    }

    // Searches by address, as equal keys occur many times. The caller must pass an element of the
    // model, since a miss gives the model's size, which is no valid place to erase.
    std::size_t indexInModel(const CmObject* element) const
    {
        return std::size_t(std::find(m_model.begin(), m_model.end(), element) - m_model.begin());
    }

    // Holds a reference to each element, so a pointer stays valid after the tree has released it.
    std::vector<IPtr<Number>> m_model;
};

TEST_P(BTreeModelTest, RandomInsertAndRemoveWithDuplicatesKeepTheModelAndTheNodeRules)
{
    const int order = GetParam();
    CmBTree tree(order);
    tree.setOwnership(Ownership::Share);
    // This generator gives the same numbers on every platform for the same seed, so a failing step
    // can be repeated.
    std::mt19937 random(1234 + order);
    int tag = 0;
    for (int step = 0; step < 3000; ++step) {
        const int action = int(random() % 10);
        // Only 25 different keys over 3000 steps, so equal keys pile up.
        const int key = int(random() % 25);
        // Half of the actions add, 2 in 10 remove by key, 2 in 10 at an iterator and 1 in 10 by
        // index. An empty model must add, because the later branches take a remainder by its size.
        if (action < 5 || m_model.empty()) {
            auto number = newNumber(key, tag++);
            ASSERT_TRUE(tree.add(number));
            addToModel(number);
        } else if (action < 7) {
            // remove takes the element find answers: the first equal one on the search path.
            const auto probe = newNumber(key, -1);
            // Asked before the removal, because among equal keys the tree alone knows which one
            // its search meets first.
            CmObject* found = tree.find(probe);
            ASSERT_EQ(tree.remove(probe), found != nullptr);
            if (found)
                m_model.erase(m_model.begin() + std::ptrdiff_t(indexInModel(found)));
        } else if (action < 9) {
            const auto position = std::int32_t(random() % m_model.size());
            // A new iterator in each step, since one from an earlier step would be stale after the
            // tree changed.
            const auto iterator = tree.newIterator();
            iterator->advance(position);
            ASSERT_EQ(iterator->current(), m_model[std::size_t(position)].get());
            ASSERT_TRUE(tree.removeAt(*iterator));
            m_model.erase(m_model.begin() + position);
            // The iterator went on to the element that followed.
            const CmObject* following
                = std::size_t(position) < m_model.size() ? m_model[std::size_t(position)].get() : nullptr;
            ASSERT_EQ(iterator->current(), following);
        } else {
            const auto position = std::int32_t(random() % m_model.size());
            ASSERT_TRUE(tree.removeAt(position));
            m_model.erase(m_model.begin() + position);
        }
        expectMatchesModel(tree, ("step " + std::to_string(step)).c_str());
        if (HasFatalFailure())
            return;
    }
    while (!m_model.empty()) {
        // Must come before pop_back, which drops the pointer this call needs.
        ASSERT_TRUE(tree.removeInstance(m_model.back()));
        m_model.pop_back();
        expectMatchesModel(tree, "draining");
    }
    EXPECT_EQ(tree.rootNode(), nullptr);
    EXPECT_EQ(tree.depth(), 0);
}

// Order 3 is the smallest possible, and both odd and even orders are covered.
INSTANTIATE_TEST_SUITE_P(Orders, BTreeModelTest, ::testing::Values(3, 4, 5, 6));

TEST(CmBTree, OrderThreeSplitsOnTheThirdElementAndGrowsALevelPerRootSplit)
{
    CmBTree tree(3);
    const auto keys = numbers({ 1, 2, 3, 4, 5, 6, 7 });
    for (std::size_t i = 0; i < 3; ++i)
        ASSERT_TRUE(tree.add(keys[i]));
    // A node of order 3 holds two elements, so the third add splits it: 2 becomes the root with 1
    // and 3 as its leaves.
    const BTreeNode* root = tree.rootNode();
    ASSERT_EQ(root->count, 1);
    EXPECT_EQ(root->elements[0], keys[1].get());
    EXPECT_EQ(root->child(0)->elements[0], keys[0].get());
    EXPECT_EQ(root->child(1)->elements[0], keys[2].get());
    // Adding 5 sends 4 up and adding 7 sends 6 up. The root would then hold 2, 4 and 6, so it
    // splits as well: 4 becomes the new root and the depth goes from 2 to 3.
    for (std::size_t i = 3; i < keys.size(); ++i)
        ASSERT_TRUE(tree.add(keys[i]));
    EXPECT_EQ(tree.depth(), 3);
    EXPECT_EQ(rowOf(tree), "1.0 2.1 3.2 4.3 5.4 6.5 7.6");
}

TEST(CmBTree, AnOrderBelowThreeBecomesThree)
{
    EXPECT_EQ(CmBTree(1).getOrder(), 3);
    EXPECT_EQ(CmBTree(-5).getOrder(), 3);
    EXPECT_EQ(CmBTree(6).getOrder(), 6);
}

TEST(CmBTree, RemovalAtAnIteratorAmongEqualKeysRemovesThatElement)
{
    CmBTree tree(3);
    const auto equal = numbers({ 5, 5, 5, 5, 5, 5, 5, 5 });
    addEach(tree, equal);
    const auto iterator = tree.newIterator();
    // All keys are equal, so compare cannot tell the sixth element from its neighbours; the
    // removal must go by the iterator's position.
    iterator->advance(5);
    ASSERT_EQ(iterator->current(), equal[5].get());
    ASSERT_TRUE(tree.removeAt(*iterator));
    EXPECT_EQ(rowOf(tree), "5.0 5.1 5.2 5.3 5.4 5.6 5.7");
    EXPECT_FALSE(tree.containsInstance(equal[5]));
    EXPECT_TRUE(tree.containsInstance(equal[7]));
}

TEST(CmBTree, LookupsGoByCompareNotByIdentity)
{
    CmBTree tree;
    const auto held = numbers({ 4, 8, 8, 15 });
    addEach(tree, held);
    const auto probe = newNumber(8, 99);
    EXPECT_EQ(tree.countEqual(probe), 2);
    EXPECT_TRUE(tree.contains(probe));
    EXPECT_FALSE(tree.containsInstance(probe));
    // One of the two equal elements goes, although the probe itself was never in the tree.
    EXPECT_TRUE(tree.remove(probe));
    EXPECT_EQ(tree.countEqual(probe), 1);
    EXPECT_FALSE(tree.remove(newNumber(16)));
    EXPECT_EQ(tree.find(nullptr), nullptr);
    EXPECT_FALSE(tree.add(nullptr));
}

TEST(CmBTree, IteratorEdges)
{
    CmBTree tree;
    const auto iterator = tree.newIterator();
    EXPECT_TRUE(iterator->done());
    iterator->last();
    EXPECT_TRUE(iterator->done());
    const auto held = numbers({ 2, 1, 3 });
    addEach(tree, held);
    // The iterator was made on the empty tree; first places it anew after the adds.
    iterator->first();
    // previous answers the smallest element, key 1, and then leaves the front; a further call
    // answers null.
    EXPECT_EQ(iterator->previous(), held[1].get());
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->previous(), nullptr);
}

TEST(CmBTree, AnIteratorGoesStaleWhenTheTreeChangesElsewhere)
{
    CmBTree tree;
    const auto held = numbers({ 1, 2, 3 });
    addEach(tree, held);
    const auto iterator = tree.newIterator();
    // The iterator stands on key 1, which stays in the tree, yet a removal made without the
    // iterator drops its position.
    ASSERT_TRUE(tree.remove(held[2]));
    EXPECT_TRUE(iterator->done());
    EXPECT_FALSE(tree.removeAt(*iterator));
    CmBTree other;
    EXPECT_FALSE(other.removeAt(*iterator));
}

TEST(CmBTree, RemoveAllInAdoptingModeReleasesEachElementOnce)
{
    const auto kept = newNumber(1);
    {
        CmBTree tree;
        tree.setOwnership(Ownership::Adopt);
        // Adopting takes over this extra reference, and the test keeps its own.
        kept->addRef();
        ASSERT_TRUE(tree.add(kept));
        ASSERT_TRUE(tree.add(newNumber(2).take()));
        EXPECT_EQ(countOf(kept), 2u);
        // Releases the elements now; the count after the scope shows that the destructor does not
        // release kept again.
        tree.removeAll();
        EXPECT_EQ(countOf(kept), 1u);
        EXPECT_EQ(tree.count(), 0);
        EXPECT_EQ(tree.rootNode(), nullptr);
    }
    EXPECT_EQ(countOf(kept), 1u);
}

TEST(CmBTree, CopiesKeepOrderAndCloneInAdoptingMode)
{
    CmBTree tree(5);
    tree.setOwnership(Ownership::Adopt);
    for (int key : { 3, 1, 2 })
        ASSERT_TRUE(tree.add(newNumber(key, key).take()));
    const auto copy = tree.clone();
    auto* copied = static_cast<CmBTree*>(copy.get());
    EXPECT_EQ(copied->getOrder(), 5);
    EXPECT_EQ(rowOf(*copied), "1.1 2.2 3.3");
    // Other objects with the same keys and tags: the copy of an adopting tree has to own its
    // elements itself.
    EXPECT_NE(copied->at(0), tree.at(0));
    CmBTree assigned;
    // assign takes over the order as well, replacing the default one.
    assigned.assign(tree);
    EXPECT_EQ(assigned.getOrder(), 5);
    EXPECT_EQ(rowOf(assigned), "1.1 2.2 3.3");
    EXPECT_TRUE(CmBTree(tree).isTypeOf("CmContainer"));
}

} // namespace
