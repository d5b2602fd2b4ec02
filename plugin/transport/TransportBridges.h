#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "objects/CmObject.h"
#include "plugin/ITimerCallback.h"
#include "plugin/hostapi/IHostTransport.h"
#include "remote/interfaces/HostInterfaces.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

class IHostClasses;
class IValue2;

namespace RemoteVUX {

// Listens to the host's transport for one client slave: the host calls its host-side slave
// interface on the host's own thread, which only marks what happened; the next tick of the timer
// thread sends it on to the client. Several notices of one kind between two ticks become one call,
// and of several located positions only the last is sent. The five switch values ("cycle",
// "record", "preRoll", "metronomeOn", "precountOn") are followed through the host's update handler
// and sent at once, on the thread that tells of the change.
//
// A tick sends, in this order: stopped, started, cycle jump, the located position, then the loop
// range (which the host gives on its transport thread: it waits for the tick too, so that nothing is
// sent to a client from the host's thread).
//
// Threads: host calls from any thread (atomics and one short lock, never a client); ticks on the
// timer thread; switch notices on the thread that delivers them. close() on the thread that drops
// the bridge, after the host gave it up.
class TransportSlaveBridge : public FObject, public IHostTransportSlave, public ITimerCallback {
    DECLARE_FOBJECT_CLASS(TransportSlaveBridge, FObject, "TransportSlaveBridge")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    // The switch values, in the order of the client's methods 5 to 9.
    static constexpr std::array<const char*, 5> kSwitchNames { "cycle", "record", "preRoll", "metronomeOn",
        "precountOn" };

    // Follows the switch values of the observers' value container (when there are host classes,
    // an update handler and a container) and joins the timer thread. Holds a reference to the
    // client's slave.
    TransportSlaveBridge(RemoteVUX::ITransportSlave* slave, IHostTransportObservers* observers, IHostClasses* classes,
        double registrationValue);

    // Leaves the timer thread and stops following the values; nothing is sent afterwards. Called
    // once the host gave the bridge up; again does nothing.
    void close();

    // The host's slave interface.
    void transportStarted() override;
    void transportStopped() override;
    void transportLocated(double position) override;
    void loopChanged(double start, double end, double position) override;
    void cycleJumped() override;
    [[nodiscard]] double getRegistrationValue() override { return m_registrationValue; }

    // A change of a switch value (message 1): the client is told its state (integer value not 0).
    using FObject::update;
    void update(FUnknown* changed, std::int32_t message) override;

    void onTimer() override;
    void timerStopped() override { }

protected:
    ~TransportSlaveBridge() override;

private:
    enum Pending : std::uint32_t {
        kLocated = 1u << 0,
        kStarted = 1u << 1,
        kStopped = 1u << 2,
        kCycleJumped = 1u << 3,
        kLoop = 1u << 4,
    };
    // Clears the bit; true when it was set.
    [[nodiscard]] bool take(Pending bit) { return (m_pending.fetch_and(~bit) & bit) != 0; }

    const IPtr<RemoteVUX::ITransportSlave> m_slave;
    IHostClasses* const m_classes; // not counted
    const double m_registrationValue;
    std::atomic<std::uint32_t> m_pending { 0 };
    std::atomic<double> m_located { 0.0 };
    std::mutex m_lock;
    // Guarded by m_lock.
    std::array<double, 3> m_loop {};
    std::array<IPtr<::IValue2>, 5> m_values;
    bool m_closed = false;
};

// Ties one client display to the process's transport display while it is registered.
class TransportDisplayBridge : public FObject {
    DECLARE_FOBJECT_CLASS(TransportDisplayBridge, FObject, "TransportDisplayBridge")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    // Holds a reference to the display.
    explicit TransportDisplayBridge(RemoteVUX::ITransportDisplay* display);

protected:
    // Takes the display out of the transport display.
    ~TransportDisplayBridge() override;

private:
    const IPtr<RemoteVUX::ITransportDisplay> m_display;
};

// The one transport display of the process while any client display is registered: the host tells
// it the display position on the host's thread, and each tick in which that position changed sends
// the position with the texts of "time" and "time2" to every client display. It is registered with
// the host on the main thread ("RegisterWithTransport") and taken back there once its list is empty
// ("UnregisterWithTransport"); a display added while that message waits keeps it registered, and a
// second such message finds nothing to do.
//
// Threads: instance, addDisplay and removeDisplay from any thread, under the process's display lock;
// the messages on the main thread; ticks on the timer thread, which call the client displays outside
// the display lock. Lock order: the timer lock before the display lock; the host is never called
// and the timer thread never joined or left with the display lock held.
class RemoteTransportDisplay : public CmObject, public IHostTransportDisplay, public ITimerCallback {
    DECLARE_FOBJECT_CLASS(RemoteTransportDisplay, CmObject, "RemoteTransportDisplay")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    static constexpr const char* kRegisterMessage = "RegisterWithTransport";
    static constexpr const char* kUnregisterMessage = "UnregisterWithTransport";
    // The longest time text read from the host, in UTF-16 units with the terminator.
    static constexpr std::int32_t kMaxTextUnits = 256;

    // The instance, made on first use from the observers (a reference held) and the host classes;
    // the arguments count only then. Borrowed; null when there is none and none can be made.
    [[nodiscard]] static RemoteTransportDisplay* instance(IHostTransportObservers* observers, IHostClasses* classes);
    // The instance if there is one, with a reference for the caller.
    [[nodiscard]] static IPtr<RemoteTransportDisplay> current();

    // Appends the display (borrowed: its bridge holds it) and lets the next tick send to every
    // display.
    void addDisplay(RemoteVUX::ITransportDisplay* display);
    // Takes the display out of the instance's list; an empty list posts kUnregisterMessage.
    static void removeDisplay(RemoteVUX::ITransportDisplay* display);

    [[nodiscard]] std::size_t countDisplays() const;
    [[nodiscard]] bool isRegistered() const;

    // The host's display interface: the position to show.
    void displayPosition(double position) override;

    [[nodiscard]] bool handleMessage(IMessage2& message) override;

    void onTimer() override;
    // The timer thread forgot it: the next display added joins it again.
    void timerStopped() override;

protected:
    ~RemoteTransportDisplay() override;

private:
    RemoteTransportDisplay(IHostTransportObservers* observers);

    const IPtr<IHostTransportObservers> m_observers;
    IPtr<::IValue2> m_time;
    IPtr<::IValue2> m_time2;
    std::atomic<double> m_current { -1.0 };
    std::atomic<double> m_lastPushed { -1.0 };
    // Guarded by the display lock.
    std::vector<RemoteVUX::ITransportDisplay*> m_displays;
    bool m_registered = false;
    bool m_ended = false;
    bool m_ticking = false;
};

} // namespace RemoteVUX
