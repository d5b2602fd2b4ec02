#pragma once

#include "core/base/IPtr.h"
#include "project/detail/HeldInterface.h"
#include "project/hostapi/IHostTrack.h"
#include "project/tracks/ITrackImpl.h"
#include "remote/interfaces/HostInterfaces.h"

namespace RemoteVUX {

// Serves ITempoTrack (and ITrack, IProjectObject through its bases) for the tempo track of a host
// project. Method k hands its argument to operation k + 1 of the host tempo track and answers what
// the host answers; without a host tempo track the getters answer 0.0 or false and the setters do
// nothing.
//
// A host tempo track may have no parent. Such a track is matched to its project through the
// project's own tempo track: attaching hands it to the first project adapter whose host project
// answers this very tempo track, and registers it at the host's update handler as well, matched
// or not. A tempo track with a parent attaches as any project object does (through its project
// alone, when it is in one).
//
// Threads: calls on any call thread; the host interfaces are held under their own locks.
class ITempoTrackImpl : public ITrackImpl, public Remote::SkeletonOf<ITempoTrack> {
    DECLARE_FOBJECT_CLASS(ITempoTrackImpl, ITrackImpl, "ITempoTrackImpl")
    DECLARE_FOBJECT_REFCOUNT(ITrackImpl)

    // Keeps the host tempo track (a reference added) and the host track interface queried from it.
    // Neither host object nor published yet: create does both (or the project adapter, which sets
    // the host object queried from the tempo track itself).
    explicit ITempoTrackImpl(IHostTempoTrack* tempoTrack);

    // A published adapter of the host tempo track whose host object is the host project-object
    // interface queried from it; one reference for the caller. Null for a null tempo track or once
    // the local node no longer takes objects.
    [[nodiscard]] static IPtr<ITempoTrackImpl> create(IHostTempoTrack* tempoTrack);

    // The host tempo track with a reference of the caller's own; null when there is none.
    [[nodiscard]] IPtr<IHostTempoTrack> hostTempoTrack() const { return m_tempoTrack.get(); }

    // FHostClassWrapper: the host tempo track, the host track, then the host object.
    void releaseHostObject() override;
    void attachToHost(FUnknown* hostObject) override;
    void detachFromHost() override;

    // Remote::Object: ITempoTrack, then ITrack, then IProjectObject.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    // ITempoTrack
    float getTempoAtTime(double position) override;
    float getTempoAtBeat(double position) override;
    double timeToBeats(double position) override;
    double beatsToTime(double position) override;
    void setStaticTempo(float tempo) override;
    float getStaticTempo() override;
    void setTempoTrackActive(bool state) override;
    bool isTempoTrackActive() override;
    bool hasTempoChanged() override;

protected:
    ~ITempoTrackImpl() override;

private:
    Project::detail::HeldInterface<IHostTempoTrack> m_tempoTrack;
};

} // namespace RemoteVUX
