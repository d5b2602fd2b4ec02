/*
 * Lets remote callers read and steer a host project's tempo track, each call going straight to the
 * host while it is held. Calls enter at invoke, which keeps those for ITempoTrack and passes the
 * rest to ITrackImpl. The delicate part is attaching: a track with a parent goes through the base
 * class alone, one without is matched to a project by its tempo track and registered directly as
 * well. Detaching follows the parent as it is at that moment, so it cannot rely on the route
 * attaching took.
 */
#include "project/tracks/ITempoTrackImpl.h"

namespace RemoteVUX {

using Project::detail::queryHost;

ITempoTrackImpl::ITempoTrackImpl(IHostTempoTrack* tempoTrack)
    : ITrackImpl(queryHost<IHostTrack>(tempoTrack))
    , m_tempoTrack(IPtr<IHostTempoTrack>(tempoTrack))
{ }

ITempoTrackImpl::~ITempoTrackImpl()
{
    // Must run before the releases below: it returns at once without a host object, and it looks
    // up the project of a parentless track through m_tempoTrack.
    ITempoTrackImpl::detachFromHost();
    m_tempoTrack.release();
    // Calls past ITrackImpl, whose version would let go of the host track before the host object.
    IProjectObjectImpl::releaseHostObject();
    releaseHostTrack();
}

IPtr<ITempoTrackImpl> ITempoTrackImpl::create(IHostTempoTrack* tempoTrack)
{
    if (!tempoTrack)
        return {};
    auto adapter = makeObject<ITempoTrackImpl>(tempoTrack);
    if (!adapter->takeHostObjectFrom(tempoTrack))
        return {};
    return adapter;
}

void ITempoTrackImpl::releaseHostObject()
{
    m_tempoTrack.release();
    ITrackImpl::releaseHostObject();
}

void ITempoTrackImpl::attachToHost(FUnknown* hostObject)
{
    if (!this->hostObject())
        return;
    // Leaves early so that a track with a parent gets no direct registration on top of the one its
    // base makes; only parentless tracks reach the last line.
    if (hasHostParent()) {
        IProjectObjectImpl::attachToHost(hostObject);
        return;
    }
    // No matching project is not a failure: the direct registration below still follows.
    if (IPtr<IProjectObjectImpl> project = projectWithTempoTrack(m_tempoTrack.peek()))
        attachThrough(*project, *this);
    FHostClassWrapper::attachToHost(hostObject);
}

void ITempoTrackImpl::detachFromHost()
{
    if (!hostObject())
        return;
    if (hasHostParent())
        IProjectObjectImpl::detachFromHost();
    else if (IPtr<IProjectObjectImpl> project = projectWithTempoTrack(m_tempoTrack.peek()))
        detachThrough(*project, *this);
    // Registered directly while it had no parent, it leaves the host's update handler whatever
    // the host says of its parent now: no registration outlives the adapter.
    FHostClassWrapper::detachFromHost();
}

ResultCode ITempoTrackImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<ITempoTrack>(this, iid, object))
        return kResultOk;
    return ITrackImpl::queryInterface(iid, object);
}

Remote::DispatchResult ITempoTrackImpl::invoke(Remote::DispatchMessage& message)
{
    if (message.getInterfaceID() == ITempoTrack::iid)
        return Remote::SkeletonOf<ITempoTrack>::dispatch(message);
    return ITrackImpl::invoke(message);
}

float ITempoTrackImpl::getTempoAtTime(double position)
{
    // The reference of our own holds the host track for the whole call, whatever releaseHostObject
    // does meanwhile. The other forwarding methods rely on the same pattern.
    IPtr<IHostTempoTrack> track = hostTempoTrack();
    return track ? track->getTempoAtTime(position) : 0.0f;
}

float ITempoTrackImpl::getTempoAtBeat(double position)
{
    IPtr<IHostTempoTrack> track = hostTempoTrack();
    return track ? track->getTempoAtBeat(position) : 0.0f;
}

double ITempoTrackImpl::timeToBeats(double position)
{
    IPtr<IHostTempoTrack> track = hostTempoTrack();
    // A position of 0.0 is also what a caller gets once the host track is gone, so the answer
    // alone does not tell the two apart.
    return track ? track->timeToBeats(position) : 0.0;
}

double ITempoTrackImpl::beatsToTime(double position)
{
    IPtr<IHostTempoTrack> track = hostTempoTrack();
    return track ? track->beatsToTime(position) : 0.0;
}

void ITempoTrackImpl::setStaticTempo(float tempo)
{
    if (IPtr<IHostTempoTrack> track = hostTempoTrack())
        track->setStaticTempo(tempo);
}

float ITempoTrackImpl::getStaticTempo()
{
    IPtr<IHostTempoTrack> track = hostTempoTrack();
    return track ? track->getStaticTempo() : 0.0f;
}

void ITempoTrackImpl::setTempoTrackActive(bool state)
{
    if (IPtr<IHostTempoTrack> track = hostTempoTrack())
        track->setTempoTrackActive(state);
}

bool ITempoTrackImpl::isTempoTrackActive()
{
    IPtr<IHostTempoTrack> track = hostTempoTrack();
    return track && track->isTempoTrackActive();
}

bool ITempoTrackImpl::hasTempoChanged()
{
    IPtr<IHostTempoTrack> track = hostTempoTrack();
    return track && track->hasTempoChanged();
}

} // namespace RemoteVUX
