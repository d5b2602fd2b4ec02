#pragma once

#include "core/base/IPtr.h"
#include "core/threads/FLock.h"
#include "objects/IValue2.h"
#include "plugin/FHostClassWrapper.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/stubs/RemoteInterface.h"

#include <cstdint>

class IHostClasses;
class IHostTime;

namespace RemoteVUX {

// The remote face of one host value: every method of the remote value interface is forwarded to
// the host's value, and once a client named an update target (its IRemoteValueUpdate), the value's
// state is pushed to that target whenever the host reports a change. Pushes leave from the shared
// push thread (RemoteValueUpdater.h): at most one waits per value, changes in between are merged
// into it, and a value is queued at most once per kPushIntervalMs; a change that comes sooner is
// tried again through the message kUpdateMessage on a later main-thread pass, so the last state
// always reaches the client.
//
// Without a host value (none made, or the host's went away) the getters answer 0, 0.0, false or an
// empty text (the unnamed method 6 answers 1, getTag -1, isEnabled true) and the setters do nothing.
// A host value that goes away tells the target valueRemoved and ends the pushes.
//
// Threads: remote methods on the calling worker thread or, for the methods of kMainThreadMethods
// over WebSocket, on the main thread; change notices and kUpdateMessage on the main thread; pushes
// on the push thread. Lock order: the wrapper's lock, then the value's lock, then the updater's.
// No client is called with the value's lock held.
class IValue2Impl : public FHostClassWrapper, public Remote::SkeletonOf<IValue2> {
    DECLARE_FOBJECT_CLASS(IValue2Impl, FHostClassWrapper, "IValue2Impl")
    DECLARE_FOBJECT_REFCOUNT(FHostClassWrapper)

    static constexpr std::int32_t kPushIntervalMs = 32;
    static constexpr const char* kUpdateMessage = "MsgUpdate";
    // Bit n - 1 for method n (1 to 29): the setters, resetToDefault, setDefaultFloat and
    // setUpdateTarget run on the main thread when they arrive over WebSocket.
    static constexpr std::uint32_t kMainThreadMethods = 0x19D97505;
    static constexpr std::int32_t kMethodCount = 30;
    // The longest text asked of the host's value (UTF-16 units with the terminator).
    static constexpr std::int32_t kMaxTextUnits = 64 * 1024;

    // Adapts a host value for a bridge: keeps it (a reference added), publishes the adapter and
    // follows the value through the host's update handler. An object without the host's value
    // interfaces gives an adapter without host value.
    explicit IValue2Impl(FUnknown* hostValue);
    // The root class: asks the host's class maker for a new value (the host value interface's ID as
    // class ID) and keeps the reference it came with. Neither published nor attached here: the
    // remote factory publishes it, and naming an update target attaches it.
    explicit IValue2Impl(IHostClasses* classes);

    // Whether initialize switched the main-thread method set on (off at load).
    static void setMainThreadMethodsEnabled(bool enabled);
    [[nodiscard]] static bool areMainThreadMethodsEnabled();

    // The remote value interface and the dispatch part; other IDs through the base.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // True for the remote value interface's methods of kMainThreadMethods, once switched on.
    [[nodiscard]] bool needsMainThread(const FUID& iid, std::int32_t dispatchID) const override;
    // Calls for the remote value interface go to the dispatcher; other interfaces 3.
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    // FHostClassWrapper: the host value (borrowed), identity by the host's value interface.
    [[nodiscard]] FUnknown* getHostObject() override;
    [[nodiscard]] bool isHostObject(FUnknown* changed) override;
    void releaseHostObject() override;

    // Change notices from the host (main thread) and from the update target (its going away).
    using FHostClassWrapper::update;
    void update(FUnknown* changed, std::int32_t message) override;
    // kUpdateMessage: the change is tried again; other messages go to the base.
    [[nodiscard]] bool handleMessage(IMessage2& message) override;

    // The remote value interface (texts are new objects for the caller).
    CmString* getText() override;
    void setText(CmString* text, std::int64_t notify) override;
    std::int64_t getValue() override;
    void setValue(std::int64_t value) override;
    std::int64_t getMin() override;
    std::int64_t getMax() override;
    // The host value's type.
    std::int64_t getUnnamed6() override;
    std::int64_t getTag() override;
    // Switches the host value's change messages on or off.
    void setUnnamed8(bool state) override;
    void setEnabled(bool enabled) override;
    bool isEnabled() override;
    void setEditing(bool begin) override;
    // Whether an edit is open.
    bool getUnnamed12() override;
    void setValueNotify(std::int64_t value, std::int64_t notify) override;
    void setMin(std::int64_t minimum) override;
    void setMax(std::int64_t maximum) override;
    double getValueFloat() override;
    void setValueFloat(double value, std::int64_t notify) override;
    double getMinFloat() override;
    double getMaxFloat() override;
    void setMinFloat(double minimum) override;
    void setMaxFloat(double maximum) override;
    double getNormalized() override;
    // Forwards, then pushes the state even when the host reports no change.
    void setNormalized(double value, std::int64_t notify) override;
    bool resetToDefault() override;
    bool setDefaultFloat(double value) override;
    // The default, or 0.0 when the value has none.
    double getDefaultFloat() override;
    bool getStateFlag(std::int64_t kind) override;
    void setStateFlag(std::int64_t kind, std::int64_t on) override;
    // The client object told of changes (one that answers IRemoteValueUpdate; anything else clears
    // the target), or null. A new target gets the current state at once.
    void setUpdateTarget(FUnknown* target) override;

    // One push to the update target, if there is one (the push thread).
    void push();

protected:
    ~IValue2Impl() override;

    // Guards the host value, the target and the push state.
    mutable FLock m_valueLock { "IValue2Impl" };

    // The host value and its full interface, each with a reference, or empty.
    [[nodiscard]] IPtr<::IParameter> heldValue() const;
    [[nodiscard]] IPtr<::IValue2> fullValue() const;

private:
    // Queues the value for a push or, within kPushIntervalMs of the last queuing or with the ring
    // full, posts kUpdateMessage; false when it posted.
    [[nodiscard]] bool changeFromHost();
    void postUpdateMessage();
    // A going-away notice: of the host value (the target is told valueRemoved) or of the target.
    void targetGoes(FUnknown* changed, ::IParameter* changedValue);

    IPtr<::IParameter> m_hostValue;
    IPtr<IRemoteValueUpdate> m_updateTarget;
    // The object behind the target whose going away clears it (this adapter is its dependent).
    IPtr<FObject> m_targetObject;
    bool m_pushPending = false;
    std::uint32_t m_lastQueueTimeMs = 0;
    // The updater this value counted itself as a user of (0: none).
    std::uint64_t m_countedUpdater = 0;
};

// A host time value: its normalized value is the host's time divided by the value's float
// maximum (0.0 for a maximum of 0), and setting it sets that time. Without the host's time
// interface or value interface it behaves as any value.
class TimeValueImpl : public IValue2Impl {
    DECLARE_FOBJECT_CLASS(TimeValueImpl, IValue2Impl, "TimeValueImpl")

    explicit TimeValueImpl(FUnknown* hostValue);

    double getNormalized() override;
    void setNormalized(double value, std::int64_t notify) override;
    // Lets go of the time interfaces too.
    void releaseHostObject() override;

protected:
    ~TimeValueImpl() override;

private:
    IPtr<IHostTime> m_hostTime;
    IPtr<::IValue2> m_timeValue;
};

} // namespace RemoteVUX
