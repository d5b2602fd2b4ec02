#pragma once

#include "core/containers/TLinkedList.h"

// A TLinkedList used as a stack: the top is the head, so push and pop take no walk. As a container
// it is a TLinkedList (newContainer makes one), iterating from the top down.
template <typename T> class TStack : public TLinkedList<T> {
public:
    void push(const T& element) { this->prepend(element); }
    // The top element, removed; a default-made T when the stack is empty.
    T pop()
    {
        T top = this->at(0);
        this->removeAt(0);
        return top;
    }
    // The top element, or the empty element.
    [[nodiscard]] const T& top() const { return this->at(0); }
};
