/*
 * Keeps the play position, loop and switches of a transport, and presents seven of its states as
 * value objects that read and write straight through to it. Operations change the state under
 * m_lock and queue notices; the engine thread in run() advances the position, takes the notices
 * out and passes them to slaves and displays under m_observerLock. Changes to values take another
 * path: tellLater() posts to the main run loop, where the dependents are told. The engine must
 * have stopped before the values are released, which is why the destructor begins with shutDown().
 */
#include "host/HostTransport.h"

#include "core/base/IUpdateHandler.h"
#include "objects/IValueChangeReceiver.h"
#include "platform/MainRunLoop.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Slots in m_values after the five switches. The constructor fills them and findValue() relies on
// the same order in its name table, so the three have to change together.
constexpr std::size_t kTimeIndex = 5;
constexpr std::size_t kBarsIndex = 6;

// A position a client or the console gives: finite and not negative, else nothing.
bool validPosition(double position)
{
    return std::isfinite(position) && position >= 0.0;
}

// A finite decimal number as a whole text.
bool numberOf(const char16_t* text, double& value)
{
    return HostValueParts::numberOf(text, value) && std::isfinite(value);
}

} // namespace

// ---- TransportValue

TransportValue::TransportValue(HostTransport& transport, Kind kind, std::int32_t index, IUpdateHandler* updateHandler)
    : m_transport(&transport)
    , m_kind(kind)
    , m_index(index)
    , m_recipients(updateHandler)
    , m_maximum(kind == Kind::Switch ? 1.0f : static_cast<float>(transport.getLength()))
{ }

TransportValue::~TransportValue() = default;

ResultCode TransportValue::queryInterface(const TUID& iid, void** object)
{
    if (HostValueParts::isValueInterface(iid)) {
        addRef();
        *object = static_cast<IValue2*>(this);
        return kResultOk;
    }
    // IHostTime is a second base with its own address inside the object, so it needs its own cast;
    // the IValue2 pointer would not do.
    if (m_kind == Kind::Time && sameId(iid, IHostTime::iid.bytes())) {
        addRef();
        *object = static_cast<IHostTime*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t TransportValue::release()
{
    return m_refs.release([this] { delete this; });
}

// A switch reads as 1 or 0; both position kinds read the same position in seconds and differ only
// in their text. Once the transport has cleared its pointer the answer is 0.
double TransportValue::read()
{
    HostTransport* transport = m_transport.load();
    if (!transport)
        return 0.0;
    if (m_kind == Kind::Switch)
        return transport->getSwitch(m_index) ? 1.0 : 0.0;
    return transport->getPosition();
}

// Stores nothing here: the transport's setter keeps the state and triggers tellLater(). A switch
// turns on for anything but 0, and a negative position becomes 0, where setPosition() alone would
// ignore it. The receiver is told last, on the calling thread, so that it finds the new state when
// it reads back.
void TransportValue::write(double value, bool notifyReceiver)
{
    HostTransport* transport = m_transport.load();
    if (!std::isfinite(value) || !transport)
        return;
    if (m_kind == Kind::Switch)
        transport->setSwitch(m_index, value != 0.0);
    else
        transport->setPosition(std::max(0.0, value));
    if (notifyReceiver)
        m_recipients.tellReceiver(this);
}

std::string TransportValue::text()
{
    HostTransport* transport = m_transport.load();
    if (!transport)
        return {};
    switch (m_kind) {
    case Kind::Switch:
        return transport->getSwitch(m_index) ? "1" : "0";
    case Kind::Time:
        return HostTransport::timeText(transport->getPosition());
    default:
        return HostTransport::barsText(transport->getPosition(), transport->getTempo());
    }
}

void TransportValue::tellLater()
{
    // The order of the two tests matters: with notifications off the flag must stay untouched, as
    // no posted call would follow to clear it and later tellings would be held back.
    if (!m_recipients.notificationsOn() || m_tellWaiting.exchange(true))
        return;
    // This reference keeps the value alive until the posted call has run, even if its other
    // holders let go meanwhile.
    addRef();
    Platform::MainRunLoop::instance().post([this] {
        // Cleared before the telling, so a change made while dependents are being told posts a new
        // one instead of being lost.
        m_tellWaiting.store(false);
        m_recipients.tellDependents(this);
        release();
    });
}

void TransportValue::getText(char16_t* text)
{
    if (text)
        HostValueParts::writeText(this->text(), text);
}

void TransportValue::setText(const char16_t* text)
{
    setTextEx(text, true);
}

std::int32_t TransportValue::getValue()
{
    // The clamp keeps the rounded result within 32 bits. Halves round away from zero, so a
    // position of 2.5 answers 3.
    return static_cast<std::int32_t>(std::lround(std::clamp(read(), -2.0e9, 2.0e9)));
}

void TransportValue::setValue(std::int32_t value)
{
    write(value, true);
}

std::int32_t TransportValue::getMin()
{
    return 0;
}

std::int32_t TransportValue::getMax()
{
    return static_cast<std::int32_t>(std::lround(getMaxFloat()));
}

void TransportValue::setTarget(IValueChangeReceiver* receiver, std::int32_t tag)
{
    m_recipients.setTarget(receiver, tag);
}

std::int32_t TransportValue::getTag()
{
    return m_recipients.getTag();
}

void TransportValue::enableNotifications(bool enable)
{
    m_recipients.enableNotifications(enable);
}

void TransportValue::getTextBuffer(char16_t* buffer, std::int32_t* size)
{
    HostValueParts::answerText(text(), buffer, size);
}

void TransportValue::setTextEx(const char16_t* text, bool notifyTarget)
{
    double value = 0.0;
    // Text that is not a number changes nothing and tells no one. For both position kinds the
    // number means seconds: "2.5" locates to 2.5 s.
    if (numberOf(text, value))
        write(value, notifyTarget);
}

void TransportValue::setValueEx(std::int32_t value, bool notify)
{
    write(value, notify);
}

float TransportValue::getValueFloat()
{
    return static_cast<float>(read());
}

void TransportValue::setValueFloat(float value, bool notify)
{
    write(value, notify);
}

float TransportValue::getMaxFloat()
{
    std::lock_guard locked(m_lock);
    return m_maximum;
}

void TransportValue::setMaxFloat(float maximum)
{
    // A switch keeps its maximum of 1. For a position the maximum only scales the normalized form
    // and is what getMax() reports; write() does not limit by it.
    if (m_kind == Kind::Switch || !std::isfinite(maximum) || maximum < 0.0f)
        return;
    std::lock_guard locked(m_lock);
    m_maximum = maximum;
}

float TransportValue::getNormalized()
{
    const float maximum = getMaxFloat();
    // A maximum of 0 is allowed, so this guards the division below.
    if (!(maximum > 0.0f))
        return 0.0f;
    // With a maximum of 120, position 30 gives 0.25. Positions beyond a lowered maximum answer 1.
    return std::clamp(static_cast<float>(read() / maximum), 0.0f, 1.0f);
}

void TransportValue::setNormalized(float normalized, bool notify)
{
    if (std::isnan(normalized))
        return;
    // Scales back by the current maximum: 0.25 of 120 locates to 30. For a switch any result above
    // 0 means on, so 0.5 turns it on.
    write(static_cast<double>(std::clamp(normalized, 0.0f, 1.0f)) * getMaxFloat(), notify);
}

FUnknown* TransportValue::getTarget()
{
    return m_recipients.getTarget();
}

void TransportValue::setTime(bool notify, double time)
{
    write(time, notify);
}

double TransportValue::getTime()
{
    return read();
}

// ---- HostTransport

HostTransport::HostTransport(IUpdateHandler* updateHandler)
    : m_updateHandler(updateHandler)
{
    if (m_updateHandler)
        m_updateHandler->addRef();
    for (std::int32_t k = 0; k < static_cast<std::int32_t>(kSwitchNames.size()); ++k)
        m_values[k] = new TransportValue(*this, TransportValue::Kind::Switch, k, updateHandler);
    m_values[kTimeIndex] = new TransportValue(*this, TransportValue::Kind::Time, 0, updateHandler);
    m_values[kBarsIndex] = new TransportValue(*this, TransportValue::Kind::Bars, 0, updateHandler);
    // Started last, because run() uses the values and the state at once.
    m_engine = std::thread([this] { run(); });
}

HostTransport::~HostTransport()
{
    // The engine calls the values through positionChanged(), so it has to be finished before they
    // are let go.
    shutDown();
    for (TransportValue* value : m_values) {
        // Cleared before the reference is dropped, since a client may still hold the value and go
        // on calling it.
        value->m_transport.store(nullptr);
        value->release();
    }
    if (m_updateHandler)
        m_updateHandler->release();
}

// Can be called again: after the join the thread is no longer joinable and the second call changes
// nothing.
void HostTransport::shutDown()
{
    {
        // Setting the flag under the lock keeps the engine from missing it between testing its
        // condition and going to sleep. The lock is released before the join, because the engine
        // needs it to wake up and leave.
        std::lock_guard locked(m_lock);
        m_ending = true;
    }
    m_wake.notify_all();
    // A thread cannot join itself, so a call from the engine thread only raises the flag.
    if (m_engine.joinable() && m_engine.get_id() != std::this_thread::get_id())
        m_engine.join();
}

ResultCode HostTransport::queryInterface(const TUID& iid, void** object)
{
    void* answer = nullptr;
    // FUnknown is always answered through the IHostTransport base, so clients comparing identities
    // get the same pointer each time.
    if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IHostTransport::iid.bytes()))
        answer = static_cast<IHostTransport*>(this);
    else if (sameId(iid, IHostTransportObservers::iid.bytes()))
        answer = static_cast<IHostTransportObservers*>(this);
    else if (sameId(iid, IHostValueContainer::iid.bytes()))
        answer = static_cast<IHostValueContainer*>(this);
    *object = answer;
    if (!answer)
        return kNoInterface;
    addRef();
    return kResultOk;
}

std::uint32_t HostTransport::release()
{
    return m_refs.release([this] { delete this; });
}

// Takes no lock itself, as m_lock is not recursive and the callers already hold it. The wake-up
// delivers the notice without waiting for the engine's next step.
void HostTransport::queue(Notice notice)
{
    m_notices.push_back(notice); // under the state lock
    m_wake.notify_all();
}

bool HostTransport::start()
{
    std::lock_guard locked(m_lock);
    // Only a real change queues a notice, so starting twice reaches the slaves as one
    // transportStarted(). The answer is true either way.
    if (!m_playing) {
        m_playing = true;
        queue({ NoticeKind::Started });
    }
    return true;
}

bool HostTransport::stop()
{
    std::lock_guard locked(m_lock);
    if (m_playing) {
        m_playing = false;
        queue({ NoticeKind::Stopped });
    }
    return true;
}

bool HostTransport::isPlaying()
{
    std::lock_guard locked(m_lock);
    return m_playing;
}

bool HostTransport::record(bool on)
{
    setSwitch(kRecord, on);
    return getSwitch(kRecord);
}

double HostTransport::getPosition()
{
    std::lock_guard locked(m_lock);
    return m_position;
}

// Positions past the end are cut to the length, while negative or non-finite ones are ignored. A
// notice is queued even when the position stays the same.
void HostTransport::setPosition(double position)
{
    if (!validPosition(position))
        return;
    {
        std::lock_guard locked(m_lock);
        m_position = std::min(position, kLength);
        queue({ NoticeKind::Located, m_position });
    }
    // Done after m_lock is released, so that the state lock is not held while the run loop is
    // called.
    positionChanged();
}

double HostTransport::getLoopStart()
{
    std::lock_guard locked(m_lock);
    return m_loopStart;
}

// Moves the start alone. If it lands at or past the loop end, the engine treats the loop as empty
// and plays on without jumping until the range is positive again.
void HostTransport::setLoopStart(double position)
{
    if (!validPosition(position))
        return;
    std::lock_guard locked(m_lock);
    m_loopStart = std::min(position, kLength);
    queue({ NoticeKind::Loop, m_loopStart, m_loopEnd, m_position });
}

void HostTransport::setLoop(double start, double end)
{
    // An end equal to the start is accepted; such an empty loop never makes the engine jump.
    if (!validPosition(start) || !validPosition(end) || end < start)
        return;
    std::lock_guard locked(m_lock);
    m_loopStart = std::min(start, kLength);
    m_loopEnd = std::min(end, kLength);
    queue({ NoticeKind::Loop, m_loopStart, m_loopEnd, m_position });
}

double HostTransport::getLoopEnd()
{
    std::lock_guard locked(m_lock);
    return m_loopEnd;
}

double HostTransport::getTempo()
{
    std::lock_guard locked(m_lock);
    return m_tempo;
}

void HostTransport::setTempo(double tempo)
{
    // Out-of-range tempos are ignored rather than clamped: 1000 leaves the old tempo in place.
    if (!std::isfinite(tempo) || tempo < 1.0 || tempo > 999.0)
        return;
    std::lock_guard locked(m_lock);
    m_tempo = tempo;
}

double HostTransport::getPreRollTime()
{
    std::lock_guard locked(m_lock);
    return m_preRollTime;
}

void HostTransport::setPreRollTime(double seconds)
{
    if (!std::isfinite(seconds) || seconds < 0.0 || seconds > 60.0)
        return;
    std::lock_guard locked(m_lock);
    m_preRollTime = seconds;
}

bool HostTransport::isPunchIn()
{
    std::lock_guard locked(m_lock);
    return m_punchIn;
}

void HostTransport::setPunchIn(bool on)
{
    std::lock_guard locked(m_lock);
    m_punchIn = on;
}

bool HostTransport::isPunchOut()
{
    std::lock_guard locked(m_lock);
    return m_punchOut;
}

void HostTransport::setPunchOut(bool on)
{
    std::lock_guard locked(m_lock);
    m_punchOut = on;
}

bool HostTransport::getSwitch(std::int32_t index)
{
    if (index < 0 || index >= static_cast<std::int32_t>(kSwitchNames.size()))
        return false;
    std::lock_guard locked(m_lock);
    return m_switches[index];
}

void HostTransport::setSwitch(std::int32_t index, bool on)
{
    if (index < 0 || index >= static_cast<std::int32_t>(kSwitchNames.size()))
        return;
    {
        std::lock_guard locked(m_lock);
        // Setting a switch to the state it already has tells no one.
        if (m_switches[index] == on)
            return;
        m_switches[index] = on;
    }
    // Switch numbers are also slots in m_values. The array is fixed once the constructor ends, so
    // reading it needs no lock.
    m_values[index]->tellLater();
}

// The pointer is borrowed: no reference is added, unlike in getValue(). Unknown names and null
// give null.
FUnknown* HostTransport::findValue(const char* name)
{
    if (!name)
        return nullptr;
    // In the order of m_values: the switches as in kSwitchNames, then the two position values.
    static constexpr std::array<const char*, 7> kNames { "cycle", "record", "preRoll", "metronomeOn", "precountOn",
        "time", "time2" };
    for (std::size_t k = 0; k < kNames.size(); ++k)
        if (std::strcmp(name, kNames[k]) == 0)
            return static_cast<IValue2*>(m_values[k]);
    return nullptr;
}

IValue2* HostTransport::getValue(const char* name)
{
    // The cast back is valid because findValue() converts through IValue2; going through the
    // IHostTime base would give a different FUnknown.
    auto* value = static_cast<IValue2*>(findValue(name));
    if (value)
        value->addRef();
    return value;
}

double HostTransport::getDisplayPosition()
{
    return getPosition();
}

// Takes no reference, so the display must live until it is removed. One added twice is called
// twice and needs two removals. Neither adding nor removing may be done from inside a slave's or
// display's call, as the engine thread already holds m_observerLock then.
void HostTransport::addDisplay(IHostTransportDisplay* display)
{
    if (!display)
        return;
    std::lock_guard locked(m_observerLock);
    m_displays.push_back(display);
}

void HostTransport::removeDisplay(IHostTransportDisplay* display)
{
    std::lock_guard locked(m_observerLock); // waits for a call in progress
    if (auto found = std::find(m_displays.begin(), m_displays.end(), display); found != m_displays.end())
        m_displays.erase(found);
}

void HostTransport::addSlave(IHostTransportSlave* slave)
{
    if (!slave)
        return;
    std::lock_guard locked(m_observerLock);
    m_slaves.push_back(slave);
}

void HostTransport::removeSlave(IHostTransportSlave* slave)
{
    std::lock_guard locked(m_observerLock);
    if (auto found = std::find(m_slaves.begin(), m_slaves.end(), slave); found != m_slaves.end())
        m_slaves.erase(found);
}

std::vector<double> HostTransport::slaveValues()
{
    // The slaves are asked on the calling thread; the lock keeps this from overlapping with the
    // engine's calls to them.
    std::lock_guard locked(m_observerLock);
    std::vector<double> values;
    for (IHostTransportSlave* slave : m_slaves)
        values.push_back(slave->getRegistrationValue());
    return values;
}

std::size_t HostTransport::countDisplays()
{
    std::lock_guard locked(m_observerLock);
    return m_displays.size();
}

std::string HostTransport::timeText(double position)
{
    if (!std::isfinite(position) || position < 0.0)
        position = 0.0;
    // Rounding to whole milliseconds before splitting lets the carry reach the minutes: 59.9996 s
    // becomes 60000 ms and shows "1:00.000", not 60 seconds. Likewise 62.5 s gives "1:02.500".
    const auto milliseconds = static_cast<long long>(std::llround(position * 1000.0));
    char text[64];
    std::snprintf(
        text, sizeof text, "%lld:%02lld.%03lld", milliseconds / 60000, (milliseconds / 1000) % 60, milliseconds % 1000);
    return text;
}

std::string HostTransport::barsText(double position, double tempo)
{
    if (!std::isfinite(position) || position < 0.0)
        position = 0.0;
    // At 120 beats per minute, 2.25 s is 4.5 beats: whole beat 4 falls in bar 2 on beat 1, and the
    // half beat left over is two sixteenths in, giving "2.1.3". Everything counts from 1 and
    // rounds down, so the text names the sixteenth being played.
    const double beats = position * tempo / 60.0;
    const auto wholeBeats = static_cast<long long>(std::floor(beats));
    const auto sixteenth = static_cast<long long>(std::floor((beats - static_cast<double>(wholeBeats)) * 4.0));
    char text[64];
    std::snprintf(text, sizeof text, "%lld.%lld.%lld", wholeBeats / 4 + 1, wholeBeats % 4 + 1, sixteenth + 1);
    return text;
}

void HostTransport::positionChanged()
{
    m_values[kTimeIndex]->tellLater();
    m_values[kBarsIndex]->tellLater();
}

// Each pass waits, advances the state under m_lock, then calls out under m_observerLock with
// m_lock released, so slaves and displays can call the state operations. Notices they queue that
// way are delivered in the next pass.
void HostTransport::run()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point last = Clock::now();
    for (;;) {
        std::vector<Notice> notices;
        bool jumped = false;
        double position = 0.0;
        bool moved = false;
        {
            std::unique_lock locked(m_lock);
            // Wakes after one step at the latest, or earlier for a notice or the end; the
            // condition filters out spurious wake-ups.
            m_wake.wait_for(
                locked, std::chrono::milliseconds(kEngineStepMs), [this] { return m_ending || !m_notices.empty(); });
            // Notices still queued at this point are not delivered.
            if (m_ending)
                return;
            const Clock::time_point now = Clock::now();
            // Measured time rather than the nominal step moves the position, so early or late
            // wake-ups cause no drift. The clock is taken while stopped too, so a pause is not
            // added on the next start.
            const double elapsed = std::chrono::duration<double>(now - last).count();
            last = now;
            if (m_playing) {
                m_position = std::min(m_position + elapsed, kLength);
                if (m_switches[kCycle] && m_loopEnd > m_loopStart && m_position >= m_loopEnd) {
                    // The remainder keeps the overshoot and copes with more than one loop length:
                    // with a loop from 2 to 4, position 4.5 becomes 2.5 and position 9 becomes 3.
                    m_position = m_loopStart + std::fmod(m_position - m_loopStart, m_loopEnd - m_loopStart);
                    jumped = true;
                }
                moved = elapsed > 0.0;
            }
            // Empties the queue in one step, so each notice is delivered once.
            notices.swap(m_notices);
            position = m_position;
        }
        {
            std::lock_guard observers(m_observerLock);
            // Notices form the outer loop: all slaves hear of one before any hears of the next, in
            // the order of the operations.
            for (const Notice& notice : notices)
                for (IHostTransportSlave* slave : m_slaves) {
                    switch (notice.kind) {
                    case NoticeKind::Started:
                        slave->transportStarted();
                        break;
                    case NoticeKind::Stopped:
                        slave->transportStopped();
                        break;
                    case NoticeKind::Located:
                        slave->transportLocated(notice.first);
                        break;
                    case NoticeKind::Loop:
                        slave->loopChanged(notice.first, notice.second, notice.third);
                        break;
                    }
                }
            if (jumped)
                for (IHostTransportSlave* slave : m_slaves)
                    slave->cycleJumped();
            // Starts at -1, which no position equals, so the first pass always tells the displays
            // already there. A display added while the position stands still hears nothing until
            // it changes.
            if (position != m_shownPosition) {
                m_shownPosition = position;
                for (IHostTransportDisplay* display : m_displays)
                    display->displayPosition(position);
            }
        }
        // Covers movement by playing; setPosition() has already told of its own jumps.
        if (moved)
            positionChanged();
    }
}
