#pragma once

#include "core/base/FObject.h"
#include "core/base/IPtr.h"
#include "plugin/ITimerCallback.h"

#include <array>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

class IHostArranger;
class IHostClasses;
class IValue2;

namespace RemoteVUX {

class IArrangerSlave;

// Serves one client slave of an arranger adapter: change codes are queued in a ring of kSlots
// slots (at most kSlots - 1 wait; a code that finds the ring full is dropped, those queued stay)
// and handed to the slave from the shared push thread's ticks. The bridge follows the host values
// "ActiveSection" (code 2) and "NextActiveSection" (code 3) itself; its adapter pushes the others.
//
// A tick only wakes the bridge's own sender thread, which takes the codes out in order and calls
// the slave for each, waiting for its reply (bounded by the call time-out) with no lock held; so a
// client that never replies holds up neither the push thread nor other clients, and its codes stay
// in the ring (later ones dropped) until it answers or goes.
//
// The slave proxy is held with a reference for the bridge's life. The host arranger and class
// maker are borrowed from the adapter, which outlives its bridges.
//
// Threads: change notices on any thread; ticks on the push thread; the slave is called on the
// sender thread. The ring has a lock of its own, never held while the slave is called.
class ArrangerSlaveBridge final : public FObject, public ITimerCallback {
    DECLARE_FOBJECT_CLASS(ArrangerSlaveBridge, FObject, "ArrangerSlaveBridge")

    static constexpr std::int32_t kSlots = 50;
    static constexpr const char* kActiveSection = "ActiveSection";
    static constexpr const char* kNextActiveSection = "NextActiveSection";

    // The value is not used.
    ArrangerSlaveBridge(IArrangerSlave* slave, IHostArranger* arranger, IHostClasses* classes, double value);

    // Queues the code; false (dropped) without a slave or when kSlots - 1 codes wait.
    bool push(std::int32_t code);
    // How many codes wait.
    [[nodiscard]] std::int32_t countPending();

    // FObject: a change message (1) of "ActiveSection" pushes 2, of "NextActiveSection" 3, of
    // anything else 5; other messages are ignored.
    void update(FUnknown* changedUnknown, std::int32_t message) override;

    // ITimerCallback: hands what waits to the sender thread.
    void onTimer() override;
    void timerStopped() override { }

private:
    ~ArrangerSlaveBridge() override;

    // Takes the oldest code; false when none waits.
    bool take(std::int32_t& code);
    void runSender();
    void follow(bool on);

    IPtr<IArrangerSlave> m_slave;
    IHostClasses* m_classes = nullptr;
    IPtr<::IValue2> m_activeSection;
    IPtr<::IValue2> m_nextActiveSection;
    bool m_onTimer = false;

    std::mutex m_ringLock;
    std::array<std::int32_t, kSlots> m_ring {};
    std::int32_t m_writeIndex = 0;
    std::int32_t m_readIndex = 0;

    std::mutex m_senderLock;
    std::condition_variable m_senderWake;
    bool m_sendWanted = false;
    bool m_stopping = false;
    std::thread m_sender;
};

} // namespace RemoteVUX
