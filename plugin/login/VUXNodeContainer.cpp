/*
 * Keeps the client nodes in a map sorted by ID and serves them to the setup view as table rows.
 * Names are stored in UTF-8 for callers and in 16 bits for the table, which borrows the pointer.
 * Changes are made under the lock and their notice is queued after it is released. The connected
 * flag is not stored but worked out on each request from ConnectedNodes and the node manager.
 */
#include "plugin/login/VUXNodeContainer.h"

#include "core/base/Singleton.h"
#include "core/text/String.h"
#include "plugin/login/ConnectedNodes.h"
#include "remote/node/NodeManager.h"

#include <cstring>
#include <iterator>

namespace RemoteVUX {

VUXNodeContainer* VUXNodeContainer::instance()
{
    return singletonInstance(s_instance, true);
}

namespace {

// A failed conversion gives an empty string, so a cell always has text to point to.
std::u16string wideOf(const std::string& utf8)
{
    String text(utf8.c_str(), CodePage::UTF8);
    const char16_t* wide = text.text16();
    return wide ? std::u16string(wide) : std::u16string();
}

} // namespace

void VUXNodeContainer::setNode(const FUID& nodeID, std::string name, const void* enteredBy)
{
    // Must come before the name is moved into the entry below; it also keeps the conversion
    // outside the lock.
    std::u16string wideName = wideOf(name);
    {
        std::lock_guard locked(m_lock);
        m_nodes[nodeID] = Entry { std::move(name), std::move(wideName), enteredBy };
    }
    deferUpdate(kMsgNodesChanged);
}

bool VUXNodeContainer::removeNode(const FUID& nodeID, const void* enteredBy)
{
    {
        std::lock_guard locked(m_lock);
        auto found = m_nodes.find(nodeID);
        // If object A entered the node and B replaced the entry, a removal by A returns false and
        // B's row stays. A null enteredBy skips this test and removes the entry whoever made it.
        if (found == m_nodes.end() || (enteredBy && found->second.enteredBy != enteredBy))
            return false;
        m_nodes.erase(found);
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
    return found->second.name;
}

std::optional<std::pair<FUID, std::string>> VUXNodeContainer::rowAt(std::size_t row) const
{
    std::lock_guard locked(m_lock);
    if (row >= m_nodes.size())
        return std::nullopt;
    // Map iterators only step one by one, so the cost grows with the row number. An insertion or
    // removal of a smaller ID shifts the rows after it.
    auto entry = std::next(m_nodes.begin(), static_cast<std::ptrdiff_t>(row));
    return std::make_pair(entry->first, entry->second.name);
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

ResultCode VUXNodeContainer::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IMatrixDef>(this, iid, object))
        return kResultOk;
    return FObject::queryInterface(iid, object);
}

ResultCode VUXNodeContainer::getCellText(std::int32_t row, const char* column, const char16_t** text)
{
    if (!column || std::strcmp(column, kNameColumn) != 0 || row < 0)
        return kResultFalse;
    std::lock_guard locked(m_lock);
    if (static_cast<std::size_t>(row) >= m_nodes.size())
        return kResultFalse;
    // The pointer outlives the lock: it leads into the map's own entry, which entering other nodes
    // does not move, but replacing or erasing this entry ends it. A null text only asks whether
    // the row exists.
    if (text)
        *text = std::next(m_nodes.begin(), row)->second.wideName.c_str();
    return kResultOk;
}

ResultCode VUXNodeContainer::getCellFlag(std::int32_t row, const char* column, std::uint8_t* flag)
{
    if (!column || std::strcmp(column, kConnectedColumn) != 0 || !flag)
        return kResultFalse;
    *flag = 0;
    // rowAt returns a copy and releases m_lock, so it is not held while the list and the manager
    // are asked below. A missing or negative row still gives kResultOk with flag 0, unlike
    // getCellText, which answers kResultFalse.
    const std::optional<std::pair<FUID, std::string>> entry
        = row >= 0 ? rowAt(static_cast<std::size_t>(row)) : std::nullopt;
    if (!entry)
        return kResultOk;
    const ConnectedNodes* loggedIn = ConnectedNodes::instance();
    Remote::NodeManager* manager = Remote::NodeManager::current();
    // Both must agree: a node still listed as logged in but no longer found by the manager shows
    // 0.
    if (loggedIn && manager && loggedIn->contains(entry->first) && manager->findNode(entry->first))
        *flag = 1;
    return kResultOk;
}

} // namespace RemoteVUX
