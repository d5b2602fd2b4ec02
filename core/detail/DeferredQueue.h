#pragma once

#include "core/detail/UpdateRecords.h"

#include <cstdint>
#include <list>
#include <unordered_map>
#include <vector>

namespace Core::detail {

// The update handler's queue of deferred changes: first in, first out, never two equal changes
// (same object, same message). Each object's queued changes are also indexed, so that deferring,
// cancelling an object and finding an object's first change cost the same however long the queue
// is; only an object's own few messages are walked. Rounds never decrease from front to back,
// since changes are only ever appended with the newest round. Not locked: the handler's lock
// guards it.
class DeferredQueue {
public:
    using Position = std::list<Update::DeferedChange>::iterator;

    [[nodiscard]] bool isEmpty() const { return m_order.empty(); }
    [[nodiscard]] bool contains(FUnknown* object, std::int32_t message) const;
    // Appends the change; the caller has made sure that no equal change is queued.
    void append(const Update::DeferedChange& change);
    // Drops every queued change of the object.
    void removeObject(FUnknown* object);
    // The earliest queued change (of the object, when one is given), when it belongs to the round
    // or an earlier one; end() otherwise.
    [[nodiscard]] Position firstDue(std::uint64_t round, FUnknown* only);
    [[nodiscard]] Position end() { return m_order.end(); }
    // Moves the change to the back of the queue, into the round.
    void moveToBack(Position change, std::uint64_t round);
    // Takes the change off the queue.
    [[nodiscard]] Update::DeferedChange take(Position change);

private:
    // One of an object's queued changes; its message is kept here too, so that looking for a
    // change reads no queue node.
    struct Queued {
        std::int32_t message;
        Position change;
    };
    // One object's queued changes, in queue order. An FObject's list stays when it empties, so
    // that the next round allocates nothing for it; its destructor cancels and so drops it.
    using Positions = std::vector<Queued>;

    void forget(Positions& positions, Position change);

    std::list<Update::DeferedChange> m_order;
    std::unordered_map<FUnknown*, Positions> m_byObject;
};

} // namespace Core::detail
