#pragma once

#include "core/base/IPtr.h"
#include "plugin/hostapi/IHostTransport.h"
#include "plugin/transport/TransportBridges.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/objects/Object.h"

#include <cstdint>
#include <mutex>
#include <vector>

class IHostClasses;

namespace RemoteVUX {

// The remote face of the host's transport, one per client request. Methods 0 to 27 are forwarded
// one to one to the host transport (method 14 answers 0.0 whatever the host says); without a host
// transport the getters answer false or 0.0 and the rest does nothing. Method 30 adapts a named
// transport value (a time value when the host's value offers a time). The client's slaves and
// displays are kept here, each with the bridge that serves it, until the client removes them,
// their proxy ends or this adapter goes; every bridge is dropped exactly once.
//
// Threads: WebSocket calls run the registering methods on the main thread, binary calls on the
// worker that carries them: the registries are guarded by one recursive lock, which is never held
// while a client is called. A proxy's end told on another thread than the main thread is handled
// on the main thread (kDropMessage), so that a bridge never leaves the timer thread from within a
// tick. Lock order: the registry lock before the host's locks, the update handler's and the timer
// lock.
class ITransportDeviceImpl : public Remote::Object, public ITransportDeviceSkeleton {
    DECLARE_FOBJECT_CLASS(ITransportDeviceImpl, Remote::Object, "ITransportDeviceImpl")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    static constexpr const char* kDropMessage = "DropEndedProxies";
    // Bit n for method n: the methods that run on the main thread when they arrive over WebSocket.
    static constexpr std::uint64_t kMainThreadMethods = 0x1FAAA934Bull;

    // Publishes itself and asks the host classes (may be null) for the host transport.
    explicit ITransportDeviceImpl(IHostClasses* classes);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    [[nodiscard]] bool needsMainThread(const FUID& iid, std::int32_t dispatchID) const override;
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override;

    // The end of a slave or display proxy (messages 2 and 3) drops it; other messages are ignored.
    using Remote::Object::update;
    void update(FUnknown* changed, std::int32_t message) override;
    [[nodiscard]] bool handleMessage(IMessage2& message) override;

    bool start() override;
    bool stop() override;
    bool isPlaying() override;
    bool record(bool on) override;
    bool isRecording() override;
    double getPosition() override;
    void setPosition(double position) override;
    double getLoopStart() override;
    void setLoopStart(double position) override;
    void setLoop(double start, double end) override;
    double getLoopEnd() override;
    double getLength() override;
    void setCycle(bool on) override;
    bool isCycle() override;
    double getUnnamed14() override;
    void setTempo(double tempo) override;
    bool isMetronomeOn() override;
    void setMetronomeOn(bool on) override;
    double getPreRollTime() override;
    void setPreRollTime(double seconds) override;
    bool isPreRollOn() override;
    void setPreRollOn(bool on) override;
    bool isPrecountOn() override;
    void setPrecountOn(bool on) override;
    bool isPunchIn() override;
    void setPunchIn(bool on) override;
    bool isPunchOut() override;
    void setPunchOut(bool on) override;
    void addSlave(ITransportSlave* slave, double value) override;
    void removeSlave(ITransportSlave* slave) override;
    IValue2* getTransportValue(CmString* name) override;
    void addDisplay(ITransportDisplay* display) override;
    void removeDisplay(ITransportDisplay* display) override;

    [[nodiscard]] std::size_t countSlaves() const;
    [[nodiscard]] std::size_t countDisplays() const;
    [[nodiscard]] bool hasHostTransport() const { return m_host != nullptr; }

protected:
    ~ITransportDeviceImpl() override;

private:
    struct SlaveEntry {
        IPtr<ITransportSlave> slave;
        IPtr<TransportSlaveBridge> bridge;
        // The object behind the proxy, whose end this adapter follows, or empty. Held: it cannot
        // go while registered here, and it is let go with the entry.
        IPtr<FObject> proxy;
    };
    struct DisplayEntry {
        IPtr<ITransportDisplay> display;
        IPtr<TransportDisplayBridge> bridge;
        IPtr<FObject> proxy; // as a slave's
    };

    // Drops the proxy's slave and display, if registered (the main thread).
    void dropEnded(FUnknown* proxy);
    // Under m_proxyLock: follows the end of the object behind a client proxy (empty when it is
    // none); stops following it.
    IPtr<FObject> follow(FUnknown* client);
    void unfollow(IPtr<FObject>& proxy);

    IPtr<IHostTransport> m_host;
    IHostClasses* const m_classes; // not counted
    mutable std::recursive_mutex m_lock;
    std::vector<SlaveEntry> m_slaves;
    std::vector<DisplayEntry> m_displays;
    // Guards the registries' changes (made under both locks) and the adding and removal of this
    // adapter as the proxies' dependent; held only around those.
    std::mutex m_proxyLock;
    // Proxies whose end was told off the main thread, waiting for kDropMessage.
    std::mutex m_endedLock;
    std::vector<IPtr<FUnknown>> m_ended;
};

} // namespace RemoteVUX
