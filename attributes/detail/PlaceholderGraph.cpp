#include "attributes/detail/PlaceholderGraph.h"

#include <algorithm>
#include <utility>

namespace Attributes::detail {

std::int32_t PlaceholderGraph::addInstance(std::int32_t owner)
{
    const auto index = static_cast<std::int32_t>(m_edges.size());
    m_edges.emplace_back();
    if (owner != kNone)
        m_edges[std::size_t(owner)].push_back(index);
    m_component.clear();
    return index;
}

void PlaceholderGraph::addReference(std::int32_t from, std::int32_t to)
{
    if (from != kNone)
        m_edges[std::size_t(from)].push_back(to);
    m_component.clear();
}

bool PlaceholderGraph::mayHold(std::int32_t from, std::int32_t to)
{
    if (from == kNone)
        return true;
    if (m_component.size() != m_edges.size())
        findComponents();
    return m_component[std::size_t(from)] != m_component[std::size_t(to)];
}

// Tarjan's strongly connected components, without recursion (a hostile file may nest deeply).
void PlaceholderGraph::findComponents()
{
    const std::size_t count = m_edges.size();
    constexpr std::int32_t kUnvisited = -1;
    std::vector<std::int32_t> order(count, kUnvisited);
    std::vector<std::int32_t> low(count, 0);
    std::vector<bool> onStack(count, false);
    std::vector<std::int32_t> stack;
    std::vector<std::pair<std::int32_t, std::size_t>> walk; // node, next edge
    m_component.assign(count, kUnvisited);
    std::int32_t counter = 0;
    std::int32_t components = 0;
    for (std::size_t start = 0; start < count; ++start) {
        if (order[start] != kUnvisited)
            continue;
        walk.emplace_back(std::int32_t(start), 0);
        while (!walk.empty()) {
            auto& [node, next] = walk.back();
            const auto at = std::size_t(node);
            if (next == 0 && order[at] == kUnvisited) {
                order[at] = low[at] = counter++;
                stack.push_back(node);
                onStack[at] = true;
            }
            if (next < m_edges[at].size()) {
                const auto target = std::size_t(m_edges[at][next++]);
                if (order[target] == kUnvisited)
                    walk.emplace_back(std::int32_t(target), 0);
                else if (onStack[target])
                    low[at] = std::min(low[at], order[target]);
                continue;
            }
            if (low[at] == order[at]) {
                std::int32_t member = kUnvisited;
                do {
                    member = stack.back();
                    stack.pop_back();
                    onStack[std::size_t(member)] = false;
                    m_component[std::size_t(member)] = components;
                } while (member != node);
                ++components;
            }
            const std::int32_t finished = node;
            walk.pop_back();
            if (!walk.empty()) {
                const auto parent = std::size_t(walk.back().first);
                low[parent] = std::min(low[parent], low[std::size_t(finished)]);
            }
        }
    }
}

} // namespace Attributes::detail
