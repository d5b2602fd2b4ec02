#pragma once

#include "core/base/IPtr.h"
#include "project/detail/HeldInterface.h"
#include "project/hostapi/IHostTrack.h"
#include "project/objects/IProjectObjectImpl.h"
#include "remote/interfaces/HostInterfaces.h"

#include <cstdint>

namespace RemoteVUX {

// Serves IMarkerObject (and IProjectObject through its base) for one marker of a host marker
// track. The ID comes from the host's marker; setMarkerID is accepted and changes nothing. Without
// a host marker (none given, or released when the host said it goes away) getMarkerID answers -1.
//
// Threads: calls on any call thread; the host marker is held under its own lock.
class IMarkerObjectImpl : public IProjectObjectImpl, public Remote::SkeletonOf<IMarkerObject> {
    DECLARE_FOBJECT_CLASS(IMarkerObjectImpl, IProjectObjectImpl, "IMarkerObjectImpl")
    DECLARE_FOBJECT_REFCOUNT(IProjectObjectImpl)

    static constexpr std::int32_t kNoMarkerID = -1;

    // A published adapter of the host marker (a reference added), whose host object is the host
    // project-object interface queried from the marker; one reference for the caller. Null for a
    // null marker or once the local node no longer takes objects.
    [[nodiscard]] static IPtr<IMarkerObjectImpl> create(IHostMarker* marker);

    explicit IMarkerObjectImpl(IPtr<IHostMarker> marker);

    [[nodiscard]] IPtr<IHostMarker> hostMarker() const { return m_marker.get(); }

    // FHostClassWrapper: the host marker, then the host object.
    void releaseHostObject() override;

    // Remote::Object: IMarkerObject, then IProjectObject.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    // IMarkerObject
    std::int32_t getMarkerID() override;
    void setMarkerID(IProjectContext* context, std::int32_t id, IProjectEdit* edit) override;

protected:
    ~IMarkerObjectImpl() override;

private:
    Project::detail::HeldInterface<IHostMarker> m_marker;
};

} // namespace RemoteVUX
