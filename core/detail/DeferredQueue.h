#pragma once

#include "core/detail/UpdateRecords.h"

#include <algorithm>
#include <cstdint>
#include <list>

namespace Core::detail {

// The update handler's queue of deferred changes: first in, first out, never two equal changes
// (same object, same message). Each object's record lists where its own changes lie, so that
// deferring, cancelling an object and finding an object's first change cost the same however long
// the queue is; only an object's own few messages are walked. Rounds never decrease from front to
// back, since changes are only ever appended with the newest round. Not locked: the handler's lock
// guards it.
class DeferredQueue {
public:
    using Position = std::list<Update::DeferedChange>::iterator;

    [[nodiscard]] bool isEmpty() const { return m_order.empty(); }
    [[nodiscard]] static bool contains(const Update::ObjectRecord& record, std::int32_t message)
    {
        return std::any_of(record.queued.begin(), record.queued.end(),
            [message](const Update::QueuedChange& queued) { return queued.message == message; });
    }
    // Appends the change of the record's object; the caller has made sure that no equal change is
    // queued.
    void append(Update::ObjectRecord& record, const Update::DeferedChange& change);
    // Drops every queued change of the record's object.
    void removeAll(Update::ObjectRecord& record);
    // The earliest queued change (of the record's object), when it belongs to the round or an
    // earlier one; end() otherwise.
    [[nodiscard]] Position firstDue(std::uint64_t round);
    [[nodiscard]] Position firstDue(const Update::ObjectRecord& record, std::uint64_t round);
    [[nodiscard]] Position end() { return m_order.end(); }
    // Moves the change of the record's object to the back of the queue, into the round.
    void moveToBack(Update::ObjectRecord& record, Position change, std::uint64_t round);
    // Takes the change of the record's object off the queue.
    [[nodiscard]] Update::DeferedChange take(Update::ObjectRecord& record, Position change);

private:
    [[nodiscard]] Position due(Position first, std::uint64_t round);

    std::list<Update::DeferedChange> m_order;
    // Nodes of changes taken off the queue, kept for the next ones: a round allocates nothing.
    std::list<Update::DeferedChange> m_spare;
};

} // namespace Core::detail
