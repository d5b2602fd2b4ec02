#pragma once

#include "core/detail/NodeList.h"

#include <list>

template <typename T> class TDLinkedListIterator;

// A doubly linked list of copies of T: add appends at the tail; indices count from the head. A
// copy holds copies of every element (an IPtr element one more reference).
template <typename T> class TDLinkedList : public Core::detail::NodeList<T, std::list<T>> {
public:
    [[nodiscard]] std::unique_ptr<TContainer<T>> newContainer() const override
    {
        return std::make_unique<TDLinkedList>();
    }
    [[nodiscard]] std::int32_t count() const override { return static_cast<std::int32_t>(nodes().size()); }
    // The number of elements.
    [[nodiscard]] std::int32_t capacity() const override { return count(); }

    [[nodiscard]] bool add(const T& element) override
    {
        nodes().push_back(element);
        return true;
    }
    bool remove(const T& element) override
    {
        const auto found = std::find(nodes().begin(), nodes().end(), element);
        if (found == nodes().end())
            return false;
        nodes().erase(found);
        return true;
    }
    bool removeAt(std::int32_t index) override
    {
        if (index < 0 || index >= count())
            return false;
        nodes().erase(std::next(nodes().begin(), index));
        return true;
    }
    std::int32_t removeAll() override
    {
        const std::int32_t removed = count();
        nodes().clear();
        return removed;
    }
    [[nodiscard]] std::unique_ptr<TIterator<T>> newIterator() const override
    {
        return std::make_unique<TDLinkedListIterator<T>>(*this);
    }

private:
    [[nodiscard]] std::list<T>& nodes() { return this->m_nodes; }
    [[nodiscard]] const std::list<T>& nodes() const { return this->m_nodes; }
};

#include "core/containers/TDLinkedListIterator.h"
