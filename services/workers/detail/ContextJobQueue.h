#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "services/workers/detail/JobRecord.h"

#include <cstddef>
#include <deque>
#include <optional>

namespace Services::detail {

// Jobs in queue order, each with an optional context object that the queue holds a reference to
// while the job waits. At most one job per context waits at a time. Not locked: its owner guards
// it with its own queue lock.
class ContextJobQueue {
public:
    struct Entry {
        JobRecord record;
        IPtr<FObject> context;
    };

    [[nodiscard]] bool empty() const { return m_entries.empty(); }
    [[nodiscard]] std::size_t size() const { return m_entries.size(); }
    // Compared by identity; null is never queued.
    [[nodiscard]] bool contains(const FObject* context) const;

    // Appends; false, queuing nothing, when a job of the same (non-null) context waits.
    [[nodiscard]] bool push(const JobRecord& record, FObject* context);
    // Takes the first job; the queue must not be empty.
    [[nodiscard]] Entry pop();
    // Moves the context's job to the front; false when none waits.
    [[nodiscard]] bool promote(const FObject* context);
    // Takes the context's job out of the queue.
    [[nodiscard]] std::optional<Entry> take(const FObject* context);
    // Takes every job, in queue order.
    [[nodiscard]] std::deque<Entry> takeAll();

private:
    [[nodiscard]] std::deque<Entry>::iterator find(const FObject* context);

    std::deque<Entry> m_entries;
};

// Drops every entry unrun, in order: abort(true), finished(), then the context is released.
void dropJobs(std::deque<ContextJobQueue::Entry> entries);

} // namespace Services::detail
