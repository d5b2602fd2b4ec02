#include "services/messages/FMessenger.h"

#include <algorithm>
#include <mutex>

// Named receivers and broadcast groups of the messenger.

bool FMessenger::addReceiver(const char* name, CmObject* object)
{
    if (!name)
        return false;
    std::lock_guard lock(m_receiversLock);
    return m_receivers.try_emplace(name, object).second;
}

bool FMessenger::removeReceiver(const char* name)
{
    CmObject* receiver = nullptr;
    {
        std::lock_guard lock(m_receiversLock);
        const auto found = name ? m_receivers.find(name) : m_receivers.end();
        if (found == m_receivers.end())
            return false;
        receiver = found->second;
        m_receivers.erase(found);
    }
    // Cancelled without the receivers lock: cancelling waits for a running pass.
    cancel(receiver);
    return true;
}

std::int32_t FMessenger::newGroup()
{
    std::lock_guard lock(m_receiversLock);
    m_groups.emplace_back();
    return static_cast<std::int32_t>(m_groups.size());
}

bool FMessenger::deleteGroup(std::int32_t groupId)
{
    std::lock_guard lock(m_receiversLock);
    if (!findGroupLocked(groupId))
        return false;
    m_groups.erase(m_groups.begin() + (groupId - 1));
    return true;
}

bool FMessenger::addToGroup(std::int32_t groupId, CmObject* member)
{
    std::lock_guard lock(m_receiversLock);
    std::vector<CmObject*>* group = findGroupLocked(groupId);
    if (!group || !member)
        return false;
    group->push_back(member);
    return true;
}

bool FMessenger::removeFromGroup(std::int32_t groupId, CmObject* member)
{
    std::lock_guard lock(m_receiversLock);
    std::vector<CmObject*>* group = findGroupLocked(groupId);
    if (!group)
        return false;
    const auto found = std::find(group->begin(), group->end(), member);
    if (found == group->end())
        return false;
    group->erase(found);
    return true;
}

std::int32_t FMessenger::sendToReceiver(const char* name, FMessage& message, Forward forward)
{
    if (forward == Forward::Yes && name)
        forwardToPeers(name, message);
    // The dispatch lock first, as everywhere: a handler may cancel or ask while the receivers
    // lock keeps its object named.
    std::lock_guard dispatchLock(m_dispatchLock);
    std::lock_guard receiversLock(m_receiversLock);
    CmObject* receiver = findReceiverLocked(name);
    return receiver && receiver->handleMessage(message) ? 1 : 0;
}

bool FMessenger::sendToGroup(std::int32_t groupId, FMessage& message)
{
    std::lock_guard dispatchLock(m_dispatchLock);
    std::lock_guard receiversLock(m_receiversLock);
    const std::vector<CmObject*>* group = findGroupLocked(groupId);
    if (!group)
        return false;
    // A copy: a handler may change the group.
    const std::vector<CmObject*> members = *group;
    for (CmObject* member : members)
        static_cast<void>(member->handleMessage(message)); // every member is told, handled or not
    return true;
}

namespace {

// The messengers whose forwarder this thread is calling now, innermost last.
thread_local std::vector<const FMessenger*> t_forwardingFor;

} // namespace

void FMessenger::setForwarder(IMessageForwarder* forwarder)
{
    std::unique_lock lock(m_forwarderMutex);
    m_forwarder = forwarder;
    // Calls made on this thread (a forwarder replacing itself) end after this returns, not before.
    const auto ownCalls = std::count(t_forwardingFor.begin(), t_forwardingFor.end(), this);
    m_forwardEnded.wait(lock, [&] { return m_forwardCalls == ownCalls; });
}

void FMessenger::forwardToPeers(const char* name, FMessage& message)
{
    IMessageForwarder* forwarder = nullptr;
    {
        std::lock_guard lock(m_forwarderMutex);
        forwarder = m_forwarder;
        if (!forwarder)
            return;
        ++m_forwardCalls;
    }
    // Called with no lock held, so the forwarder may use every operation of the messenger.
    struct CallEnd {
        FMessenger& messenger;
        ~CallEnd()
        {
            t_forwardingFor.pop_back();
            {
                std::lock_guard lock(messenger.m_forwarderMutex);
                --messenger.m_forwardCalls;
            }
            messenger.m_forwardEnded.notify_all();
        }
    };
    t_forwardingFor.push_back(this);
    const CallEnd end { *this };
    forwarder->forward(name, message);
}

CmObject* FMessenger::findReceiverLocked(const char* name) const
{
    if (!name)
        return nullptr;
    const auto found = m_receivers.find(name);
    return found == m_receivers.end() ? nullptr : found->second;
}

std::vector<CmObject*>* FMessenger::findGroupLocked(std::int32_t groupId)
{
    if (groupId < 1 || groupId > static_cast<std::int32_t>(m_groups.size()))
        return nullptr;
    return &m_groups[static_cast<std::size_t>(groupId - 1)];
}
