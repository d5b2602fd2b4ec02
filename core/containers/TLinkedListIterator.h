#pragma once

#include "core/containers/TLinkedList.h"

// A node walking a TLinkedList from the head; previous finds the node before the current one by
// walking from the head.
template <typename T> class TLinkedListIterator : public Core::detail::NodeListIterator<T, TLinkedList<T>> {
    using Base = Core::detail::NodeListIterator<T, TLinkedList<T>>;

public:
    using Base::Base;

    void last() override
    {
        this->m_node = this->m_list.isEmpty() ? this->nodes().end() : typename Base::Node(this->m_list.m_tail);
    }

private:
    [[nodiscard]] typename Base::Node nodeBefore(typename Base::Node node) const override
    {
        auto before = this->nodes().begin();
        while (std::next(before) != node)
            ++before;
        return before;
    }
};
