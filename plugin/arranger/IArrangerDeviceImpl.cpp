/*
 * Forwards client queries and commands to one host arranger and turns its change notices into
 * codes for the registered slaves. Client calls pass from invoke() to the getters and setters,
 * which ask the host anew. Notices enter at update(), which picks a code for pushAll() to queue on
 * the bridges. The two values kept in members serve to recognise their notices and to stop
 * following them later. m_lock is released before the update handler is called and before a bridge
 * is made or destroyed.
 */
#include "plugin/arranger/IArrangerDeviceImpl.h"

#include "objects/IValue2.h"
#include "plugin/arranger/ArrangerSlaveBridge.h"
#include "plugin/arranger/ArrangerUpdates.h"
#include "plugin/hostapi/IHostArranger.h"
#include "remote/dispatch/DispatchMessage.h"

#include <algorithm>
#include <cstring>

const MetaClass RemoteVUX::IArrangerDeviceImpl::kMetaClass(
    "IArrangerDeviceImpl", nullptr, nullptr, &Remote::Object::kMetaClass);

namespace RemoteVUX {

namespace {

// The FUnknown identity of an object: what the update handler keys its dependents by.
FUnknown* identityOf(FUnknown* object)
{
    if (!object)
        return nullptr;
    // An object can have a different address for each of its interfaces, while the FUnknown query
    // answers with the same pointer each time, which makes two results comparable.
    IPtr<FUnknown> identity = queryAs<FUnknown>(object);
    return identity.get(); // compared only, never used after the query's reference went
}

} // namespace

IArrangerDeviceImpl::IArrangerDeviceImpl(IHostClasses* classes)
    : m_classes(classes)
{
    if (!classes)
        return;
    FUnknown* made = nullptr;
    if (classes->createInstance(IHostArranger::kClassId, &made) != kResultOk || !made)
        return;
    IPtr<FUnknown> object = adopt(made);
    m_arranger = queryAs<IHostArranger>(object.get());
    if (!m_arranger)
        return;
    IPtr<IUpdateHandler> handler = detail::arrangerUpdateHandler(m_classes);
    if (!handler)
        return;
    static_cast<void>(handler->addDependent(m_arranger.get(), this)); // refused only without identity
    // Called by hand in place of a first notice, to fetch and follow the two values. No slave is
    // registered yet, so the code it pushes reaches nobody.
    update(m_arranger.get(), IDependent::kMessageChanged);
}

IArrangerDeviceImpl::~IArrangerDeviceImpl()
{
    // No notice reaches the adapter from here on; then the bridges go, each outside the lock.
    IPtr<::IValue2> gridMenu;
    IPtr<::IValue2> activate;
    {
        // update() takes this lock too, so the values are moved out here and the handler is called
        // with the lock free.
        std::lock_guard locked(m_lock);
        gridMenu = std::move(m_gridMenu);
        activate = std::move(m_activate);
    }
    if (IPtr<IUpdateHandler> handler = detail::arrangerUpdateHandler(m_classes)) {
        // The casts give three interface types one element type; the null test in the loop covers
        // whichever of them is absent.
        for (FUnknown* object : { static_cast<FUnknown*>(m_arranger.get()), static_cast<FUnknown*>(gridMenu.get()),
                 static_cast<FUnknown*>(activate.get()) })
            if (object)
                static_cast<void>(handler->removeDependent(object, this)); // followed or not, it is left now
    }
    std::vector<std::pair<IArrangerSlave*, IPtr<ArrangerSlaveBridge>>> slaves;
    {
        std::lock_guard locked(m_lock);
        // Dropping the last reference to a bridge joins its sender, which may be waiting in a
        // slave call. Swapped into a local list, the bridges are released without the lock.
        slaves.swap(m_slaves);
    }
    slaves.clear();
}

ResultCode IArrangerDeviceImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IArrangerDevice>(this, iid, object))
        return kResultOk;
    return Object::queryInterface(iid, object);
}

Remote::DispatchResult IArrangerDeviceImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() != IArrangerDevice::iid)
        return Remote::kDispatchNotHandled;
    return dispatch(message);
}

std::size_t IArrangerDeviceImpl::countSlaves()
{
    std::lock_guard locked(m_lock);
    return m_slaves.size();
}

// The returned reference is taken under the lock, so the bridge stays alive for the caller even if
// removeSlave() drops the entry right afterwards.
IPtr<ArrangerSlaveBridge> IArrangerDeviceImpl::findBridge(IArrangerSlave* slave)
{
    std::lock_guard locked(m_lock);
    for (const auto& entry : m_slaves)
        if (entry.first == slave)
            return entry.second;
    return {};
}

// The header only forward-declares IHostArranger and so cannot name its nested Entry, hence the
// void pointer. Callers must pass a whole Entry, since its full size is zeroed.
bool IArrangerDeviceImpl::readEntry(std::int32_t index, void* entry)
{
    if (!m_arranger || index < 0)
        return false; // a negative index never reaches the host
    auto* filled = static_cast<IHostArranger::Entry*>(entry);
    std::memset(filled, 0, sizeof *filled);
    if (m_arranger->getEntry(index, filled) != kResultOk)
        return false;
    filled->name[IHostArranger::Entry::kNameUnits - 1] = 0; // a host that filled every unit ends here
    return true;
}

IPtr<::IValue2> IArrangerDeviceImpl::lookUp(const char* name)
{
    if (!m_arranger)
        return {};
    return adopt(m_arranger->getValue(name));
}

std::int32_t IArrangerDeviceImpl::getEntryCount()
{
    return m_arranger ? m_arranger->getEntryCount() : 0;
}

CmString* IArrangerDeviceImpl::getEntryName(std::int32_t index)
{
    // Left uninitialised on purpose of speed or not, its fields count only after readEntry()
    // answers true: an early false leaves it untouched.
    IHostArranger::Entry entry;
    if (!readEntry(index, &entry))
        return new CmString(u"");
    return new CmString(entry.name);
}

std::uint32_t IArrangerDeviceImpl::getEntryFirstNumber(std::int32_t index)
{
    IHostArranger::Entry entry;
    return readEntry(index, &entry) ? entry.first : 0;
}

std::int32_t IArrangerDeviceImpl::getEntrySecondNumber(std::int32_t index)
{
    IHostArranger::Entry entry;
    return readEntry(index, &entry) ? entry.second : -1;
}

std::int32_t IArrangerDeviceImpl::getActiveEntry()
{
    return m_arranger ? m_arranger->getActiveEntry() : 0;
}

std::int32_t IArrangerDeviceImpl::getNextEntry()
{
    return m_arranger ? m_arranger->getNextEntry() : 0;
}

std::int32_t IArrangerDeviceImpl::getGridMenu()
{
    // Looked up by name on each call instead of read from m_gridMenu, so it needs no lock and does
    // not depend on a notice having arrived.
    IPtr<::IValue2> value = lookUp(kGridMenu);
    return value ? value->getValue() : 0;
}

bool IArrangerDeviceImpl::getState()
{
    return m_arranger ? m_arranger->getState() : false;
}

std::int32_t IArrangerDeviceImpl::setActivate(bool on)
{
    IPtr<::IValue2> value = lookUp(kActivate);
    if (!value)
        return 1;
    // The 0 returned afterwards says only that the value exists; what the host makes of the number
    // is not reported back.
    value->setValue(on ? 1 : 0);
    return 0;
}

std::int32_t IArrangerDeviceImpl::selectEntry(std::int32_t index)
{
    return m_arranger ? m_arranger->selectEntry(index) : 1;
}

std::int32_t IArrangerDeviceImpl::setGridMenu(std::int32_t value)
{
    IPtr<::IValue2> hostValue = lookUp(kGridMenu);
    if (!hostValue)
        return 1;
    hostValue->setValue(value);
    return 0;
}

void IArrangerDeviceImpl::restart()
{
    if (m_arranger)
        m_arranger->restart();
}

void IArrangerDeviceImpl::addSlave(IArrangerSlave* slave, double value)
{
    if (!slave || !m_arranger)
        return;
    {
        // This first check spares a refused call the making of a bridge and its thread, but it
        // does not decide. With 15 slaves registered, two calls for different slaves can both pass
        // it; the first to return makes 16, and the other is turned away by the second check.
        std::lock_guard locked(m_lock);
        if (m_slaves.size() >= kMaxSlaves)
            return;
        for (const auto& entry : m_slaves)
            if (entry.first == slave)
                return; // the first bridge stays
    }
    // Made outside the lock: it follows host values and starts its sender.
    IPtr<ArrangerSlaveBridge> bridge = adopt(new ArrangerSlaveBridge(slave, m_arranger.get(), m_classes, value));
    // Declared after the bridge, this guard is destroyed before it, so on the early returns below
    // the sender is joined with the lock already free.
    std::lock_guard locked(m_lock);
    if (m_slaves.size() >= kMaxSlaves)
        return; // filled meanwhile: this bridge goes after the lock is left
    for (const auto& entry : m_slaves)
        if (entry.first == slave)
            return; // registered meanwhile by another call: this bridge goes after the lock is left
    // The raw pointer serves as a key. The bridge's own reference to the slave keeps that address
    // from being reused while the entry exists.
    m_slaves.emplace_back(slave, std::move(bridge));
}

void IArrangerDeviceImpl::removeSlave(IArrangerSlave* slave)
{
    if (!slave || !m_arranger)
        return;
    IPtr<ArrangerSlaveBridge> bridge;
    {
        std::lock_guard locked(m_lock);
        auto found = std::find_if(
            m_slaves.begin(), m_slaves.end(), [slave](const auto& entry) { return entry.first == slave; });
        if (found == m_slaves.end())
            return;
        // Erasing the entry with the bridge still in it would destroy the bridge under the lock,
        // and update() would then wait for as long as the sender's slave call lasts.
        bridge = std::move(found->second);
        m_slaves.erase(found);
    }
    // The bridge goes here, outside the lock.
}

void IArrangerDeviceImpl::pushAll(std::int32_t code)
{
    // Holding the lock across the pushes is brief: push() takes just the ring's lock and does not
    // call the slave.
    std::lock_guard locked(m_lock);
    for (const auto& entry : m_slaves)
        static_cast<void>(entry.second->push(code)); // a full ring drops it
}

void IArrangerDeviceImpl::refetchValues()
{
    IPtr<IUpdateHandler> handler = detail::arrangerUpdateHandler(m_classes);
    IPtr<::IValue2> gridMenu = lookUp(kGridMenu);
    IPtr<::IValue2> activate = lookUp(kActivate);
    IPtr<::IValue2> oldGridMenu;
    IPtr<::IValue2> oldActivate;
    {
        std::lock_guard locked(m_lock);
        // The locals keep the old values alive until they have been left below.
        oldGridMenu = std::move(m_gridMenu);
        oldActivate = std::move(m_activate);
        m_gridMenu = gridMenu;
        m_activate = activate;
    }
    if (!handler)
        return;
    // The old values are left before the new ones are followed: the lookup may return the same
    // object again, and the reverse order could then end with it no longer followed.
    for (::IValue2* old : { oldGridMenu.get(), oldActivate.get() })
        if (old)
            static_cast<void>(handler->removeDependent(old, this)); // followed or not, it is left now
    for (::IValue2* value : { gridMenu.get(), activate.get() })
        if (value)
            static_cast<void>(handler->addDependent(value, this)); // refused only without identity
}

void IArrangerDeviceImpl::update(FUnknown* changedUnknown, std::int32_t)
{
    FUnknown* changed = identityOf(changedUnknown);
    // A null must stop here, because identityOf() also answers null for an absent value and the
    // comparisons below would take the two for a match.
    if (!changed)
        return;
    if (changed == identityOf(m_arranger.get())) {
        refetchValues();
        pushAll(IArrangerSlave::kArrangerChanged);
        return;
    }
    IPtr<::IValue2> gridMenu;
    IPtr<::IValue2> activate;
    {
        // The copies hold references, so both values stay alive for the comparisons even if
        // refetchValues() replaces the members meanwhile.
        std::lock_guard locked(m_lock);
        gridMenu = m_gridMenu;
        activate = m_activate;
    }
    if (changed == identityOf(gridMenu.get()))
        pushAll(IArrangerSlave::kGridMenuChanged);
    else if (changed == identityOf(activate.get()))
        pushAll(IArrangerSlave::kActivateChanged);
}

} // namespace RemoteVUX
