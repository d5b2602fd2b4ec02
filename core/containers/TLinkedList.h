#pragma once

#include "core/detail/NodeList.h"

#include <forward_list>
#include <utility>

template <typename T> class TLinkedListIterator;

// A singly linked list of copies of T: add appends at the tail; indices count from the head.
// Removing an element walks from the head to the node before it. A copy holds copies of every
// element (an IPtr element one more reference).
template <typename T> class TLinkedList : public Core::detail::NodeList<T, std::forward_list<T>> {
public:
    TLinkedList() = default;
    TLinkedList(const TLinkedList& other)
        : Core::detail::NodeList<T, std::forward_list<T>>()
    {
        for (const T& element : other.nodes())
            append(element);
    }
    TLinkedList& operator=(TLinkedList other)
    {
        nodes().swap(other.nodes());
        std::swap(m_tail, other.m_tail);
        std::swap(m_count, other.m_count);
        // An empty list's tail is its own before-the-head position, which a swap does not carry.
        if (m_count == 0)
            m_tail = nodes().before_begin();
        return *this;
    }
    ~TLinkedList() override = default;

    [[nodiscard]] std::unique_ptr<TContainer<T>> newContainer() const override
    {
        return std::make_unique<TLinkedList>();
    }
    [[nodiscard]] std::int32_t count() const override { return m_count; }
    // The number of elements.
    [[nodiscard]] std::int32_t capacity() const override { return m_count; }

    [[nodiscard]] bool add(const T& element) override
    {
        append(element);
        return true;
    }
    bool remove(const T& element) override
    {
        auto before = nodes().before_begin();
        for (auto node = nodes().begin(); node != nodes().end(); before = node++)
            if (*node == element) {
                unlinkAfter(before);
                return true;
            }
        return false;
    }
    bool removeAt(std::int32_t index) override
    {
        if (index < 0 || index >= m_count)
            return false;
        unlinkAfter(std::next(nodes().before_begin(), index));
        return true;
    }
    std::int32_t removeAll() override
    {
        const std::int32_t removed = m_count;
        nodes().clear();
        m_tail = nodes().before_begin();
        m_count = 0;
        return removed;
    }
    [[nodiscard]] std::unique_ptr<TIterator<T>> newIterator() const override
    {
        return std::make_unique<TLinkedListIterator<T>>(*this);
    }

protected:
    // Puts the element before the head.
    void prepend(const T& element)
    {
        nodes().push_front(element);
        if (m_count++ == 0)
            m_tail = nodes().begin();
    }

private:
    friend class TLinkedListIterator<T>;

    [[nodiscard]] std::forward_list<T>& nodes() { return this->m_nodes; }
    [[nodiscard]] const std::forward_list<T>& nodes() const { return this->m_nodes; }

    void append(const T& element)
    {
        m_tail = nodes().insert_after(m_tail, element);
        ++m_count;
    }
    void unlinkAfter(typename std::forward_list<T>::iterator before)
    {
        if (std::next(before) == m_tail)
            m_tail = before;
        nodes().erase_after(before);
        --m_count;
    }

    typename std::forward_list<T>::iterator m_tail = nodes().before_begin();
    std::int32_t m_count = 0;
};

#include "core/containers/TLinkedListIterator.h"
