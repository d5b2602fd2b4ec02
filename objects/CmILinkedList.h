#pragma once

#include "objects/CmContainer.h"
#include "objects/CmILink.h"

#include <cstdint>

class CmILinkedList;

// The iterator of CmILinkedList: the list (borrowed) and the link it stands on, from the first;
// previous() walks from the first link to find the one in front.
class CmILinkedListIterator final : public CmIterator {
public:
    explicit CmILinkedListIterator(const CmILinkedList& list);

    [[nodiscard]] bool done() const override { return m_link == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    [[nodiscard]] CmObject* current() const override { return m_link; }
    void first() override;
    void last() override;

    [[nodiscard]] bool walks(const CmILinkedList& list) const { return &m_list == &list; }
    [[nodiscard]] CmILink* link() const { return m_link; }
    void setLink(CmILink* link) { m_link = link; }

private:
    const CmILinkedList& m_list;
    CmILink* m_link;
};

// A singly linked list whose elements are their own nodes: every element is a CmILink. Adding,
// prepending and detaching the first link take constant time and allocate nothing; whatever needs
// the link in front of another walks from the first.
//
// Only links enter, and only links in no list: a link that is in this or another list is refused
// (false), since it has one next link. So copying another intrusive list (copyFrom, the copy
// constructor, clone, assign) works only in Ownership::Adopt, which adds clones; in the other modes the
// links stay in their list and the copy refuses them.
//
// find, contains and countEqual answer null, false and 0: equality searches are findEqual,
// containsEqual and countEqualLinks. remove finds the identical link.
//
// Threads: one at a time (see CmContainer).
class CmILinkedList : public CmContainer {
    DECLARE_CMOBJECT_CLASS(CmILinkedList, CmContainer, "CmILinkedList")

    CmILinkedList() = default;
    // Empty, then copyFrom the source (see the class comment).
    explicit CmILinkedList(const CmContainer& source);
    explicit CmILinkedList(const CmILinkedList& other)
        : CmILinkedList(static_cast<const CmContainer&>(other))
    { }
    // Every link leaves with no next link and is released per the mode.
    ~CmILinkedList() override;

    // As CmContainer's, except that a list read empty in Ownership::None (the mode comes from the
    // record) takes a reference to each link and becomes Ownership::Share: its links point back into it,
    // so it must outlive nothing it does not hold.
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;

    // Releases the links per the mode, then copies the other's. Nothing for the list itself.
    void assign(const CmILinkedList& other);
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // Appends the link; false for null, for an object that is no link and for a link in a list.
    [[nodiscard]] bool add(CmObject* element) override;
    // removeLink of the identical link.
    bool remove(const CmObject* object) override;
    // Removes the link the iterator stands on; an iterator of this list then stands on the link
    // that followed.
    bool removeAt(CmIterator& iterator) override;
    bool removeAt(std::int32_t index) override;
    // Each link leaves with no next link and is released per the mode.
    void removeAll() override;

    [[nodiscard]] CmObject* at(std::int32_t index) const override;
    // Always null, false and 0 (see the class comment).
    [[nodiscard]] CmObject* find(const CmObject* object) const override;
    [[nodiscard]] bool contains(const CmObject* object) const override;
    [[nodiscard]] std::int32_t countEqual(const CmObject* object) const override;
    [[nodiscard]] std::unique_ptr<CmIterator> newIterator() const override;

    // Every insertion refuses what add refuses, and applies the mode's rule to the link.
    [[nodiscard]] bool append(CmILink* link);
    [[nodiscard]] bool addFirst(CmILink* link);
    // In front of the index-th link; false outside 0 to count - 1 (appending is add).
    [[nodiscard]] bool insertAt(std::int32_t index, CmILink* link);
    // In front of the existing link, which must be in this list.
    [[nodiscard]] bool insertBefore(const CmILink* existing, CmILink* link);
    [[nodiscard]] bool insertBeforeIterator(const CmIterator& iterator, CmILink* link);
    // Behind the existing link, which must be in this list.
    [[nodiscard]] bool insertAfter(CmILink* existing, CmILink* link);
    [[nodiscard]] bool insertAfterIterator(const CmIterator& iterator, CmILink* link);
    // Puts the link in place of the index-th, for an index from 1 to count - 1; the replaced link
    // leaves with no next link and is released per the mode. Index 0 and any index outside give
    // false.
    [[nodiscard]] bool replaceAt(std::int32_t index, CmILink* link);
    // Unlinks the identical link, which leaves with no next link and is released per the mode;
    // false when this list does not hold it.
    bool removeLink(CmILink* link);
    // removeLink of the first link whose isEqual with the given one is true; false when none.
    bool removeEqual(const CmILink* link);
    // Takes the first (last) link out, with no next link and not released: in Ownership::Adopt and Ownership::Share
    // the caller then owns the list's reference. Null when empty.
    [[nodiscard]] CmILink* detachFirst();
    [[nodiscard]] CmILink* detachLast();

    // Searches by each link's isEqual with the object; nothing is found for null.
    [[nodiscard]] bool containsEqual(const CmObject* object) const { return findEqual(object) != nullptr; }
    [[nodiscard]] CmILink* findEqual(const CmObject* object) const;
    [[nodiscard]] std::int32_t countEqualLinks(const CmObject* object) const;
    // The position of the link the iterator names; -1 when none.
    [[nodiscard]] std::int32_t indexOfIterator(const CmIterator& iterator) const;

    [[nodiscard]] CmILink* getFirst() const { return m_first; }
    [[nodiscard]] CmILink* getLast() const { return m_last; }
    // The link in front of a link of this list; null for the first.
    [[nodiscard]] CmILink* previousOf(const CmILink* link) const;

private:
    // After reading into an empty list: borrowed links become held ones.
    void holdBorrowedLinks();
    [[nodiscard]] bool canEnter(const CmILink* link) const { return link && !link->m_list; }
    // Links the link behind the given one (null: at the front), counts it, applies the mode.
    void linkAfter(CmILink* before, CmILink* link);
    // Unlinks a link of this list and clears its links; not released.
    void unlink(CmILink* link);
    [[nodiscard]] CmILink* linkOf(const CmIterator& iterator) const;
    [[nodiscard]] bool holds(const CmObject* object) const;

    CmILink* m_first = nullptr;
    CmILink* m_last = nullptr;
};
