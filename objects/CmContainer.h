#pragma once

#include "objects/CmIterator.h"
#include "objects/CmObject.h"
#include "objects/Ownership.h"

#include <cstdint>
#include <memory>

class CmLinkedList;
class CmObjectPredicate;
class FStreamer;

// The abstract base of the library's containers: they hold CmObject pointers (never null) and an
// ownership mode that decides the references they take and drop:
//
//   Ownership::None (0)   an element entering takes no reference, one leaving is not released;
//   Ownership::Adopt (1)  the container takes over the reference the caller gives; leaving releases it;
//   Ownership::Share (2)  the container adds a reference of its own; leaving releases it.
//
// A mode outside these behaves as Ownership::None. Entering means add, insert, replace, copy and read;
// leaving means remove, removeAll, replace and the container's destruction. The mode may change at
// any time (setOwnership); elements already held keep the references they have. A container that
// adopts clones the elements it copies from another container (copyFrom, addAll, addMissing...),
// so that each container owns its own objects.
//
// Elements handed out (at, find, the iterators) are borrowed: valid while the element is held.
// Operations that take another container walk it in its iteration order; the other container may
// be this one.
//
// Persistence: the binary record is the int16 mode, the int32 element count and the elements, each
// written as a shared object. The attribute form is the integer "ownership" (absent for Ownership::None) and
// the object list "obj", which holds a reference of its own to each element.
//
// Threads: none of its own. A container and its iterators are used by one thread at a time, except
// for forEachParallel, which reads the container from several threads while nothing changes it.
class CmContainer : public CmObject {
    DECLARE_CMOBJECT_CLASS(CmContainer, CmObject, "CmContainer")

    [[nodiscard]] IPtr<CmObject> clone() const override = 0;

    // Appends the record's elements, each with the reference the archive handed out when the
    // mode read keeps references and none otherwise. An empty container takes the mode read; one
    // that holds elements keeps its own, so that what it already holds keeps its references. False,
    // the container unchanged, for a short or negative head; false, the elements read so far kept,
    // when an element is missing or cannot be added.
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    // False when the head or an element could not be written (writing stops there).
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    // Stops at the first element the set refuses (a list under "obj" that only refers to its
    // objects) and answers false.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Appends the listed objects under the stored mode, as readFrom does; false when one cannot be
    // added.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;

    // The size field: the element count here; arrays answer their capacity, hash tables their
    // bucket count.
    [[nodiscard]] virtual std::int32_t size() const;
    // The number of elements.
    [[nodiscard]] virtual std::int32_t count() const;
    [[nodiscard]] virtual bool isEmpty() const;

    // False for null and when the container cannot take the element (then it took no reference).
    [[nodiscard]] virtual bool add(CmObject* element) = 0;
    // Removes one element matching the object: the identical pointer or an equal element, as the
    // container class says. False when there is none.
    virtual bool remove(const CmObject* object) = 0;
    // Removes the element at the iterator's position, or at the index.
    virtual bool removeAt(CmIterator& iterator) = 0;
    virtual bool removeAt(std::int32_t index) = 0;
    virtual void removeAll() = 0;

    // The element at the index in iteration order; null outside 0 to count - 1.
    [[nodiscard]] virtual CmObject* at(std::int32_t index) const;
    // The lookups below walk the elements in iteration order; "equal" means that the given
    // object's isEqual with the element is true, unless the container class says otherwise. A
    // null object finds nothing (null, false, 0, -1).
    // The first equal element.
    [[nodiscard]] virtual CmObject* find(const CmObject* object) const;
    [[nodiscard]] virtual bool contains(const CmObject* object) const;
    // Whether exactly this pointer is held.
    [[nodiscard]] virtual bool containsInstance(const CmObject* object) const;
    [[nodiscard]] virtual std::int32_t countEqual(const CmObject* object) const;
    // The position of the first equal element in iteration order; -1 when none.
    [[nodiscard]] virtual std::int32_t indexOf(const CmObject* object) const;

    // A new iterator at the first element, owned by the caller.
    [[nodiscard]] virtual std::unique_ptr<CmIterator> newIterator() const = 0;

    // Takes over the other container's mode and appends its elements (clones in Ownership::Adopt); the
    // elements held before stay in front. False when an element could not be added.
    [[nodiscard]] virtual bool copyFrom(const CmContainer& other);

    // Adds each element of the other container (a clone of each in Ownership::Adopt). False when one could
    // not be added.
    [[nodiscard]] bool addAll(const CmContainer& other);
    // Adds each element of the other container without cloning. With addReference the container
    // then holds one reference per added element whatever its mode; without, the elements'
    // reference counts end as they were (in Ownership::Adopt the caller hands over references it owns).
    // False when one could not be added.
    [[nodiscard]] bool addAllReferenced(const CmContainer& other, bool addReference);
    // remove() of each element of the other container.
    void removeAllOf(const CmContainer& other);
    // For each element of the other container, removes every element equal to it.
    void removeAllEqual(const CmContainer& other);
    // Adds the other container's elements whose pointer (whose value) is not held yet; clones in
    // Ownership::Adopt.
    void addMissingInstances(const CmContainer& other);
    void addMissingEqual(const CmContainer& other);

    // A new list in Ownership::None holding, in iteration order, every element whose isEqual with the object
    // is true (borrowed: valid while this container holds them). Empty for null.
    [[nodiscard]] IPtr<CmLinkedList> selectEqual(const CmObject* object) const;

    // The predicate walks, in iteration order. forEach stops at the first false.
    void forEach(CmObjectPredicate& predicate) const;
    [[nodiscard]] CmObject* findFirst(CmObjectPredicate& predicate) const;
    // The last element in iteration order that passes, found walking back from the last.
    [[nodiscard]] CmObject* findLast(CmObjectPredicate& predicate) const;
    // Adds to the target every element that passes (borrowed: the target should not adopt). True
    // when at least one was added.
    [[nodiscard]] bool selectInto(CmObjectPredicate& predicate, CmContainer& target) const;
    // Tests every element, spread over up to threadCount threads (below 1: one per available
    // processor) such that each thread gets at least minimumChunk elements (at least 1); with one
    // thread left everything runs on the calling thread. The threads take equal chunks from the
    // front, the calling thread the rest. Each element is tested at most once; after a false
    // every thread stops at its next element. Blocks until all threads ended. True when every
    // test passed. The predicate must be safe to call from several threads at once.
    [[nodiscard]] bool forEachParallel(
        CmObjectPredicate& predicate, std::int32_t threadCount, std::int32_t minimumChunk) const;

    // The mode as int16 in the stream; false when it could not be written.
    [[nodiscard]] bool writeOwnership(FStreamer& stream) const;
    // Reads the mode written so (a value outside the modes reads as Ownership::None); false, the mode
    // unchanged, on a short read.
    [[nodiscard]] bool readOwnership(FStreamer& stream);
    [[nodiscard]] Ownership getOwnership() const { return m_ownership; }
    void setOwnership(Ownership mode) { m_ownership = mode; }

protected:
    CmContainer() = default;

    void setSize(std::int32_t size) { m_size = size; }
    // The mode's rule for an element that has just entered, and for one that has just left.
    void enterElement(CmObject* element) const;
    void leaveElement(CmObject* element) const;
    // Adds an element read from an archive or attribute set (the mode is Ownership::None meanwhile); add()
    // here. Containers with a fixed capacity make room instead of refusing.
    [[nodiscard]] virtual bool addRead(CmObject* element);
    // Adds the element of another container being copied: a clone in Ownership::Adopt, the element itself
    // otherwise. Containers whose elements own further objects copy them their own way.
    [[nodiscard]] virtual bool addCopyOf(CmObject* element);
    // Adds an element read back (addRead), keeping the reference the reader handed out when the
    // mode read (keptMode) keeps references.
    [[nodiscard]] virtual bool addReadElement(IPtr<CmObject> element, Ownership keptMode);

private:
    std::int32_t m_size = 0;
    Ownership m_ownership = Ownership::None;
};
