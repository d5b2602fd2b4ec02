#pragma once

#include <cstdint>
#include <vector>

namespace Attributes::detail {

// The placeholders of one read as a graph: each instance is owned by the instance whose record
// encloses it (or by nothing), and each reference leads from the instance whose record encloses it
// to its target. A reference may hold its target only when that closes no cycle; references that
// lie on a cycle (within one strongly connected part) must only watch, so that nothing keeps
// itself alive once the sets holding the placeholders are gone.
class PlaceholderGraph {
public:
    static constexpr std::int32_t kNone = -1;

    // The new instance's index.
    std::int32_t addInstance(std::int32_t owner);
    void addReference(std::int32_t from, std::int32_t to);
    // Whether a reference from `from` to `to` may hold its target (after every edge was added).
    [[nodiscard]] bool mayHold(std::int32_t from, std::int32_t to);

private:
    void findComponents();

    std::vector<std::vector<std::int32_t>> m_edges;
    std::vector<std::int32_t> m_component;
};

} // namespace Attributes::detail
