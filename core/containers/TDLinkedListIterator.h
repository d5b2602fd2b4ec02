#pragma once

#include "core/containers/TDLinkedList.h"

// A node walking a TDLinkedList from the head; previous follows the link back.
template <typename T> class TDLinkedListIterator : public Core::detail::NodeListIterator<T, TDLinkedList<T>> {
    using Base = Core::detail::NodeListIterator<T, TDLinkedList<T>>;

public:
    using Base::Base;

    void last() override
    {
        this->m_node = this->m_list.isEmpty() ? this->nodes().end() : std::prev(this->nodes().end());
    }

private:
    [[nodiscard]] typename Base::Node nodeBefore(typename Base::Node node) const override { return std::prev(node); }
};
