#pragma once

#include "core/base/IPtr.h"
#include "project/detail/HeldInterface.h"
#include "project/hostapi/IHostTrack.h"
#include "project/objects/IProjectObjectImpl.h"
#include "remote/interfaces/HostInterfaces.h"

#include <cstdint>

namespace RemoteVUX {

// Serves ITrack (and IProjectObject through its base) for one track of a host project. Besides the
// host project-object interface of its base it keeps the host track interface of the same object
// and forwards the track methods to it. Without a host track (none given, or released when the
// host said the track goes away) every method answers its default: null, 0, or 1 for the flag
// methods and setTrackFlags, which never reach the host.
//
// Threads: calls on any call thread; the host track is held under its own lock, so a going-away
// message may release it meanwhile.
class ITrackImpl : public IProjectObjectImpl, public Remote::SkeletonOf<ITrack> {
    DECLARE_FOBJECT_CLASS(ITrackImpl, IProjectObjectImpl, "ITrackImpl")
    DECLARE_FOBJECT_REFCOUNT(IProjectObjectImpl)

    // What setTrackFlags answers (false): the host's track flags are not set from outside.
    static constexpr std::int32_t kTrackFlagsNotSet = 1;
    // What setFlag and getFlag answer without host track or name.
    static constexpr std::int32_t kNoFlag = 1;

    // A published adapter of the host track (a reference added), whose host object is the host
    // project-object interface queried from the track; one reference for the caller. Null for a
    // null track or once the local node no longer takes objects.
    [[nodiscard]] static IPtr<ITrackImpl> create(IHostTrack* track);

    // Keeps the given reference to the host track (which may be null). The creator then sets the
    // host object and publishes the adapter.
    explicit ITrackImpl(IPtr<IHostTrack> track);

    // The host track with a reference of the caller's own; null when there is none.
    [[nodiscard]] IPtr<IHostTrack> hostTrack() const { return m_track.get(); }

    // FHostClassWrapper: the host track, then the host object.
    void releaseHostObject() override;

    // Remote::Object: ITrack, then IProjectObject.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    // ITrack
    IValue2* getValue(CmString* name) override;
    std::int32_t getTrackFlags() override;
    std::int32_t setTrackFlags(IProjectContext* context, std::int32_t value, IProjectEdit* edit) override;
    DirtyRange* getDirtyRange() override;
    IPlaybackIterator* getPlaybackIterator() override;
    std::int32_t setFlag(CmString* name, bool state) override;
    std::int32_t getFlag(CmString* name) override;
    IDevice2* getChannelDevice() override;

protected:
    ~ITrackImpl() override;

    // Lets go of the host track alone.
    void releaseHostTrack() { m_track.release(); }
    // Sets the host object queried from a typed host interface of the same object and publishes
    // the adapter; false when the local node no longer takes objects.
    [[nodiscard]] bool takeHostObjectFrom(FUnknown* typed);

private:
    Project::detail::HeldInterface<IHostTrack> m_track;
};

} // namespace RemoteVUX
