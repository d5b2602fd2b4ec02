/*
 * Wraps host project contexts and host child iterators in published adapters that remote clients
 * can call. A call arrives in invoke, is dispatched to the interface method, and goes on to the
 * host object held by the adapter. Contexts that come back are wrapped by create, project objects
 * by IProjectObjectImpl::createAdapter, and handOut passes the new reference to the caller.
 * Without a host object behind them the methods answer null, 0 or done.
 */
#include "project/objects/IProjectContextImpl.h"

#include "project/objects/IProjectObjectImpl.h"

namespace RemoteVUX {

namespace {
// Gives up the holder's reference, so the caller must release the result.
IProjectObject* handOut(IPtr<IProjectObjectImpl> adapter)
{
    return adapter ? static_cast<IProjectObject*>(adapter.take()) : nullptr;
}

IProjectContext* handOut(IPtr<IProjectContextImpl> adapter)
{
    return adapter ? static_cast<IProjectContext*>(adapter.take()) : nullptr;
}
} // namespace

IProjectContextImpl::IProjectContextImpl(IHostProjectContext* hostContext)
    : m_hostContext(hostContext)
{ }

// An adapter that cannot be published is released on return, and its hold on the host context goes
// with it.
IPtr<IProjectContextImpl> IProjectContextImpl::create(IHostProjectContext* hostContext)
{
    if (!hostContext)
        return {};
    auto adapter = makeObject<IProjectContextImpl>(hostContext);
    if (!adapter->publish())
        return {};
    return adapter;
}

ResultCode IProjectContextImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IProjectContext>(this, iid, object))
        return kResultOk;
    return Remote::Object::queryInterface(iid, object);
}

// Refuses calls for another interface, so that a method number is not read against the wrong one.
Remote::DispatchResult IProjectContextImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() != IProjectContext::iid)
        return Remote::kDispatchNotHandled;
    return dispatch(message);
}

IProjectContext* IProjectContextImpl::getContextFor(FUnknown* object)
{
    // Only the host object of one of this node's project adapters reaches the host.
    auto* adapter = castObject<IProjectObjectImpl>(object);
    if (!m_hostContext || !adapter || !adapter->isPublished())
        return nullptr;
    // Holds a reference of its own, so the host object stays valid through the call below.
    IPtr<IHostProjectObject> host = adapter->hostObject();
    if (!host)
        return nullptr;
    // The host's answer carries a reference, which is adopted here; create adds the adapter's own.
    auto found = IPtr<IHostProjectContext>::adopt(m_hostContext->getContextFor(host.get()));
    return handOut(create(found.get()));
}

IProjectContext* IProjectContextImpl::getParentContext()
{
    // Unlike getContextFor, the host's answer is passed on without adopting a reference.
    return m_hostContext ? handOut(create(m_hostContext->getParentContext())) : nullptr;
}

IProjectObject* IProjectContextImpl::getObject()
{
    return m_hostContext ? handOut(IProjectObjectImpl::createAdapter(m_hostContext->getObject())) : nullptr;
}

double IProjectContextImpl::toParentPosition(double position)
{
    return m_hostContext ? m_hostContext->toParentPosition(position) : 0.0;
}

double IProjectContextImpl::fromParentPosition(double position)
{
    return m_hostContext ? m_hostContext->fromParentPosition(position) : 0.0;
}

// An owner without a host object leaves the host iterator null, which the methods below treat as
// an empty list.
IProjectIteratorImpl::IProjectIteratorImpl(IProjectObjectImpl& owner)
    : m_owner(&owner)
{
    if (IPtr<IHostProjectObject> host = owner.hostObject())
        m_hostIterator = IPtr<IHostObjectIterator>::adopt(host->createChildIterator());
}

IProjectIteratorImpl::~IProjectIteratorImpl()
{
    // The host iterator goes before the owner whose host object made it.
    m_hostIterator = nullptr;
    m_owner = nullptr;
}

IPtr<IProjectIteratorImpl> IProjectIteratorImpl::create(IProjectObjectImpl& owner)
{
    auto iterator = makeObject<IProjectIteratorImpl>(owner);
    if (!iterator->publish())
        return {};
    return iterator;
}

ResultCode IProjectIteratorImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IProjectIterator>(this, iid, object))
        return kResultOk;
    return Remote::Object::queryInterface(iid, object);
}

Remote::DispatchResult IProjectIteratorImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() != IProjectIterator::iid)
        return Remote::kDispatchNotHandled;
    return dispatch(message);
}

IProjectObject* IProjectIteratorImpl::next()
{
    // Null can mean the end or a child that gets no adapter, so isDone is what ends a walk.
    return m_hostIterator ? handOut(IProjectObjectImpl::createAdapter(m_hostIterator->next())) : nullptr;
}

bool IProjectIteratorImpl::isDone()
{
    return !m_hostIterator || m_hostIterator->isDone();
}

void IProjectIteratorImpl::toFirst()
{
    if (m_hostIterator)
        m_hostIterator->toFirst();
}

void IProjectIteratorImpl::toLast()
{
    if (m_hostIterator)
        m_hostIterator->toLast();
}

std::int32_t IProjectIteratorImpl::getCount()
{
    return m_hostIterator ? m_hostIterator->getCount() : 0;
}

IProjectObject* IProjectIteratorImpl::getAt(std::int32_t index)
{
    // An index outside the host's count never reaches the host.
    if (!m_hostIterator || index < 0 || index >= m_hostIterator->getCount())
        return nullptr;
    return handOut(IProjectObjectImpl::createAdapter(m_hostIterator->getAt(index)));
}

} // namespace RemoteVUX
