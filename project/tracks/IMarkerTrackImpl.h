#pragma once

#include "core/base/IPtr.h"
#include "project/detail/HeldInterface.h"
#include "project/hostapi/IHostTrack.h"
#include "project/tracks/ITrackImpl.h"
#include "remote/interfaces/HostInterfaces.h"

#include <cstdint>

namespace RemoteVUX {

// Serves IMarkerTrack (and ITrack, IProjectObject through its bases) for the marker track of a
// host project. Methods 0 to 6 call the host marker track: a marker or range is added as (ID,
// position) or (ID, start, end), the host's order, and positions come back through the
// by-reference doubles. An index below 0 or not below the host's count never reaches the host: the
// answer is false and the doubles keep their values. findMarker answers null. Without a host
// marker track the getters answer 0 or false and the adding methods do nothing.
//
// Attaching: a marker track with a parent attaches as any project object does (through its
// project, when it is in one); one without parent goes to the first project adapter whose host
// project answers this very marker track. Either way it is registered at the host's update handler
// as well, so a marker track of a project is followed both through its project and directly.
//
// Threads: calls on any call thread; the host interfaces are held under their own locks.
class IMarkerTrackImpl : public ITrackImpl, public Remote::SkeletonOf<IMarkerTrack> {
    DECLARE_FOBJECT_CLASS(IMarkerTrackImpl, ITrackImpl, "IMarkerTrackImpl")
    DECLARE_FOBJECT_REFCOUNT(ITrackImpl)

    // Keeps the host marker track (a reference added) and the host track interface queried from
    // it. Neither host object nor published yet: create does both (or the project adapter, which
    // sets the host object queried from the marker track itself).
    explicit IMarkerTrackImpl(IHostMarkerTrack* markerTrack);

    // A published adapter of the host marker track whose host object is the host project-object
    // interface queried from it; one reference for the caller. Null for a null marker track or once
    // the local node no longer takes objects.
    [[nodiscard]] static IPtr<IMarkerTrackImpl> create(IHostMarkerTrack* markerTrack);

    // The host marker track with a reference of the caller's own; null when there is none.
    [[nodiscard]] IPtr<IHostMarkerTrack> hostMarkerTrack() const { return m_markerTrack.get(); }

    // FHostClassWrapper: the host marker track, the host track, then the host object.
    void releaseHostObject() override;
    void attachToHost(FUnknown* hostObject) override;
    void detachFromHost() override;

    // Remote::Object: IMarkerTrack, then ITrack, then IProjectObject.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    // IMarkerTrack
    std::int32_t getMarkerCount() override;
    void addMarker(double position, std::int32_t id) override;
    bool getMarkerPosition(std::int32_t index, double* position) override;
    bool getMarkerPositionByID(std::int32_t id, double* position) override;
    std::int32_t getRangeCount() override;
    void addRange(double start, double end, std::int32_t id) override;
    bool getRange(std::int32_t index, double* start, double* end) override;
    IProjectObject* findMarker(double start, double end) override;

protected:
    ~IMarkerTrackImpl() override;

private:
    Project::detail::HeldInterface<IHostMarkerTrack> m_markerTrack;
};

} // namespace RemoteVUX
