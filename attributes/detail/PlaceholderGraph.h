#pragma once

#include <cstdint>
#include <vector>

namespace Attributes::detail {

// The placeholders of one read as a graph, to decide which references may hold their instance.
// An instance placed in a set or list is owned by the instance whose record encloses it (or by the
// document); an instance placed nowhere (an object written after the set) lives only through
// references, so the first reference that can hold it without closing a cycle of owners adopts it.
// Every other reference holds its instance only when the two do not lie on one cycle (one strongly
// connected part of owners and references): what holds can then never lead back to itself, and
// the placeholders are freed once the sets holding them are gone.
class PlaceholderGraph {
public:
    // The document, which owns the top level: no cycle passes through it.
    static constexpr std::int32_t kNone = -1;

    // The new instance's node.
    std::int32_t addInstance();
    void place(std::int32_t node, std::int32_t owner);
    // The new reference's index.
    std::int32_t addReference(std::int32_t from, std::int32_t to);
    // After every instance and reference was added.
    [[nodiscard]] bool mayHold(std::int32_t reference);

private:
    // How far an owner chain is followed for an adoption; a longer chain adopts nothing.
    static constexpr int kMaxOwnerWalk = 64;

    void settle();
    [[nodiscard]] bool owns(std::int32_t node, std::int32_t descendant) const;
    void findComponents(const std::vector<std::vector<std::int32_t>>& edges);

    struct Reference {
        std::int32_t from;
        std::int32_t to;
        bool adopts = false;
    };
    std::vector<std::int32_t> m_owner; // kNone for the document
    std::vector<bool> m_placed;
    std::vector<Reference> m_references;
    std::vector<std::int32_t> m_component;
    bool m_settled = false;
};

} // namespace Attributes::detail
