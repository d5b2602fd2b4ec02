/*
 * Keeps one list of borrowed interfaces and answers queries from it under a lock. The free
 * functions reach that list through instance() and do nothing once it yields null after unload.
 */
#include "services/components/StandardPluginContext.h"

#include "core/base/Singleton.h"

#include <algorithm>
#include <mutex>

namespace StandardPluginContext {

InterfaceContainer* InterfaceContainer::instance()
{
    return processObject(s_instance);
}

ResultCode InterfaceContainer::queryInterface(const TUID& iid, void** object)
{
    std::lock_guard locked(m_lock);
    // Order decides: with A and B both answering an ID, the one added first wins.
    for (FUnknown* registered : m_interfaces)
        if (registered->queryInterface(iid, object) == kResultOk)
            return kResultOk;
    *object = nullptr;
    return kNoInterface;
}

void InterfaceContainer::add(FUnknown* unknown)
{
    if (unknown == nullptr)
        return;
    std::lock_guard locked(m_lock);
    m_interfaces.push_back(unknown);
}

void InterfaceContainer::remove(FUnknown* unknown)
{
    std::lock_guard locked(m_lock);
    // Only one occurrence goes: from A, B, A, removing A leaves B, A, so B is now asked before A.
    const auto found = std::find(m_interfaces.begin(), m_interfaces.end(), unknown);
    if (found != m_interfaces.end())
        m_interfaces.erase(found);
}

FUnknown* getContext()
{
    return InterfaceContainer::instance();
}

void addInterface(FUnknown* unknown)
{
    if (InterfaceContainer* container = InterfaceContainer::instance())
        container->add(unknown);
}

void removeInterface(FUnknown* unknown)
{
    if (InterfaceContainer* container = InterfaceContainer::instance())
        container->remove(unknown);
}

} // namespace StandardPluginContext
