/*
 * Checks an intrusive list, in which the elements are the nodes and carry the links themselves. A
 * link can therefore be in one list at a time, and the tests look at what it knows about its list
 * after it was added, removed, replaced or detached. Others cover positions, searches by equality
 * and the references held per ownership mode. The last two read a list in mode None and then
 * destroy the source, since the list has to keep the links alive by itself.
 */
#include "objects/CmILinkedList.h"

#include "tests/core/ReferenceCount.h"
#include "tests/objects/FakeAttributeSet.h"
#include "tests/objects/MemoryArchive.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace TestSupport;

namespace {

// A link with a key: equal by key, so that equal links can be distinct.
class Entry : public CmILink {
    DECLARE_CMOBJECT_CLASS(Entry, CmILink, "Entry")

    explicit Entry(int key = 0)
        : m_key(key)
    { }
    [[nodiscard]] int key() const { return m_key; }
    [[nodiscard]] bool isEqual(const CmObject* other) const override
    {
        const auto* entry = dynamic_cast<const Entry*>(other);
        return entry && entry->m_key == m_key;
    }
    // Builds the copy from the key alone, so it starts outside any list instead of taking over the
    // neighbours of the original.
    [[nodiscard]] IPtr<CmObject> clone() const override { return makeObject<Entry>(m_key); }

private:
    int m_key;
};

const MetaClass Entry::kMetaClass("Entry", &createCmObject<Entry>, nullptr, &CmILink::kMetaClass);

std::vector<IPtr<Entry>> entries(std::initializer_list<int> keys)
{
    std::vector<IPtr<Entry>> made;
    for (int key : keys)
        made.push_back(makeObject<Entry>(key));
    return made;
}

// The keys in list order, following the links themselves, and checking the last link.
std::string keysOf(const CmILinkedList& list)
{
    std::string keys;
    // Remembers the last link reached, so the walk also proves that the list's end agrees with the
    // chain; for an empty list both are null.
    const CmILink* last = nullptr;
    for (const CmILink* link = list.getFirst(); link; link = link->getNext()) {
        keys += std::to_string(static_cast<const Entry*>(link)->key());
        last = link;
    }
    EXPECT_EQ(last, list.getLast());
    return keys;
}

} // namespace

TEST(CmILinkedList, LinksAreTheirOwnNodesAndBelongToOneListAtATime)
{
    const auto links = entries({ 1, 2, 3 });
    CmILinkedList list;
    CmILinkedList other;
    for (const auto& link : links)
        ASSERT_TRUE(list.add(link));

    // A link that is already in a list is refused by that list and by another one alike, and both
    // lists stay as they were.
    EXPECT_FALSE(list.add(links[1])) << "a link in this list";
    EXPECT_FALSE(other.add(links[1])) << "a link in another list";
    EXPECT_FALSE(other.addFirst(links[0]));
    EXPECT_FALSE(list.add(nullptr));
    const IPtr<CmObject> plain = makeObject<CmObject>();
    EXPECT_FALSE(list.add(plain)) << "only links enter";
    EXPECT_EQ(keysOf(list), "123");
    EXPECT_EQ(list.count(), 3);

    EXPECT_FALSE(other.remove(links[0])) << "another list's link";
    EXPECT_TRUE(list.remove(links[2]));
    // Removal has to clear the link's own pointer; a stale one would lead from the next list back
    // into this one.
    EXPECT_EQ(links[2]->getNext(), nullptr);
    EXPECT_FALSE(links[2]->isInList());
    EXPECT_TRUE(other.add(links[2])) << "a removed link can enter another list";
    EXPECT_EQ(keysOf(list), "12");
    CmILink* first = list.detachFirst();
    EXPECT_EQ(first, links[0].get());
    EXPECT_EQ(first->getNext(), nullptr);
    EXPECT_EQ(list.getFirst(), links[1].get());
    EXPECT_EQ(list.detachLast(), links[1].get());
    EXPECT_EQ(list.detachLast(), nullptr);
    EXPECT_EQ(list.count(), 0);
}

TEST(CmILinkedList, PositionalInsertionAndReplacement)
{
    const auto links = entries({ 1, 2, 3, 4, 5, 6 });
    CmILinkedList list;
    ASSERT_TRUE(list.add(links[0]));
    ASSERT_TRUE(list.add(links[1]));
    EXPECT_FALSE(list.insertAt(2, links[2])) << "the count is no place to insert";
    // The list 1 2 becomes 1 3 2, then 4 goes before 1 and 5 after 2, which gives 4 1 3 2 5.
    ASSERT_TRUE(list.insertAt(1, links[2]));
    ASSERT_TRUE(list.insertBefore(links[0], links[3]));
    ASSERT_TRUE(list.insertAfter(links[1], links[4]));
    EXPECT_EQ(keysOf(list), "41325");

    EXPECT_FALSE(list.replaceAt(0, links[5])) << "the first link is not replaced";
    EXPECT_FALSE(list.replaceAt(5, links[5]));
    // Index 4 is the last link, so the list's end must move from 5 to 6; otherwise the add of 7
    // would hang it behind a link that has left.
    ASSERT_TRUE(list.replaceAt(4, links[5]));
    EXPECT_EQ(keysOf(list), "41326");
    EXPECT_FALSE(links[4]->isInList());
    const IPtr<Entry> seven = makeObject<Entry>(7);
    ASSERT_TRUE(list.add(seven)) << "the new last link is linked behind";
    EXPECT_EQ(keysOf(list), "413267");

    auto iterator = list.newIterator();
    static_cast<void>(iterator->advance(2));
    EXPECT_EQ(list.indexOfIterator(*iterator), 2);
    // The iterator stands on 3, at index 2 of 4 1 3 2 6 7. Entry 5 can come back in because the
    // replacement set it free.
    ASSERT_TRUE(list.insertBeforeIterator(*iterator, links[4]));
    EXPECT_EQ(keysOf(list), "4153267");
    list.removeAll();
    for (const auto& link : links)
        EXPECT_FALSE(link->isInList());
}

TEST(CmILinkedList, EqualitySearchesAreTheirOwnAndRemoveEqualRemovesTheLinkFound)
{
    const auto links = entries({ 1, 2, 2 });
    CmILinkedList list;
    for (const auto& link : links)
        ASSERT_TRUE(list.add(link));
    const IPtr<Entry> two = makeObject<Entry>(2);

    // The general searches find nothing here, not even a link that is in the list; equality goes
    // through containsEqual, findEqual, countEqualLinks and indexOf.
    EXPECT_EQ(list.find(links[0]), nullptr);
    EXPECT_FALSE(list.contains(links[0]));
    EXPECT_EQ(list.countEqual(links[0]), 0);
    EXPECT_TRUE(list.containsEqual(two));
    EXPECT_EQ(list.findEqual(two), links[1].get());
    EXPECT_EQ(list.countEqualLinks(two), 2);
    EXPECT_EQ(list.indexOf(two), 1);
    EXPECT_TRUE(list.containsInstance(links[2]));

    // Two calls take out the two links with key 2, first links[1] and then links[2]; the third
    // finds none.
    EXPECT_TRUE(list.removeEqual(two)) << "the link found leaves, not the one given";
    EXPECT_EQ(keysOf(list), "12");
    EXPECT_FALSE(two->isInList());
    EXPECT_TRUE(list.removeEqual(two));
    EXPECT_FALSE(list.removeEqual(two));
    EXPECT_EQ(keysOf(list), "1");
}

TEST(CmILinkedList, OwnershipModesAndLinksThatOutliveTheirList)
{
    const auto links = entries({ 1, 2 });
    {
        CmILinkedList list;
        list.setOwnership(Ownership::Adopt);
        // The temporary pointer adds a reference and take gives it up unreleased, so the adopting
        // list owns one while the vector keeps its own: a count of 2.
        for (const auto& link : links)
            ASSERT_TRUE(list.add(IPtr<Entry>(link).take()));
        EXPECT_EQ(countOf(links[0]), 2u);
        ASSERT_TRUE(list.removeAt(0));
        EXPECT_EQ(countOf(links[0]), 1u);
    }
    EXPECT_EQ(countOf(links[1]), 1u) << "the list released it when it went";
    // The link lives on in the vector, so the dying list must unhook it.
    EXPECT_EQ(links[1]->getNext(), nullptr);

    CmILinkedList shared;
    shared.setOwnership(Ownership::Share);
    ASSERT_TRUE(shared.add(links[0]));
    EXPECT_EQ(countOf(links[0]), 2u);
    auto iterator = shared.newIterator();
    ASSERT_TRUE(shared.removeAt(*iterator));
    EXPECT_TRUE(iterator->done()) << "the iterator moved past the removed link";
    EXPECT_EQ(countOf(links[0]), 1u);
}

TEST(CmILinkedList, CopiesCloneInAdoptingModeAndRefuseTheSourcesLinksOtherwise)
{
    const auto links = entries({ 1, 2 });
    CmILinkedList adopting;
    adopting.setOwnership(Ownership::Adopt);
    for (const auto& link : links)
        ASSERT_TRUE(adopting.add(IPtr<Entry>(link).take()));
    const IPtr<CmObject> copy = adopting.clone();
    EXPECT_EQ(keysOf(static_cast<CmILinkedList&>(*copy)), "12");
    EXPECT_NE(static_cast<CmILinkedList&>(*copy).getFirst(), links[0].get());

    const auto loose = entries({ 3 });
    CmILinkedList borrowing;
    EXPECT_FALSE(borrowing.add(adopting.at(0))) << "the link is in the adopting list";
    ASSERT_TRUE(borrowing.add(loose[0]));
    CmILinkedList refused;
    // Outside adopting mode a copy would need the same link objects, and those are still in the
    // source, so the copy fails and stays empty.
    EXPECT_FALSE(refused.copyFrom(borrowing)) << "a link stays in its own list";
    EXPECT_EQ(refused.count(), 0);
    EXPECT_EQ(keysOf(borrowing), "3");

    const IPtr<CmObject> cloned = links[0]->clone();
    EXPECT_EQ(static_cast<CmILink&>(*cloned).getNext(), nullptr);
    EXPECT_FALSE(static_cast<CmILink&>(*cloned).isInList());
}

namespace {

// A list read in mode 0 from a source that then goes first: the source held the only references to
// the links, so the list must hold them now (its links point back into it).
void expectHeldPastTheSource(std::unique_ptr<CmILinkedList> list, const std::function<void()>& dropSource)
{
    // Mode None would hold no references, so reading turns it into Share before the source goes.
    EXPECT_EQ(list->getOwnership(), Ownership::Share);
    dropSource();
    EXPECT_EQ(keysOf(*list), "12");
    EXPECT_EQ(countOf(list->getFirst()), 1u) << "the list's own reference only";
}

TEST(CmILinkedList, AListReadInModeZeroHoldsItsLinksPastItsArchive)
{
    std::vector<std::uint8_t> bytes;
    // The mode comes first as 16 bits, followed by 32-bit values. The entries themselves are
    // handed to the archive, which has the only references to them.
    appendInt16(bytes, std::int16_t(Ownership::None));
    for (const std::int32_t value : { 2, 1, 2 })
        appendInt32(bytes, value);
    auto archive = std::make_optional<MemoryArchive>(
        bytes, std::vector<IPtr<CmObject>> { adopt<CmObject>(new Entry(1)), adopt<CmObject>(new Entry(2)) });
    auto list = std::make_unique<CmILinkedList>();
    ASSERT_TRUE(list->readFrom(*archive));
    expectHeldPastTheSource(std::move(list), [&] { archive.reset(); });
}

TEST(CmILinkedList, AListRestoredInModeZeroHoldsItsLinksPastItsAttributeSet)
{
    auto set = std::make_unique<TestSupport::FakeAttributeSet>();
    // No reference to the entries is kept here, so after the set is gone the list's own is the one
    // left.
    for (int key : { 1, 2 })
        ASSERT_TRUE(set->appendObject("obj", new Entry(key), true));
    auto list = std::make_unique<CmILinkedList>();
    ASSERT_TRUE(list->restoreAttributes(*set));
    expectHeldPastTheSource(std::move(list), [&] { set = nullptr; });
}

} // namespace
