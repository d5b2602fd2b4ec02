#include "plugin/login/VUXNodeContainer.h"

#include "core/base/Singleton.h"

#include <iterator>

namespace RemoteVUX {

VUXNodeContainer* VUXNodeContainer::instance()
{
    return singletonInstance(s_instance, true);
}

void VUXNodeContainer::setNode(const FUID& nodeID, std::string name)
{
    {
        std::lock_guard locked(m_lock);
        m_nodes[nodeID] = std::move(name);
    }
    deferUpdate(kMsgNodesChanged);
}

bool VUXNodeContainer::removeNode(const FUID& nodeID)
{
    {
        std::lock_guard locked(m_lock);
        if (m_nodes.erase(nodeID) == 0)
            return false;
    }
    deferUpdate(kMsgNodesChanged);
    return true;
}

std::size_t VUXNodeContainer::count() const
{
    std::lock_guard locked(m_lock);
    return m_nodes.size();
}

std::optional<std::string> VUXNodeContainer::nameOf(const FUID& nodeID) const
{
    std::lock_guard locked(m_lock);
    auto found = m_nodes.find(nodeID);
    if (found == m_nodes.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::pair<FUID, std::string>> VUXNodeContainer::rowAt(std::size_t row) const
{
    std::lock_guard locked(m_lock);
    if (row >= m_nodes.size())
        return std::nullopt;
    auto entry = std::next(m_nodes.begin(), static_cast<std::ptrdiff_t>(row));
    return std::make_pair(entry->first, entry->second);
}

void VUXNodeContainer::clear()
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
