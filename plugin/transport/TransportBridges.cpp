/*
 * Carries the host's transport notices to clients by two routes, both driven by ticks of the timer
 * thread. For a client slave, host calls only set bits in an atomic mask and store positions, and
 * the next tick clears the bits and makes the client calls; changes of the switch values skip the
 * tick and go out from update(). For client displays, one shared object takes the host's position
 * and a tick sends it with two time texts to every listed display. That object is made by
 * instance(), registers and leaves through posted messages, and shares its instance pointer and
 * list under the display lock.
 */
#include "plugin/transport/TransportBridges.h"

#include "core/base/IHostClasses.h"
#include "core/base/IUpdateHandler.h"
#include "core/base/Singleton.h"
#include "core/threads/FLock.h"
#include "objects/CmString.h"
#include "objects/IMessage2.h"
#include "objects/IValue2.h"
#include "plugin/TimerThread.h"
#include "services/messages/FMessage.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <algorithm>
#include <string>

namespace RemoteVUX {

namespace {

// The host's update handler, with a reference for the caller; empty without one.
IPtr<IUpdateHandler> hostUpdateHandler(IHostClasses* classes)
{
    if (!classes)
        return {};
    FUnknown* made = nullptr;
    if (classes->createInstance(IUpdateHandler::iid, &made) != kResultOk || !made)
        return {};
    // Takes over the reference createInstance gave, so it is let go on return while the queried
    // handler keeps its own.
    IPtr<FUnknown> object = adopt(made);
    return queryAs<IUpdateHandler>(object.get());
}

// A value of the observers' container, with the reference the container gave; empty when the
// observers have no container or the container no such value.
IPtr<::IValue2> containerValue(IHostTransportObservers* observers, const char* name)
{
    if (!observers)
        return {};
    IPtr<IHostValueContainer> container = queryAs<IHostValueContainer>(observers);
    if (!container)
        return {};
    ::IValue2* value = container->getValue(name);
    return value ? adopt(value) : IPtr<::IValue2>();
}

// The host text of a value, at most kMaxTextUnits - 1 units; empty without a value.
IPtr<CmString> textOf(::IValue2* value)
{
    std::u16string text(RemoteTransportDisplay::kMaxTextUnits, u'\0');
    if (value) {
        // Goes in as the buffer's capacity. The last unit is then overwritten with a terminator,
        // so even a host that fills all 256 units yields a text of 255.
        std::int32_t size = RemoteTransportDisplay::kMaxTextUnits;
        value->getTextBuffer(text.data(), &size);
        text[RemoteTransportDisplay::kMaxTextUnits - 1] = u'\0';
    }
    return makeObject<CmString>(text.c_str());
}

// The display lock (recursive) and the instance it guards.
struct DisplayState {
    FLock lock { "RemoteTransportDisplay" };
    RemoteTransportDisplay* instance = nullptr; // holds the creation reference
};

std::atomic<DisplayState*> s_displayState = nullptr;

DisplayState* displayState()
{
    return processObject(s_displayState);
}

// Duplicates are allowed, so several messages of one kind can wait at once; the flags tested in
// handleMessage make the later ones do nothing.
void postTo(CmObject* target, const char* id)
{
    if (FMessenger* messenger = globalMessenger())
        messenger->post(target, makeObject<FMessage>(id), FMessenger::Duplicates::Allowed, 0);
}

} // namespace

// ---- TransportSlaveBridge

TransportSlaveBridge::TransportSlaveBridge(RemoteVUX::ITransportSlave* slave, IHostTransportObservers* observers,
    IHostClasses* classes, double registrationValue)
    : m_slave(slave)
    , m_classes(classes)
    , m_registrationValue(registrationValue)
{
    // Without a handler m_values stays empty: update() then matches nothing, and only the notices
    // sent by ticks reach the client.
    if (IPtr<IUpdateHandler> handler = hostUpdateHandler(m_classes)) {
        for (std::size_t k = 0; k < kSwitchNames.size(); ++k) {
            // The index ties a value to its name, and update() picks the client's method by the
            // same index, so the order of kSwitchNames and the cases there must change together.
            m_values[k] = containerValue(observers, kSwitchNames[k]);
            if (m_values[k])
                static_cast<void>(handler->addDependent(m_values[k].get(), this));
        }
    }
    TimerThread::addCallback(this);
}

TransportSlaveBridge::~TransportSlaveBridge()
{
    close();
}

void TransportSlaveBridge::close()
{
    // Declared outside the locked block: the handler is called and the references are dropped only
    // after m_lock is free.
    std::array<IPtr<::IValue2>, 5> values;
    {
        std::lock_guard locked(m_lock);
        if (m_closed)
            return;
        // Set before anything is taken down, so that an update() arriving from now on returns
        // early and the destructor's own close() finds nothing left to do.
        m_closed = true;
        values.swap(m_values);
    }
    TimerThread::removeCallback(this);
    if (IPtr<IUpdateHandler> handler = hostUpdateHandler(m_classes))
        for (const IPtr<::IValue2>& value : values)
            if (value)
                static_cast<void>(handler->removeDependent(value.get(), this));
}

void TransportSlaveBridge::transportStarted()
{
    m_pending.fetch_or(kStarted);
}

void TransportSlaveBridge::transportStopped()
{
    m_pending.fetch_or(kStopped);
}

void TransportSlaveBridge::transportLocated(double position)
{
    // Stored before its bit is set, so a tick that sees the bit reads this position or a newer
    // one. Positions 4.0 and 8.0 before one tick give one call with 8.0.
    m_located.store(position);
    m_pending.fetch_or(kLocated);
}

void TransportSlaveBridge::loopChanged(double start, double end, double position)
{
    {
        // The three numbers belong together; the lock keeps a tick from reading the start of one
        // range with the end of another.
        std::lock_guard locked(m_lock);
        m_loop = { start, end, position };
    }
    m_pending.fetch_or(kLoop);
}

void TransportSlaveBridge::cycleJumped()
{
    m_pending.fetch_or(kCycleJumped);
}

void TransportSlaveBridge::update(FUnknown* changed, std::int32_t message)
{
    if (message != IDependent::kMessageChanged || !changed)
        return;
    IPtr<::IValue2> value = queryAs<::IValue2>(changed);
    if (!value)
        return;
    IPtr<TransportSlaveBridge> self(this); // a client's failure may drop the bridge meanwhile
    // One past the last index stands for "not one of ours".
    std::size_t index = kSwitchNames.size();
    {
        std::lock_guard locked(m_lock);
        if (m_closed)
            return;
        for (std::size_t k = 0; k < m_values.size(); ++k)
            if (m_values[k] && m_values[k].get() == value.get()) {
                index = k;
                break;
            }
    }
    if (index == kSwitchNames.size())
        return;
    // Read and sent with m_lock free, so a slow client does not block close() or the host's
    // loopChanged().
    const bool on = value->getValue() != 0;
    switch (index) {
    case 0:
        m_slave->cycleChanged(on);
        break;
    case 1:
        m_slave->recordChanged(on);
        break;
    case 2:
        m_slave->preRollChanged(on);
        break;
    case 3:
        m_slave->metronomeChanged(on);
        break;
    default:
        m_slave->precountChanged(on);
        break;
    }
}

void TransportSlaveBridge::onTimer()
{
    // The mask keeps no order of arrival. Stopped goes out before started, so a stop and restart
    // within one tick leaves the client in the started state.
    if (take(kStopped))
        m_slave->transportStopped();
    if (take(kStarted))
        m_slave->transportStarted();
    if (take(kCycleJumped))
        m_slave->cycleJumped();
    // The bit is cleared before the position is read: one that arrives in between sets the bit
    // again and is sent with the next tick. The other way round it could be lost.
    if (take(kLocated))
        m_slave->transportLocated(m_located.load());
    if (take(kLoop)) {
        std::array<double, 3> loop {};
        {
            std::lock_guard locked(m_lock);
            loop = m_loop;
        }
        m_slave->loopChanged(loop[0], loop[1], loop[2]);
    }
}

// ---- TransportDisplayBridge

TransportDisplayBridge::TransportDisplayBridge(RemoteVUX::ITransportDisplay* display)
    : m_display(display)
{ }

TransportDisplayBridge::~TransportDisplayBridge()
{
    // Runs before m_display drops its reference, so the borrowed pointer leaves the list while the
    // display is still held.
    RemoteTransportDisplay::removeDisplay(m_display.get());
}

// ---- RemoteTransportDisplay

RemoteTransportDisplay::RemoteTransportDisplay(IHostTransportObservers* observers)
    : m_observers(observers)
{
    m_time = containerValue(observers, "time");
    m_time2 = containerValue(observers, "time2");
}

RemoteTransportDisplay::~RemoteTransportDisplay()
{
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this);
    TimerThread::removeCallback(this); // nothing when it already left
    if (DisplayState* state = displayState()) {
        std::lock_guard locked(state->lock);
        // After an unregister a newer instance may already stand here, and that one must stay.
        if (state->instance == this)
            state->instance = nullptr;
    }
}

RemoteTransportDisplay* RemoteTransportDisplay::instance(IHostTransportObservers* observers, IHostClasses*)
{
    DisplayState* state = displayState();
    if (!state)
        return nullptr;
    std::lock_guard locked(state->lock);
    if (!state->instance) {
        state->instance = new RemoteTransportDisplay(observers);
        // Registration is posted because the caller may be on any thread and holds the display
        // lock here.
        postTo(state->instance, kRegisterMessage);
    }
    return state->instance;
}

IPtr<RemoteTransportDisplay> RemoteTransportDisplay::current()
{
    DisplayState* state = displayState();
    if (!state)
        return {};
    std::lock_guard locked(state->lock);
    // The reference is taken under the lock, before an unregister on another thread can release
    // the instance.
    return IPtr<RemoteTransportDisplay>(state->instance);
}

void RemoteTransportDisplay::addDisplay(RemoteVUX::ITransportDisplay* display)
{
    DisplayState* state = displayState();
    if (!state || !display)
        return;
    bool joinTimer = false;
    {
        std::lock_guard locked(state->lock);
        m_displays.push_back(display);
        // Makes the next tick see a changed position. As m_current also starts at -1.0, nothing is
        // sent before a position has been set.
        m_lastPushed.store(-1.0);
        // Before registration the register message joins the timer itself; afterwards a join is
        // needed only if timerStopped() cleared m_ticking. Setting the flag under the lock keeps
        // two callers from both joining.
        joinTimer = m_registered && !m_ticking;
        if (joinTimer)
            m_ticking = true;
    }
    if (joinTimer)
        TimerThread::addCallback(this);
}

void RemoteTransportDisplay::removeDisplay(RemoteVUX::ITransportDisplay* display)
{
    DisplayState* state = displayState();
    if (!state)
        return;
    std::lock_guard locked(state->lock);
    RemoteTransportDisplay* instance = state->instance;
    if (!instance)
        return;
    auto& displays = instance->m_displays;
    if (auto found = std::find(displays.begin(), displays.end(), display); found != displays.end())
        displays.erase(found);
    // Also reached when the display was not found in an already empty list; the handler ignores
    // the surplus message.
    if (displays.empty())
        postTo(instance, kUnregisterMessage);
}

std::size_t RemoteTransportDisplay::countDisplays() const
{
    DisplayState* state = displayState();
    if (!state)
        return 0;
    std::lock_guard locked(state->lock);
    return m_displays.size();
}

bool RemoteTransportDisplay::isRegistered() const
{
    DisplayState* state = displayState();
    if (!state)
        return false;
    std::lock_guard locked(state->lock);
    return m_registered;
}

void RemoteTransportDisplay::displayPosition(double position)
{
    m_current.store(position);
}

bool RemoteTransportDisplay::handleMessage(IMessage2& message)
{
    DisplayState* state = displayState();
    // Keeps the object alive to the end of the handler, as release() below may give up the last
    // other reference.
    IPtr<RemoteTransportDisplay> self(this);
    if (message.isMessageID(kRegisterMessage)) {
        {
            std::lock_guard locked(state->lock);
            if (m_registered || m_ended)
                return true;
            m_registered = true;
            m_ticking = true;
        }
        if (m_observers) {
            // Read before the host is asked to call, so the first tick has a position even if the
            // transport stands still.
            m_current.store(m_observers->getDisplayPosition());
            m_observers->addDisplay(this);
        }
        TimerThread::addCallback(this);
        return true;
    }
    if (message.isMessageID(kUnregisterMessage)) {
        {
            std::lock_guard locked(state->lock);
            // Once only, and not while a display was added after the message was posted.
            if (!m_registered || m_ended || !m_displays.empty())
                return true;
            m_registered = false;
            // Stays set for good: this object does not register again, and the next instance()
            // call makes a new one.
            m_ended = true;
            m_ticking = false;
            if (state->instance == this)
                state->instance = nullptr; // the creation reference is now this handler's
        }
        if (m_observers)
            m_observers->removeDisplay(this);
        TimerThread::removeCallback(this);
        release(); // the creation reference
        return true;
    }
    return CmObject::handleMessage(message);
}

void RemoteTransportDisplay::timerStopped()
{
    if (DisplayState* state = displayState()) {
        std::lock_guard locked(state->lock);
        m_ticking = false;
    }
}

void RemoteTransportDisplay::onTimer()
{
    const double position = m_current.load();
    if (position == m_lastPushed.load())
        return;
    // Marked before the list is copied. A display added before the copy gets this push; one added
    // later resets the mark to -1.0 and is served by the next tick.
    m_lastPushed.store(position);
    IPtr<CmString> time = textOf(m_time.get());
    IPtr<CmString> time2 = textOf(m_time2.get());
    std::vector<IPtr<RemoteVUX::ITransportDisplay>> displays;
    if (DisplayState* state = displayState()) {
        std::lock_guard locked(state->lock);
        // The copies hold references, so a bridge that goes away during the sends does not free a
        // display still to be called.
        displays.assign(m_displays.begin(), m_displays.end());
    }
    // Outside the lock: a client's send never holds up registration.
    for (const IPtr<RemoteVUX::ITransportDisplay>& display : displays)
        display->showTime(time.get(), time2.get(), position);
}

} // namespace RemoteVUX
