#pragma once

#include <cstdint>

class CmObject;

// A cursor over the elements of a container (CmContainer::newIterator makes one; the caller owns
// it). A new iterator stands at the first element. The elements it hands out are borrowed from
// the container; iterating never changes reference counts. An iterator is valid while its
// container lives; changing the container meanwhile is allowed only as each container class
// says. One thread at a time.
class CmIterator {
public:
    CmIterator() = default;
    CmIterator(const CmIterator&) = delete;
    CmIterator& operator=(const CmIterator&) = delete;
    virtual ~CmIterator() = default;

    // True when the position lies outside the elements: past the last, before the first, or in
    // an empty container.
    [[nodiscard]] virtual bool done() const = 0;
    // The element at the position, then one step forward; null without moving when done.
    virtual CmObject* next() = 0;
    // The element at the position, then one step back; null without moving when done.
    virtual CmObject* previous() = 0;
    // The element at the position; null when done.
    [[nodiscard]] virtual CmObject* current() const = 0;
    virtual void first() = 0;
    virtual void last() = 0;

    // Positions at the first occurrence of exactly this pointer, or leaves the iterator done when
    // there is none. Always true.
    [[nodiscard]] virtual bool seek(const CmObject* element);
    // Steps forward (back) the given number of times, stopping when done, and answers the current
    // element. Zero or fewer steps answer the current element without moving.
    virtual CmObject* advance(std::int32_t steps);
    virtual CmObject* retreat(std::int32_t steps);

    // Moves forward (back) from the position to the first element whose isEqual with the object
    // is true and answers it (null when none is left), leaving the position one step past it.
    CmObject* findNext(const CmObject* object);
    CmObject* findPrevious(const CmObject* object);
};
