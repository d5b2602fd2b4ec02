/*
 * Puts a host marker track in reach of remote callers: markers and ranges are read from and added
 * to the host directly, with null and bounds checks in front of the indexed reads. Calls enter at
 * invoke, which takes those for IMarkerTrack and passes the rest down to ITrackImpl. Attaching and
 * detaching pick their route by the same test, parent or matching project, and both need the host
 * object and the marker track still held.
 */
#include "project/tracks/IMarkerTrackImpl.h"

namespace RemoteVUX {

using Project::detail::queryHost;

IMarkerTrackImpl::IMarkerTrackImpl(IHostMarkerTrack* markerTrack)
    : ITrackImpl(queryHost<IHostTrack>(markerTrack))
    , m_markerTrack(IPtr<IHostMarkerTrack>(markerTrack))
{ }

IMarkerTrackImpl::~IMarkerTrackImpl()
{
    // Detaching comes first: it does nothing without a host object, and a track without parent
    // finds its project through m_markerTrack. The host object is then released through
    // IProjectObjectImpl directly, so here the host track goes last, unlike in releaseHostObject.
    IMarkerTrackImpl::detachFromHost();
    m_markerTrack.release();
    IProjectObjectImpl::releaseHostObject();
    releaseHostTrack();
}

IPtr<IMarkerTrackImpl> IMarkerTrackImpl::create(IHostMarkerTrack* markerTrack)
{
    if (!markerTrack)
        return {};
    auto adapter = makeObject<IMarkerTrackImpl>(markerTrack);
    if (!adapter->takeHostObjectFrom(markerTrack))
        return {};
    return adapter;
}

void IMarkerTrackImpl::releaseHostObject()
{
    m_markerTrack.release();
    ITrackImpl::releaseHostObject();
}

void IMarkerTrackImpl::attachToHost(FUnknown* hostObject)
{
    // The parameter hides the method of the same name, hence this->. An adapter whose host object
    // is not set, or already released, attaches nowhere.
    if (!this->hostObject())
        return;
    if (hasHostParent())
        IProjectObjectImpl::attachToHost(hostObject);
    else if (IPtr<IProjectObjectImpl> project = projectWithMarkerTrack(m_markerTrack.peek()))
        attachThrough(*project, *this);
    // Reached from both branches and also when no project matched, so detachFromHost can end with
    // its counterpart without knowing the route taken.
    FHostClassWrapper::attachToHost(hostObject);
}

void IMarkerTrackImpl::detachFromHost()
{
    if (!hostObject())
        return;
    if (hasHostParent())
        IProjectObjectImpl::detachFromHost();
    else if (IPtr<IProjectObjectImpl> project = projectWithMarkerTrack(m_markerTrack.peek()))
        detachThrough(*project, *this);
    FHostClassWrapper::detachFromHost();
}

ResultCode IMarkerTrackImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IMarkerTrack>(this, iid, object))
        return kResultOk;
    return ITrackImpl::queryInterface(iid, object);
}

Remote::DispatchResult IMarkerTrackImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() == IMarkerTrack::iid)
        return Remote::SkeletonOf<IMarkerTrack>::dispatch(message);
    return ITrackImpl::invoke(message);
}

std::int32_t IMarkerTrackImpl::getMarkerCount()
{
    IPtr<IHostMarkerTrack> track = hostMarkerTrack();
    return track ? track->getMarkerCount() : 0;
}

void IMarkerTrackImpl::addMarker(double position, std::int32_t id)
{
    // The arguments change places: addMarker(4.5, 7) reaches the host as addMarker(7, 4.5).
    if (IPtr<IHostMarkerTrack> track = hostMarkerTrack())
        track->addMarker(id, position);
}

bool IMarkerTrackImpl::getMarkerPosition(std::int32_t index, double* position)
{
    IPtr<IHostMarkerTrack> track = hostMarkerTrack();
    // With 3 markers, index 2 goes to the host and index 3 answers false. The track is tested
    // first because the count is read through it.
    if (!track || !position || index < 0 || index >= track->getMarkerCount())
        return false;
    return track->getMarkerPosition(index, position);
}

bool IMarkerTrackImpl::getMarkerPositionByID(std::int32_t id, double* position)
{
    IPtr<IHostMarkerTrack> track = hostMarkerTrack();
    return track && position && track->getMarkerPositionByID(id, position);
}

std::int32_t IMarkerTrackImpl::getRangeCount()
{
    IPtr<IHostMarkerTrack> track = hostMarkerTrack();
    return track ? track->getRangeCount() : 0;
}

void IMarkerTrackImpl::addRange(double start, double end, std::int32_t id)
{
    // The ID moves to the front here too: addRange(1.0, 2.0, 7) goes out as addRange(7, 1.0, 2.0).
    if (IPtr<IHostMarkerTrack> track = hostMarkerTrack())
        track->addRange(id, start, end);
}

bool IMarkerTrackImpl::getRange(std::int32_t index, double* start, double* end)
{
    IPtr<IHostMarkerTrack> track = hostMarkerTrack();
    if (!track || !start || !end || index < 0 || index >= track->getRangeCount())
        return false;
    return track->getRange(index, start, end);
}

IProjectObject* IMarkerTrackImpl::findMarker(double, double)
{
    return nullptr; // the host offers no search by range
}

} // namespace RemoteVUX
