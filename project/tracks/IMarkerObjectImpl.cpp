/*
 * Answers remote calls about one host marker by asking the marker itself on each call, with no
 * copy of the ID kept. An adapter is made by create, which hands it out only once setHostObject
 * has accepted the queried host object. Calls then enter at invoke, which splits them by interface
 * ID between this class and IProjectObjectImpl.
 */
#include "project/tracks/IMarkerObjectImpl.h"

namespace RemoteVUX {

IMarkerObjectImpl::IMarkerObjectImpl(IPtr<IHostMarker> marker)
    : m_marker(std::move(marker))
{ }

IMarkerObjectImpl::~IMarkerObjectImpl()
{
    m_marker.release();
}

IPtr<IMarkerObjectImpl> IMarkerObjectImpl::create(IHostMarker* marker)
{
    if (!marker)
        return {};
    auto adapter = makeObject<IMarkerObjectImpl>(IPtr<IHostMarker>(marker));
    if (!adapter->setHostObject(Project::detail::queryHost<IHostProjectObject>(marker).get()))
        return {};
    return adapter;
}

void IMarkerObjectImpl::releaseHostObject()
{
    m_marker.release();
    IProjectObjectImpl::releaseHostObject();
}

ResultCode IMarkerObjectImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IMarkerObject>(this, iid, object))
        return kResultOk;
    return IProjectObjectImpl::queryInterface(iid, object);
}

Remote::DispatchResult IMarkerObjectImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() == IMarkerObject::iid)
        return Remote::SkeletonOf<IMarkerObject>::dispatch(message);
    return IProjectObjectImpl::invoke(message);
}

std::int32_t IMarkerObjectImpl::getMarkerID()
{
    // The local reference keeps the marker alive through the call even if releaseHostObject
    // empties m_marker on another thread meanwhile.
    IPtr<IHostMarker> marker = m_marker.get();
    return marker ? marker->getMarkerID() : kNoMarkerID;
}

// The void return gives the caller no sign that the ID was dropped.
void IMarkerObjectImpl::setMarkerID(IProjectContext*, std::int32_t, IProjectEdit*) { }

} // namespace RemoteVUX
