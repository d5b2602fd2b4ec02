#pragma once

#include "core/base/IPtr.h"
#include "core/threads/FLock.h"
#include "plugin/ITimerCallback.h"
#include "project/hostapi/IHostProject.h"
#include "project/objects/IProjectObjectImpl.h"
#include "remote/interfaces/HostInterfaces.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class IHostClasses;

namespace RemoteVUX {

// Serves IProject for one host project, shared by every client, and carries the change push of
// the whole project: it alone follows the host project at the host's update handler, and the
// project-object adapters inside the project attach to it instead. A change notice of the host
// project asks each attached adapter's host object whether it changed and marks the ones that did;
// the timer thread then tells their dependents, at most once every kPushIntervalMs and only once
// no notice came for kPushIntervalMs.
//
// Threads: IProject calls on the call threads (getContext on the main thread); change notices on
// the host's thread; the push on the timer thread, which only tries the adapter's lock. Lock order:
// a project-object adapter's own lock before this adapter's lock; no adapter's update runs under
// this adapter's lock. The push is registered and unregistered by a posted message on the main
// thread, never under an adapter's lock: a tick holds the timer's lock while it tells adapters of
// their changes.
class IProjectImpl : public IProjectObjectImpl, public Remote::SkeletonOf<IProject>, public ITimerCallback {
    DECLARE_FOBJECT_CLASS(IProjectImpl, IProjectObjectImpl, "IProjectImpl")
    DECLARE_FOBJECT_REFCOUNT(IProjectObjectImpl)

    static constexpr std::int32_t kPushIntervalMs = 250;
    // The posted message that withdraws a removed project's adapter on the main thread.
    static constexpr const char* kRemovedMessage = "onRemoved";
    // The posted message that registers or unregisters the push on the main thread.
    static constexpr const char* kTimerMessage = "timerChange";
    // The change flag of an object that changed without its content counting as changed.
    static constexpr std::uint32_t kNotContentFlag = 2;

    // A published adapter of the host project (a reference kept until the host lets it go, so a
    // call racing the removal never meets a freed project), one reference for the caller; it stays published when the
    // local node refuses it (then no client reaches it). hostClasses (borrowed) makes the converter; null for none.
    [[nodiscard]] static IPtr<IProjectImpl> create(IHostProject* hostProject, IHostClasses* hostClasses);

    // The host project, or null once the host let it go. Borrowed: for comparing only.
    [[nodiscard]] IHostProject* getHostProject() const;
    // The host project with a reference of the caller's own, or null.
    [[nodiscard]] IPtr<IHostProject> hostProject() const;

    // The host removes the project: every attached adapter and the project's own dependents hear
    // of the end, the host objects are let go, and the adapter is withdrawn on the main thread.
    void prepareRemoval();

    // Whether a clock reading has passed a moment: their difference read as signed 32 bits, so the
    // comparison holds across the clock's wrap.
    [[nodiscard]] static bool hasPassed(std::uint32_t now, std::uint32_t moment)
    {
        return static_cast<std::int32_t>(now - moment) > 0;
    }

    // How many project-object adapters are attached, and whether the push is registered (the
    // registration follows attaching and detaching at the next main-thread pass).
    [[nodiscard]] std::size_t attachedCount() const;
    [[nodiscard]] bool isTimerRegistered() const;

    // FHostClassWrapper / IProjectObjectImpl
    void releaseHostObject() override;
    void attachToHost(FUnknown* hostObject) override;
    void detachFromHost() override;
    using IProjectObjectImpl::update;
    void update(FUnknown* changed, std::int32_t message) override;

    // Remote::Object: never bound to a client node.
    void setOwnerNode(const FUID& nodeID) override;
    [[nodiscard]] bool needsMainThread(const FUID& iid, std::int32_t dispatchID) const override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    [[nodiscard]] bool handleMessage(IMessage2& message) override;

    // IProject
    double readDouble() override;
    void writeDouble(double value) override;
    void trigger() override;
    void sendText(CmString* text) override;
    double readFloat() override;
    std::int64_t readInteger() override;
    IProjectContext* getContext(FUnknown* object) override;
    ITempoTrack* getTempoTrack() override;
    IMarkerTrack* getMarkerTrack() override;
    double convert(double value) override;

    // ITimerCallback
    void onTimer() override;
    void timerStopped() override;

    IProjectImpl(IHostProject* hostProject, IHostClasses* hostClasses);

protected:
    ~IProjectImpl() override;

    void attachObject(IProjectObjectImpl& object) override;
    void detachObject(IProjectObjectImpl& object) override;
    // The host project's tempo and marker tracks as it hands them out (borrowed), so that a track
    // without parent finds its project.
    [[nodiscard]] FUnknown* projectTempoTrack() override;
    [[nodiscard]] FUnknown* projectMarkerTrack() override;

private:
    void forgetHostProject();
    // The push is wanted (or no longer): the registration follows on the main thread.
    void registerTimer();
    void unregisterTimer();
    void postTimerChange();
    // Registers or unregisters the push as it is wanted.
    void applyTimerChange();
    // Whether the adapter is a tempo-track adapter whose host tempo track reports a change.
    [[nodiscard]] static bool tempoChanged(IProjectObjectImpl& adapter);

    // Serialises the registration of the push; taken under no other lock.
    std::mutex m_timerLock;
    std::atomic<bool> m_timerWanted { false };
    std::atomic<bool> m_timerRegistered { false };
    std::atomic<std::uint32_t> m_nextPushTime { 0 };
    mutable FLock m_lock { "FLock" };
    mutable std::mutex m_hostProjectLock;
    IPtr<IHostProject> m_hostProject;
    IHostClasses* m_hostClasses = nullptr;
    std::vector<IPtr<IProjectObjectImpl>> m_attachedObjects;
    // Guarded by m_lock.
    IPtr<IHostProjectConverter> m_converter;
};

} // namespace RemoteVUX
