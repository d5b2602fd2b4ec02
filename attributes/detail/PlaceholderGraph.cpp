/*
 * Decides for each reference of a read whether it may hold its instance or must only watch it.
 * Nodes and references are collected first; the first mayHold call then runs settle, which hands
 * out owners, builds the edges and groups nodes that lie on a common cycle. Adding anything later
 * clears m_settled, so the next question works it all out again.
 */
#include "attributes/detail/PlaceholderGraph.h"

#include <algorithm>
#include <utility>

namespace Attributes::detail {

std::int32_t PlaceholderGraph::addInstance()
{
    // kNone here can mean the document or no place yet; m_placed tells the two apart.
    m_owner.push_back(kNone);
    m_placed.push_back(false);
    m_settled = false;
    return static_cast<std::int32_t>(m_owner.size() - 1);
}

void PlaceholderGraph::place(std::int32_t node, std::int32_t owner)
{
    m_owner[std::size_t(node)] = owner;
    m_placed[std::size_t(node)] = true;
    m_settled = false;
}

std::int32_t PlaceholderGraph::addReference(std::int32_t from, std::int32_t to)
{
    m_references.push_back({ from, to });
    m_settled = false;
    return static_cast<std::int32_t>(m_references.size() - 1);
}

bool PlaceholderGraph::mayHold(std::int32_t reference)
{
    if (!m_settled)
        settle();
    // The test for kNone has to come before the lookup, as -1 is no valid index into m_component.
    const Reference& edge = m_references[std::size_t(reference)];
    return edge.adopts || edge.from == kNone
        || m_component[std::size_t(edge.from)] != m_component[std::size_t(edge.to)];
}

// Whether node is descendant or one of its owners (followed kMaxOwnerWalk steps at most; a longer
// chain counts as owning, so that nothing is adopted on a guess).
bool PlaceholderGraph::owns(std::int32_t node, std::int32_t descendant) const
{
    for (int step = 0; step < kMaxOwnerWalk; ++step) {
        if (descendant == node)
            return true;
        if (descendant == kNone)
            return false;
        descendant = m_owner[std::size_t(descendant)];
    }
    return true;
}

void PlaceholderGraph::settle()
{
    // Take A placed in the document and B placed nowhere, with references A to B and B to A. The
    // first makes A the owner of B and adopts; the second cannot adopt, since A is placed. Both
    // nodes end up in one component, so A holds B while B only watches A.
    std::vector<bool> owned = m_placed;
    for (Reference& reference : m_references) {
        reference.adopts = false;
        const auto target = std::size_t(reference.to);
        // The order of adding matters: the first suitable reference wins, and later ones find the
        // target owned. A reference from an instance to itself never adopts, because owns is true
        // at its first step.
        if (!owned[target] && !owns(reference.to, reference.from)) {
            m_owner[target] = reference.from;
            owned[target] = true;
            reference.adopts = true;
        }
    }
    std::vector<std::vector<std::int32_t>> edges(m_owner.size());
    for (std::size_t node = 0; node < m_owner.size(); ++node)
        if (owned[node] && m_owner[node] != kNone)
            edges[std::size_t(m_owner[node])].push_back(std::int32_t(node));
    // Adopting references are left out because the owner edges above already contain them.
    for (const Reference& reference : m_references)
        if (!reference.adopts && reference.from != kNone)
            edges[std::size_t(reference.from)].push_back(reference.to);
    findComponents(edges);
    m_settled = true;
}

// Tarjan's strongly connected components, without recursion (a hostile file may nest deeply).
void PlaceholderGraph::findComponents(const std::vector<std::vector<std::int32_t>>& edges)
{
    const std::size_t count = edges.size();
    constexpr std::int32_t kUnvisited = -1;
    // order is the visit number of a node, low the smallest visit number found reachable from it.
    // For 0 to 1 and back to 0, node 1 gets order 1 but low 0, so it closes no component; node 0
    // then takes both off the stack as one.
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
            // These refer into walk, and emplace_back below may move its storage. Neither may be
            // used after that until the next turn binds them again.
            auto& [node, next] = walk.back();
            const auto at = std::size_t(node);
            if (next == 0 && order[at] == kUnvisited) {
                order[at] = low[at] = counter++;
                stack.push_back(node);
                onStack[at] = true;
            }
            if (next < edges[at].size()) {
                const auto target = std::size_t(edges[at][next++]);
                // A visited target that has left the stack belongs to a finished component and
                // must not lower low.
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
            // Copied because node refers to the element that pop_back removes.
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
