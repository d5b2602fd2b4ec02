/*
 * Holds the node IDs in a vector that is searched linearly under the lock. Changes happen in an
 * inner block, and the notice is queued after it, only when the content really changed.
 */
#include "plugin/login/ConnectedNodes.h"

#include "core/base/Singleton.h"

#include <algorithm>

namespace RemoteVUX {

ConnectedNodes* ConnectedNodes::instance()
{
    return singletonInstance(s_instance, true);
}

bool ConnectedNodes::add(const FUID& nodeID)
{
    {
        std::lock_guard locked(m_lock);
        if (std::find(m_nodes.begin(), m_nodes.end(), nodeID) != m_nodes.end())
            return false;
        m_nodes.push_back(nodeID);
    }
    // Queued with m_lock already released, so code run by the notice could call contains or
    // getNodes without deadlocking.
    deferUpdate(kMsgNodesChanged);
    return true;
}

bool ConnectedNodes::remove(const FUID& nodeID)
{
    {
        std::lock_guard locked(m_lock);
        auto found = std::find(m_nodes.begin(), m_nodes.end(), nodeID);
        if (found == m_nodes.end())
            return false;
        m_nodes.erase(found);
    }
    deferUpdate(kMsgNodesChanged);
    return true;
}

bool ConnectedNodes::contains(const FUID& nodeID) const
{
    std::lock_guard locked(m_lock);
    return std::find(m_nodes.begin(), m_nodes.end(), nodeID) != m_nodes.end();
}

std::vector<FUID> ConnectedNodes::getNodes() const
{
    std::lock_guard locked(m_lock);
    // The copy is made while the lock is still held; the caller can then walk it while other
    // threads change the list.
    return m_nodes;
}

void ConnectedNodes::clear()
{
    bool held = false;
    {
        std::lock_guard locked(m_lock);
        held = !m_nodes.empty();
        m_nodes.clear();
    }
    if (held)
        deferUpdate(kMsgNodesChanged);
}

} // namespace RemoteVUX
