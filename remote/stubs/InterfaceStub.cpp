#include "remote/stubs/InterfaceStub.h"

#include "remote/stubs/ObjectStub.h"

namespace {
const FUID kNoInterfaceId;
} // namespace

ResultCode Remote::InterfaceStub::queryInterface(const TUID& iid, void** object)
{
    if (IPtr<ObjectStub> owner = lockOwner())
        return static_cast<CmObject*>(owner.get())->queryInterface(iid, object);
    return CmObject::queryInterface(iid, object);
}

const FUID& Remote::InterfaceStub::getInterfaceID() const
{
    return kNoInterfaceId;
}

FUnknown* Remote::InterfaceStub::getInterface()
{
    return static_cast<CmObject*>(this);
}

Remote::DispatchResult Remote::InterfaceStub::invoke(DispatchMessage& message)
{
    IPtr<ObjectStub> owner = lockOwner();
    if (!owner)
        return kDispatchNoObject;
    return owner->invoke(message);
}

bool Remote::InterfaceStub::isAttached() const
{
    std::lock_guard locked(m_ownerLock);
    return m_owner != nullptr;
}

void Remote::InterfaceStub::attach(ObjectStub* owner)
{
    std::lock_guard locked(m_ownerLock);
    m_owner = owner;
}

void Remote::InterfaceStub::detach()
{
    std::lock_guard locked(m_ownerLock);
    m_owner = nullptr;
}

IPtr<Remote::ObjectStub> Remote::InterfaceStub::lockOwner() const
{
    std::lock_guard locked(m_ownerLock);
    if (!m_owner)
        return {};
    // An owner whose last reference went is ending (its count is negative): it detaches this
    // proxy as soon as it gets the lock, and must not be used.
    const auto count = static_cast<std::int32_t>(static_cast<CmObject*>(m_owner)->addRef());
    IPtr<ObjectStub> owner = adopt(m_owner);
    if (count <= 0)
        return {};
    return owner;
}
