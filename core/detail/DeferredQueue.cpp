/*
 * Keeps deferred changes in one list while each object's record holds iterators into it, in the
 * same relative order. Changes move between the queue and the spare list by splicing nodes, which
 * leaves the iterators to all other nodes valid. Queue and record must therefore change together.
 */
#include "core/detail/DeferredQueue.h"

#include <algorithm>

namespace Core::detail {

namespace {

std::vector<Update::QueuedChange>::iterator findQueued(Update::ObjectRecord& record, DeferredQueue::Position change)
{
    return std::find_if(record.queued.begin(), record.queued.end(),
        [change](const Update::QueuedChange& queued) { return queued.change == change; });
}

} // namespace

void DeferredQueue::append(Update::ObjectRecord& record, const Update::DeferedChange& change)
{
    if (m_spare.empty()) {
        m_order.push_back(change);
    } else {
        // Reuses a spare node, whose old change the next line overwrites.
        m_order.splice(m_order.end(), m_spare, m_spare.begin());
        m_order.back() = change;
    }
    record.queued.push_back({ change.message, std::prev(m_order.end()) });
}

void DeferredQueue::removeAll(Update::ObjectRecord& record)
{
    for (const Update::QueuedChange& queued : record.queued)
        m_spare.splice(m_spare.end(), m_order, queued.change);
    record.queued.clear();
}

DeferredQueue::Position DeferredQueue::firstDue(std::uint64_t round)
{
    return due(m_order.begin(), round);
}

DeferredQueue::Position DeferredQueue::firstDue(const Update::ObjectRecord& record, std::uint64_t round)
{
    // The record's front entry is the object's earliest, since append and moveToBack both put
    // theirs last.
    return record.queued.empty() ? m_order.end() : due(record.queued.front().change, round);
}

DeferredQueue::Position DeferredQueue::due(Position first, std::uint64_t round)
{
    // With rounds 3, 3, 5 queued, round 4 finds the first 3, and round 2 finds end().
    return first != m_order.end() && first->round <= round ? first : m_order.end();
}

void DeferredQueue::moveToBack(Update::ObjectRecord& record, Position change, std::uint64_t round)
{
    change->round = round;
    m_order.splice(m_order.end(), m_order, change);
    const auto at = findQueued(record, change);
    // The record follows the queue's order: moving a in a, b, c gives b, c, a.
    std::rotate(at, std::next(at), record.queued.end());
}

Update::DeferedChange DeferredQueue::take(Update::ObjectRecord& record, Position change)
{
    const Update::DeferedChange taken = *change;
    record.queued.erase(findQueued(record, change));
    m_spare.splice(m_spare.end(), m_order, change);
    return taken;
}

} // namespace Core::detail
