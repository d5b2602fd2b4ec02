#include "core/detail/DeferredQueue.h"

#include <algorithm>

namespace Core::detail {

bool DeferredQueue::contains(FUnknown* object, std::int32_t message) const
{
    const auto found = m_byObject.find(object);
    return found != m_byObject.end()
        && std::any_of(found->second.begin(), found->second.end(),
            [message](const Queued& queued) { return queued.message == message; });
}

void DeferredQueue::append(const Update::DeferedChange& change)
{
    m_byObject[change.object].push_back({ change.message, m_order.insert(m_order.end(), change) });
}

void DeferredQueue::removeObject(FUnknown* object)
{
    const auto found = m_byObject.find(object);
    if (found == m_byObject.end())
        return;
    for (const Queued& queued : found->second)
        m_order.erase(queued.change);
    m_byObject.erase(found);
}

DeferredQueue::Position DeferredQueue::firstDue(std::uint64_t round, FUnknown* only)
{
    Position first = m_order.begin();
    if (only) {
        const auto found = m_byObject.find(only);
        if (found == m_byObject.end() || found->second.empty())
            return m_order.end();
        first = found->second.front().change;
    }
    return first != m_order.end() && first->round <= round ? first : m_order.end();
}

void DeferredQueue::moveToBack(Position change, std::uint64_t round)
{
    change->round = round;
    m_order.splice(m_order.end(), m_order, change);
    Positions& positions = m_byObject[change->object];
    const auto at = std::find_if(
        positions.begin(), positions.end(), [change](const Queued& queued) { return queued.change == change; });
    std::rotate(at, std::next(at), positions.end());
}

Update::DeferedChange DeferredQueue::take(Position change)
{
    const Update::DeferedChange taken = *change;
    const auto found = m_byObject.find(change->object);
    forget(found->second, change);
    if (found->second.empty() && !taken.asObject)
        m_byObject.erase(found);
    m_order.erase(change);
    return taken;
}

void DeferredQueue::forget(Positions& positions, Position change)
{
    positions.erase(std::find_if(
        positions.begin(), positions.end(), [change](const Queued& queued) { return queued.change == change; }));
}

} // namespace Core::detail
