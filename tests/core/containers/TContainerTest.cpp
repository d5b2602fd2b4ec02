/*
 * Tests the operations TContainer implements itself on top of its virtual functions. WalkedList
 * supplies a plain vector and an iterator, and inherits at, lookup, contains, countEqual and
 * removeCurrent, which therefore have to walk through newIterator. A container that overrides
 * those methods with faster ones must give the same answers.
 */
#include "core/containers/TContainer.h"

#include "tests/core/ContainerChecks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The least container: only what TContainer leaves abstract, so that the walking forms of at,
// lookup, contains and countEqual are the ones under test.
class WalkedList : public TContainer<std::string> {
public:
    // Walks by index and reads the list live, so it must not outlive the list. An index of -1 or
    // of count() means done, which lets one test cover both directions.
    class Iterator : public TIterator<std::string> {
    public:
        explicit Iterator(const WalkedList& list)
            : m_list(list)
        { }
        bool done() const override { return m_index < 0 || m_index >= m_list.count(); }
        // The done check comes first, so at an end nothing is read or moved. Otherwise the postfix
        // step returns the element that was current before the move.
        const std::string& next() override { return done() ? m_list.emptyElement() : m_list.m_items[m_index++]; }
        const std::string& previous() override { return done() ? m_list.emptyElement() : m_list.m_items[m_index--]; }
        const std::string& current() const override { return done() ? m_list.emptyElement() : m_list.m_items[m_index]; }
        void first() override { m_index = 0; }
        // For an empty list this gives -1, which done() already recognises.
        void last() override { m_index = m_list.count() - 1; }

    private:
        const WalkedList& m_list;
        int m_index = 0;
    };

    std::unique_ptr<TContainer> newContainer() const override { return std::make_unique<WalkedList>(); }
    std::int32_t count() const override { return static_cast<std::int32_t>(m_items.size()); }
    std::int32_t capacity() const override { return count(); }
    bool add(const std::string& element) override
    {
        m_items.push_back(element);
        return true;
    }
    bool remove(const std::string& element) override
    {
        // Stops right after the erase, since erase invalidates the iterator; later duplicates
        // stay.
        for (auto it = m_items.begin(); it != m_items.end(); ++it)
            if (*it == element) {
                m_items.erase(it);
                return true;
            }
        return false;
    }
    bool removeAt(std::int32_t index) override
    {
        // Rejects a bad index up front, because vector::erase requires a valid position.
        if (index < 0 || index >= count())
            return false;
        m_items.erase(m_items.begin() + index);
        return true;
    }
    std::int32_t removeAll() override
    {
        // The count must be read before clear, as it is the return value.
        const std::int32_t removed = count();
        m_items.clear();
        return removed;
    }
    std::unique_ptr<TIterator<std::string>> newIterator() const override { return std::make_unique<Iterator>(*this); }

private:
    std::vector<std::string> m_items;
};

} // namespace

TEST(TContainer, WalkingLookupsAnswerElementsInIterationOrderOrTheEmptyElement)
{
    WalkedList list;
    for (const char* item : { "x", "y", "x" })
        EXPECT_TRUE(list.add(item));

    TestSupport::expectLookupsOfXYX(list);
}

TEST(TContainer, RemoveCurrentRemovesTheFirstEqualElementNotNecessarilyTheIteratorsOwn)
{
    WalkedList list;
    for (const char* item : { "x", "y", "x" })
        EXPECT_TRUE(list.add(item));
    auto iterator = list.newIterator();
    // The iterator stands on the x at index 2, but removeCurrent passes its value to remove, which
    // takes the x at index 0. That leaves y, x instead of x, y.
    iterator->last();
    EXPECT_TRUE(list.removeCurrent(*iterator));
    EXPECT_EQ(list.at(0), "y");
    EXPECT_EQ(list.at(1), "x");
    EXPECT_EQ(list.count(), 2);
}
