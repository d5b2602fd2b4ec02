#pragma once

#include "core/base/IPtr.h"
#include "project/detail/HeldInterface.h"
#include "project/hostapi/IHostTrack.h"
#include "project/objects/IProjectObjectImpl.h"
#include "remote/interfaces/HostInterfaces.h"

#include <cstdint>

namespace RemoteVUX {

// Serves ITempoObject (and IProjectObject through its base) for one event of a host tempo track.
// The tempo and the type come from the host's tempo event; the setters are accepted and change
// nothing. Without a host tempo event (none given, or released when the host said it goes away)
// getTempo answers 0.0 and getType -1.
//
// Threads: calls on any call thread; the host event is held under its own lock.
class ITempoObjectImpl : public IProjectObjectImpl, public Remote::SkeletonOf<ITempoObject> {
    DECLARE_FOBJECT_CLASS(ITempoObjectImpl, IProjectObjectImpl, "ITempoObjectImpl")
    DECLARE_FOBJECT_REFCOUNT(IProjectObjectImpl)

    static constexpr std::int32_t kNoType = -1;

    // A published adapter of the host tempo event (a reference added), whose host object is the
    // host project-object interface queried from the event; one reference for the caller. Null
    // for a null event or once the local node no longer takes objects.
    [[nodiscard]] static IPtr<ITempoObjectImpl> create(IHostTempoEvent* event);

    explicit ITempoObjectImpl(IPtr<IHostTempoEvent> event);

    [[nodiscard]] IPtr<IHostTempoEvent> hostTempoEvent() const { return m_event.get(); }

    // FHostClassWrapper: the host tempo event, then the host object.
    void releaseHostObject() override;

    // Remote::Object: ITempoObject, then IProjectObject.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    // ITempoObject
    float getTempo() override;
    void setTempo(IProjectContext* context, float tempo, IProjectEdit* edit) override;
    std::int32_t getType() override;
    void setType(IProjectContext* context, std::int32_t type, IProjectEdit* edit) override;

protected:
    ~ITempoObjectImpl() override;

private:
    Project::detail::HeldInterface<IHostTempoEvent> m_event;
};

} // namespace RemoteVUX
