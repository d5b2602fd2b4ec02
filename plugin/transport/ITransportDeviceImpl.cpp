/*
 * Lets remote clients drive the host's transport and observe it. Plain transport calls go straight
 * to the host object obtained in the constructor. Slaves and displays are instead registered here
 * with a bridge each, and the adapter becomes a dependent of the object behind each proxy to learn
 * of its end. Such an end runs through update() to dropEnded() and the same remove methods a
 * client calls; off the main thread it is first parked in m_ended and picked up by
 * handleMessage(). Registry changes take m_lock first and m_proxyLock second.
 */
#include "plugin/transport/ITransportDeviceImpl.h"

#include "core/base/IHostClasses.h"
#include "core/text/String.h"
#include "objects/CmString.h"
#include "objects/IMessage2.h"
#include "platform/MainRunLoop.h"
#include "plugin/hostapi/IHostTime.h"
#include "plugin/values/IValue2Impl.h"
#include "remote/dispatch/DispatchMessage.h"
#include "services/messages/FMessage.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <algorithm>
#include <string>

namespace RemoteVUX {

namespace {

// The FObject that stands for a client object (its proxy's owner), borrowed; null when it is none.
FObject* proxyObjectOf(FUnknown* object)
{
    // The result is not counted and the queried identity is released on return, so the pointer is
    // good only while the caller's own reference keeps the object alive.
    IPtr<FUnknown> identity = queryAs<FUnknown>(object);
    return FObject::fromUnknown(identity ? identity.get() : object);
}

} // namespace

ITransportDeviceImpl::ITransportDeviceImpl(IHostClasses* classes)
    : m_classes(classes)
{
    static_cast<void>(publish()); // false once the local node was shut down: then nobody calls it
    // Each early return leaves m_host empty. The adapter still works as an object then, but its
    // getters give false or 0.0 and it registers no slaves or displays.
    if (!classes)
        return;
    FUnknown* made = nullptr;
    if (classes->createInstance(IHostTransport::kClassId, &made) != kResultOk || !made)
        return;
    IPtr<FUnknown> object = adopt(made);
    m_host = queryAs<IHostTransport>(object.get());
}

ITransportDeviceImpl::~ITransportDeviceImpl()
{
    // Cancelled first, so that no pending kDropMessage is delivered to an adapter that is being
    // taken apart.
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this);
    for (;;) {
        IPtr<ITransportSlave> slave;
        {
            // Only the front entry is read under the lock, and the local pointer keeps the slave
            // alive through the removal. removeSlave erases that entry, so every pass shortens the
            // list until it is empty. No iterator is held across the call.
            std::lock_guard locked(m_lock);
            if (m_slaves.empty())
                break;
            slave = m_slaves.front().slave;
        }
        removeSlave(slave.get());
    }
    for (;;) {
        IPtr<ITransportDisplay> display;
        {
            std::lock_guard locked(m_lock);
            if (m_displays.empty())
                break;
            display = m_displays.front().display;
        }
        removeDisplay(display.get());
    }
    // Let go last, because removeSlave above still needs the host to take each bridge out of its
    // observers.
    m_host = nullptr;
}

ResultCode ITransportDeviceImpl::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<ITransportDevice>(this, iid, object) || answerQuery<Remote::IDispatch>(this, iid, object))
        return kResultOk;
    return Remote::Object::queryInterface(iid, object);
}

bool ITransportDeviceImpl::needsMainThread(const FUID& iid, std::int32_t dispatchID) const
{
    // The range check also protects the shift below, which is undefined for a negative count.
    if (!(iid == ITransportDevice::iid) || dispatchID < 0 || dispatchID >= ITransportDevice::kMethodCount)
        return false;
    // The mask's lowest byte is 0x4B, binary 01001011, so bits 0, 1, 3 and 6 are set: start, stop,
    // record and setPosition go to the main thread, while isPlaying, method 2, finds a 0 and does
    // not.
    return ((kMainThreadMethods >> dispatchID) & 1u) != 0;
}

Remote::DispatchResult ITransportDeviceImpl::invoke(Remote::DispatchMessage& message)
{
    // Calls for another interface are declined untouched; only this interface's method numbers
    // mean anything to dispatch().
    if (!(message.getInterfaceID() == ITransportDevice::iid))
        return Remote::kDispatchNotHandled;
    return dispatch(message);
}

// ---- forwarded to the host transport

bool ITransportDeviceImpl::start()
{
    // The null test comes first in this and the following forwarders, so without a host transport
    // the answer is false and nothing is called.
    return m_host && m_host->start();
}

bool ITransportDeviceImpl::stop()
{
    return m_host && m_host->stop();
}

bool ITransportDeviceImpl::isPlaying()
{
    return m_host && m_host->isPlaying();
}

bool ITransportDeviceImpl::record(bool on)
{
    return m_host && m_host->record(on);
}

bool ITransportDeviceImpl::isRecording()
{
    return m_host && m_host->isRecording();
}

double ITransportDeviceImpl::getPosition()
{
    return m_host ? m_host->getPosition() : 0.0;
}

void ITransportDeviceImpl::setPosition(double position)
{
    if (m_host)
        m_host->setPosition(position);
}

double ITransportDeviceImpl::getLoopStart()
{
    return m_host ? m_host->getLoopStart() : 0.0;
}

void ITransportDeviceImpl::setLoopStart(double position)
{
    if (m_host)
        m_host->setLoopStart(position);
}

void ITransportDeviceImpl::setLoop(double start, double end)
{
    if (m_host)
        m_host->setLoop(start, end);
}

double ITransportDeviceImpl::getLoopEnd()
{
    return m_host ? m_host->getLoopEnd() : 0.0;
}

double ITransportDeviceImpl::getLength()
{
    return m_host ? m_host->getLength() : 0.0;
}

void ITransportDeviceImpl::setCycle(bool on)
{
    if (m_host)
        m_host->setCycle(on);
}

bool ITransportDeviceImpl::isCycle()
{
    return m_host && m_host->isCycle();
}

double ITransportDeviceImpl::getUnnamed14()
{
    if (m_host)
        static_cast<void>(m_host->getTempo());
    return 0.0;
}

void ITransportDeviceImpl::setTempo(double tempo)
{
    if (m_host)
        m_host->setTempo(tempo);
}

bool ITransportDeviceImpl::isMetronomeOn()
{
    return m_host && m_host->isMetronomeOn();
}

void ITransportDeviceImpl::setMetronomeOn(bool on)
{
    if (m_host)
        m_host->setMetronomeOn(on);
}

double ITransportDeviceImpl::getPreRollTime()
{
    return m_host ? m_host->getPreRollTime() : 0.0;
}

void ITransportDeviceImpl::setPreRollTime(double seconds)
{
    if (m_host)
        m_host->setPreRollTime(seconds);
}

bool ITransportDeviceImpl::isPreRollOn()
{
    return m_host && m_host->isPreRollOn();
}

void ITransportDeviceImpl::setPreRollOn(bool on)
{
    if (m_host)
        m_host->setPreRollOn(on);
}

bool ITransportDeviceImpl::isPrecountOn()
{
    return m_host && m_host->isPrecountOn();
}

void ITransportDeviceImpl::setPrecountOn(bool on)
{
    if (m_host)
        m_host->setPrecountOn(on);
}

bool ITransportDeviceImpl::isPunchIn()
{
    return m_host && m_host->isPunchIn();
}

void ITransportDeviceImpl::setPunchIn(bool on)
{
    if (m_host)
        m_host->setPunchIn(on);
}

bool ITransportDeviceImpl::isPunchOut()
{
    return m_host && m_host->isPunchOut();
}

void ITransportDeviceImpl::setPunchOut(bool on)
{
    if (m_host)
        m_host->setPunchOut(on);
}

// ---- values

IValue2* ITransportDeviceImpl::getTransportValue(CmString* name)
{
    if (!m_host || !name)
        return nullptr;
    // Works on a copy, because the conversion to 8 bits changes the string and the caller's name
    // has to stay as it was.
    String text(static_cast<const String&>(*name));
    if (!text.convertTo8Bit(CodePage::System) || !text.text8())
        return nullptr;
    FUnknown* value = m_host->findValue(text.text8());
    if (!value)
        return nullptr;
    IValue2Impl* adapter = nullptr;
    // The time interface is queried only to choose the adapter; both kinds are built on the same
    // host value.
    if (IPtr<IHostTime> time = queryAs<IHostTime>(value))
        adapter = new TimeValueImpl(value);
    else
        adapter = new IValue2Impl(value);
    return static_cast<IValue2*>(adapter); // its first reference is the caller's
}

// ---- slaves and displays

void ITransportDeviceImpl::addSlave(ITransportSlave* slave, double value)
{
    // Without a host transport, or with one that offers no observers interface, the slave is not
    // registered at all, so a later removeSlave finds nothing to do.
    if (!slave || !m_host)
        return;
    IPtr<IHostTransportObservers> observers = queryAs<IHostTransportObservers>(m_host.get());
    if (!observers)
        return;
    std::lock_guard locked(m_lock);
    // Entries are compared by interface pointer. A slave added twice keeps its first bridge and
    // first value, and the host never gets a second bridge for it.
    if (std::any_of(
            m_slaves.begin(), m_slaves.end(), [slave](const SlaveEntry& entry) { return entry.slave.get() == slave; }))
        return;
    SlaveEntry entry { IPtr<ITransportSlave>(slave),
        adopt(new TransportSlaveBridge(slave, observers.get(), m_classes, value)), {} };
    // The host learns of the bridge before the entry is listed. m_lock is held throughout, so a
    // removal on another thread waits until both are done.
    observers->addSlave(entry.bridge.get());
    // Following the proxy and listing the entry happen under one hold of this lock, so the
    // dependent link and the registry change together.
    std::lock_guard proxies(m_proxyLock);
    entry.proxy = follow(slave);
    m_slaves.push_back(std::move(entry));
}

void ITransportDeviceImpl::removeSlave(ITransportSlave* slave)
{
    if (!slave)
        return;
    IPtr<IHostTransportObservers> observers
        = m_host ? queryAs<IHostTransportObservers>(m_host.get()) : IPtr<IHostTransportObservers>();
    // Declared outside the locked block on purpose: the references to the slave, its bridge and
    // its proxy are released at the end of the method, after m_lock is free, so a destructor they
    // trigger does not run under it.
    SlaveEntry entry;
    {
        std::lock_guard locked(m_lock);
        auto found = std::find_if(m_slaves.begin(), m_slaves.end(),
            [slave](const SlaveEntry& candidate) { return candidate.slave.get() == slave; });
        // A slave that is already gone is no error. A client's removal and the end of its proxy
        // can both arrive, and the second one stops here.
        if (found == m_slaves.end())
            return;
        {
            std::lock_guard proxies(m_proxyLock);
            // Moved out before the erase, which would otherwise destroy the entry's references
            // while both locks are held.
            entry = std::move(*found);
            m_slaves.erase(found);
            unfollow(entry.proxy);
        }
        // The host gives the bridge up before it goes: once this returns, the host calls it no more.
        if (observers)
            observers->removeSlave(entry.bridge.get());
        // Closed after the host has given the bridge up, so the host makes no call into a closed
        // bridge.
        entry.bridge->close();
    }
}

void ITransportDeviceImpl::addDisplay(ITransportDisplay* display)
{
    if (!display || !m_host)
        return;
    IPtr<IHostTransportObservers> observers = queryAs<IHostTransportObservers>(m_host.get());
    if (!observers)
        return;
    std::lock_guard locked(m_lock);
    if (std::any_of(m_displays.begin(), m_displays.end(),
            [display](const DisplayEntry& entry) { return entry.display.get() == display; }))
        return;
    DisplayEntry entry { IPtr<ITransportDisplay>(display), adopt(new TransportDisplayBridge(display)), {} };
    // The transport display is obtained through a static instance() and not owned by this adapter.
    // When there is none, the display is still registered here and its end is still followed.
    if (RemoteTransportDisplay* transportDisplay = RemoteTransportDisplay::instance(observers.get(), m_classes))
        transportDisplay->addDisplay(display);
    std::lock_guard proxies(m_proxyLock);
    entry.proxy = follow(display);
    m_displays.push_back(std::move(entry));
}

void ITransportDeviceImpl::removeDisplay(ITransportDisplay* display)
{
    if (!display)
        return;
    // Outlives the locked block like the entry in removeSlave, so the display and its proxy are
    // released without m_lock. The bridge is the exception and is dropped inside.
    DisplayEntry entry;
    {
        std::lock_guard locked(m_lock);
        auto found = std::find_if(m_displays.begin(), m_displays.end(),
            [display](const DisplayEntry& candidate) { return candidate.display.get() == display; });
        if (found == m_displays.end())
            return;
        {
            std::lock_guard proxies(m_proxyLock);
            entry = std::move(*found);
            m_displays.erase(found);
            unfollow(entry.proxy);
        }
        entry.bridge = nullptr; // takes the display out of the transport display
    }
}

std::size_t ITransportDeviceImpl::countSlaves() const
{
    std::lock_guard locked(m_lock);
    return m_slaves.size();
}

std::size_t ITransportDeviceImpl::countDisplays() const
{
    std::lock_guard locked(m_lock);
    return m_displays.size();
}

// ---- proxy ends

void ITransportDeviceImpl::update(FUnknown* changed, std::int32_t message)
{
    if ((message != IDependent::kMessageDestroyed && message != IDependent::kMessageWillDestroy) || !changed)
        return;
    if (Platform::MainRunLoop::instance().isMainThread()) {
        // Dropping an entry can release the last outside reference to this adapter, so it holds
        // itself until the work is done.
        IPtr<ITransportDeviceImpl> self(this);
        dropEnded(changed);
        return;
    }
    // Told on a worker or the timer thread (a failed send): the proxies are looked up now, while
    // the object can still answer, and dropped on the main thread.
    IPtr<FUnknown> display = IPtr<FUnknown>(queryAs<ITransportDisplay>(changed).get());
    // Stored as counted pointers, so the proxies stay valid until the main thread gets to them. An
    // object that is both display and slave is queued twice; the first pass clears both registries
    // and the second finds nothing.
    IPtr<FUnknown> slave = IPtr<FUnknown>(queryAs<ITransportSlave>(changed).get());
    {
        std::lock_guard locked(m_endedLock);
        if (display)
            m_ended.push_back(display);
        if (slave)
            m_ended.push_back(slave);
        if (!display && !slave)
            return;
    }
    // Posted after the proxies are queued and outside m_endedLock. One pending message is enough
    // for many ends, since the handler empties the whole list: three ends told before it runs need
    // a single delivery.
    if (FMessenger* messenger = globalMessenger())
        messenger->post(this, makeObject<FMessage>(kDropMessage), FMessenger::Duplicates::Dropped, 0);
}

bool ITransportDeviceImpl::handleMessage(IMessage2& message)
{
    if (!message.isMessageID(kDropMessage))
        return Remote::Object::handleMessage(message);
    IPtr<ITransportDeviceImpl> self(this);
    std::vector<IPtr<FUnknown>> ended;
    {
        std::lock_guard locked(m_endedLock);
        // The swap takes the whole batch and frees the lock at once, so removals run without it
        // and other threads can queue further ends meanwhile.
        ended.swap(m_ended);
    }
    for (const IPtr<FUnknown>& proxy : ended)
        dropEnded(proxy.get());
    return true;
}

// Returns an empty pointer when no FObject stands behind the client. Such an entry gets no end
// notice and stays until it is removed explicitly or the adapter is destroyed.
IPtr<FObject> ITransportDeviceImpl::follow(FUnknown* client)
{
    IPtr<FObject> proxy(proxyObjectOf(client));
    if (proxy)
        proxy->addDependent(this);
    return proxy;
}

void ITransportDeviceImpl::unfollow(IPtr<FObject>& proxy)
{
    if (proxy)
        proxy->removeDependent(this); // let go with the entry, outside this lock
}

// The remove methods compare interface pointers, so an entry goes only if the query here yields
// the pointer it was registered with. The caller must keep both the proxy and this adapter alive
// during the call.
void ITransportDeviceImpl::dropEnded(FUnknown* proxy)
{
    // An object that is both a display and a slave leaves both registries.
    if (IPtr<ITransportDisplay> display = queryAs<ITransportDisplay>(proxy))
        removeDisplay(display.get());
    if (IPtr<ITransportSlave> slave = queryAs<ITransportSlave>(proxy))
        removeSlave(slave.get());
}

} // namespace RemoteVUX
