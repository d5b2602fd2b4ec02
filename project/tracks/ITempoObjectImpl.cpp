/*
 * Answers remote calls about one host tempo event by reading its tempo and type from the host on
 * each call. An adapter is made by create, which hands it out only if setHostObject succeeds;
 * invoke then sends ITempoObject calls to this class and the others to IProjectObjectImpl. Both
 * getters share m_event, which releaseHostObject empties.
 */
#include "project/tracks/ITempoObjectImpl.h"

namespace RemoteVUX {

ITempoObjectImpl::ITempoObjectImpl(IPtr<IHostTempoEvent> event)
    : m_event(std::move(event))
{ }

ITempoObjectImpl::~ITempoObjectImpl()
{
    m_event.release();
}

IPtr<ITempoObjectImpl> ITempoObjectImpl::create(IHostTempoEvent* event)
{
    if (!event)
        return {};
    auto adapter = makeObject<ITempoObjectImpl>(IPtr<IHostTempoEvent>(event));
    if (!adapter->setHostObject(Project::detail::queryHost<IHostProjectObject>(event).get()))
        return {};
    return adapter;
}

void ITempoObjectImpl::releaseHostObject()
{
    m_event.release();
    IProjectObjectImpl::releaseHostObject();
}

ResultCode ITempoObjectImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<ITempoObject>(this, iid, object))
        return kResultOk;
    return IProjectObjectImpl::queryInterface(iid, object);
}

Remote::DispatchResult ITempoObjectImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() == ITempoObject::iid)
        return Remote::SkeletonOf<ITempoObject>::dispatch(message);
    return IProjectObjectImpl::invoke(message);
}

float ITempoObjectImpl::getTempo()
{
    // Taken once and used for both the test and the call, so a release on another thread in
    // between cannot leave a null or dead event.
    IPtr<IHostTempoEvent> event = m_event.get();
    return event ? event->getTempo() : 0.0f;
}

// After setTempo with 140 getTempo still answers the host's own value, and the caller is not told.
void ITempoObjectImpl::setTempo(IProjectContext*, float, IProjectEdit*) { }

std::int32_t ITempoObjectImpl::getType()
{
    IPtr<IHostTempoEvent> event = m_event.get();
    return event ? event->getType() : kNoType;
}

void ITempoObjectImpl::setType(IProjectContext*, std::int32_t, IProjectEdit*) { }

} // namespace RemoteVUX
