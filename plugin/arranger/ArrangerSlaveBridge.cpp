/*
 * Change notices become codes in a ring, and timer ticks pass the work on: update() and the
 * adapter push, onTimer() raises m_sendWanted, and runSender() wakes, empties the ring and calls
 * the slave. m_ringLock covers the slots and indexes, m_senderLock the two wake flags, and neither
 * is taken while the other is held. The sender is started before the bridge registers for ticks.
 */
#include "plugin/arranger/ArrangerSlaveBridge.h"

#include "objects/IValue2.h"
#include "plugin/TimerThread.h"
#include "plugin/arranger/ArrangerUpdates.h"
#include "plugin/hostapi/IHostArranger.h"
#include "remote/interfaces/HostInterfaces.h"

namespace RemoteVUX {

ArrangerSlaveBridge::ArrangerSlaveBridge(IArrangerSlave* slave, IHostArranger* arranger, IHostClasses* classes, double)
    : m_classes(classes)
{
    if (slave) {
        // adopt() takes over a reference, so one is added first and the caller keeps its own.
        slave->addRef();
        m_slave = adopt(slave);
    }
    if (!arranger)
        return;
    m_activeSection = adopt(arranger->getValue(kActiveSection));
    m_nextActiveSection = adopt(arranger->getValue(kNextActiveSection));
    follow(true);
    if (m_slave)
        m_sender = std::thread([this] { runSender(); });
    TimerThread::addCallback(this);
    m_onTimer = true;
}

ArrangerSlaveBridge::~ArrangerSlaveBridge()
{
    // Removal takes the timer lock, which a tick holds for its whole walk, so a tick on another
    // thread is through with the bridge before its members go.
    if (m_onTimer)
        TimerThread::removeCallback(this);
    {
        std::lock_guard locked(m_senderLock);
        // Set under the lock: otherwise the sender could test its condition, miss the notification
        // and sleep on.
        m_stopping = true;
    }
    m_senderWake.notify_all();
    if (m_sender.joinable()) {
        if (m_sender.get_id() == std::this_thread::get_id())
            m_sender.detach(); // the last slave call let the bridge go: the loop ends by itself
        else
            m_sender.join();
    }
    follow(false);
}

void ArrangerSlaveBridge::follow(bool on)
{
    IPtr<IUpdateHandler> handler = detail::arrangerUpdateHandler(m_classes);
    if (!handler)
        return;
    for (::IValue2* value : { m_activeSection.get(), m_nextActiveSection.get() }) {
        if (!value)
            continue;
        // Refused only for a value without identity: nothing to follow then.
        if (on)
            static_cast<void>(handler->addDependent(value, this));
        else
            static_cast<void>(handler->removeDependent(value, this));
    }
}

bool ArrangerSlaveBridge::push(std::int32_t code)
{
    if (!m_slave)
        return false;
    std::lock_guard locked(m_ringLock);
    // One slot stays unused so that equal indexes mean empty: with write at 49 and read at 0, next
    // is 0 and the code is refused with 49 waiting.
    const std::int32_t next = (m_writeIndex + 1) % kSlots;
    if (next == m_readIndex)
        return false; // full: the codes queued stay
    m_ring[static_cast<std::size_t>(m_writeIndex)] = code;
    m_writeIndex = next;
    return true;
}

std::int32_t ArrangerSlaveBridge::countPending()
{
    std::lock_guard locked(m_ringLock);
    // Adding kSlots keeps the difference from going negative after a wrap: write 2 and read 48
    // give (2 - 48 + 50) % 50 = 4.
    return (m_writeIndex - m_readIndex + kSlots) % kSlots;
}

bool ArrangerSlaveBridge::take(std::int32_t& code)
{
    std::lock_guard locked(m_ringLock);
    if (m_readIndex == m_writeIndex)
        return false;
    code = m_ring[static_cast<std::size_t>(m_readIndex)];
    m_readIndex = (m_readIndex + 1) % kSlots;
    return true;
}

void ArrangerSlaveBridge::update(FUnknown* changedUnknown, std::int32_t message)
{
    if (message != IDependent::kMessageChanged)
        return;
    IPtr<::IValue2> changed = queryAs<::IValue2>(changedUnknown);
    // Testing for null first keeps an object without IValue2 from matching a section value that
    // the host did not supply.
    if (changed && changed.get() == m_activeSection.get())
        push(IArrangerSlave::kActiveSectionChanged);
    else if (changed && changed.get() == m_nextActiveSection.get())
        push(IArrangerSlave::kNextActiveSectionChanged);
    else
        push(IArrangerSlave::kArrangerChanged);
}

void ArrangerSlaveBridge::onTimer()
{
    if (!m_slave || countPending() == 0)
        return;
    {
        std::lock_guard locked(m_senderLock);
        m_sendWanted = true;
    }
    m_senderWake.notify_one();
}

void ArrangerSlaveBridge::runSender()
{
    for (;;) {
        {
            std::unique_lock locked(m_senderLock);
            m_senderWake.wait(locked, [this] { return m_sendWanted || m_stopping; });
            if (m_stopping)
                return;
            // Cleared before the ring is emptied, so a tick during a slow slave call asks for
            // another round instead of being lost.
            m_sendWanted = false;
        }
        // Codes pushed meanwhile go out in the same round.
        std::int32_t code = 0;
        while (take(code)) {
            static_cast<void>(m_slave->arrangerChanged(code)); // the client's answer means nothing here
            std::lock_guard locked(m_senderLock);
            if (m_stopping)
                return;
        }
    }
}

} // namespace RemoteVUX
