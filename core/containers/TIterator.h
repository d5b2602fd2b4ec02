#pragma once

// Walks a container (TContainer::newIterator makes one; its caller owns it). Not reference counted,
// and it must not outlive its container. Changing the container while iterating is not detected:
// the position stays a plain index or node.
//
// next, previous and current answer the container's empty element, without moving, when there is
// no current element (at the end or before the beginning).
template <typename T> class TIterator {
public:
    virtual ~TIterator() = default;

    // True when there is no current element.
    [[nodiscard]] virtual bool done() const = 0;
    // The current element, then moves to the following one.
    virtual const T& next() = 0;
    // The current element, then moves to the preceding one.
    virtual const T& previous() = 0;
    [[nodiscard]] virtual const T& current() const = 0;
    virtual void first() = 0;
    virtual void last() = 0;
};
