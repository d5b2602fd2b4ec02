/*
 * Keeps waiting jobs in a deque that pop empties from the front, where a context object singles
 * out one entry for promotion or removal. Push refuses a context that already waits, so find can
 * stop at the first match. A taken entry carries its context reference with it, and dropJobs
 * finishes the job before letting that reference go.
 */
#include "services/workers/detail/ContextJobQueue.h"

#include <algorithm>
#include <utility>

namespace Services::detail {

bool ContextJobQueue::contains(const FObject* context) const
{
    return context && std::any_of(m_entries.begin(), m_entries.end(), [context](const Entry& entry) {
        return entry.context.get() == context;
    });
}

bool ContextJobQueue::push(const JobRecord& record, FObject* context)
{
    // A null context matches nothing, so jobs without one do not exclude each other.
    if (contains(context))
        return false;
    m_entries.push_back({ record, IPtr<FObject>(context) });
    return true;
}

ContextJobQueue::Entry ContextJobQueue::pop()
{
    Entry first = std::move(m_entries.front());
    m_entries.pop_front();
    return first;
}

bool ContextJobQueue::promote(const FObject* context)
{
    const auto found = find(context);
    if (found == m_entries.end())
        return false;
    // Rotation keeps the order of the jobs it passes: promoting C in A B C D gives C A B D.
    std::rotate(m_entries.begin(), found, found + 1);
    return true;
}

std::optional<ContextJobQueue::Entry> ContextJobQueue::take(const FObject* context)
{
    const auto found = find(context);
    if (found == m_entries.end())
        return std::nullopt;
    Entry taken = std::move(*found);
    m_entries.erase(found);
    return taken;
}

std::deque<ContextJobQueue::Entry> ContextJobQueue::takeAll()
{
    return std::exchange(m_entries, {});
}

std::deque<ContextJobQueue::Entry>::iterator ContextJobQueue::find(const FObject* context)
{
    if (!context)
        return m_entries.end();
    return std::find_if(
        m_entries.begin(), m_entries.end(), [context](const Entry& entry) { return entry.context.get() == context; });
}

void dropJobs(std::deque<ContextJobQueue::Entry> entries)
{
    for (ContextJobQueue::Entry& entry : entries) {
        dropJob(entry.record);
        entry.context = nullptr;
    }
}

} // namespace Services::detail
