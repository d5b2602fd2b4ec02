#pragma once

#include "core/containers/TContainer.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace Core::detail {

template <typename T, typename List> class NodeListIterator;

// What the linked lists share: their elements in a standard list of nodes (Nodes), found by
// walking from the head.
template <typename T, typename Nodes> class NodeList : public TContainer<T> {
public:
    using NodeStore = Nodes;

    [[nodiscard]] const T& at(std::int32_t index) const override
    {
        return index >= 0 && index < this->count() ? *std::next(m_nodes.begin(), index) : this->m_empty;
    }
    [[nodiscard]] const T& lookup(const T& element) const override
    {
        const auto found = std::find(m_nodes.begin(), m_nodes.end(), element);
        return found != m_nodes.end() ? *found : this->m_empty;
    }
    [[nodiscard]] bool contains(const T& element) const override
    {
        return std::find(m_nodes.begin(), m_nodes.end(), element) != m_nodes.end();
    }
    [[nodiscard]] std::int32_t countEqual(const T& element) const override
    {
        return static_cast<std::int32_t>(std::count(m_nodes.begin(), m_nodes.end(), element));
    }

protected:
    template <typename, typename> friend class NodeListIterator;

    Nodes m_nodes;
};

// A node walking a NodeList, starting at the head. Without a current node it is done, and next,
// previous and current answer the list's empty element without moving. The list kind supplies
// previous and last.
template <typename T, typename List> class NodeListIterator : public TIterator<T> {
public:
    explicit NodeListIterator(const List& list)
        : m_list(list)
        , m_node(list.m_nodes.begin())
    { }

    [[nodiscard]] bool done() const override { return m_node == nodes().end(); }
    const T& next() override
    {
        if (done())
            return m_list.emptyElement();
        return *m_node++;
    }
    const T& previous() override
    {
        if (done())
            return m_list.emptyElement();
        const T& element = *m_node;
        m_node = m_node == nodes().begin() ? nodes().end() : nodeBefore(m_node);
        return element;
    }
    [[nodiscard]] const T& current() const override { return done() ? m_list.emptyElement() : *m_node; }
    void first() override { m_node = nodes().begin(); }

protected:
    using Node = typename List::NodeStore::const_iterator;

    [[nodiscard]] const typename List::NodeStore& nodes() const { return m_list.m_nodes; }
    // The node before one that is not the head.
    [[nodiscard]] virtual Node nodeBefore(Node node) const = 0;

    const List& m_list;
    Node m_node;
};

} // namespace Core::detail
