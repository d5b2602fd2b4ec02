/*
 * Presents a host value to a client: calls are forwarded to the host's object with numbers clamped
 * to its types, and changes travel back to one update target. A host notice enters at update(),
 * which queues the adapter with RemoteValueUpdater or, when the last queueing was too recent or
 * the ring is full, posts a message that tries again; push() then sends the current state.
 * setUpdateTarget() starts and ends this flow and counts the adapter as a user of the updater.
 * m_valueLock guards the host and target pointers, which methods copy with a reference before use.
 * Time values replace the normalized position with time divided by maximum.
 */
#include "plugin/values/IValue2Impl.h"

#include "core/base/IDependent.h"
#include "core/base/IHostClasses.h"
#include "core/base/UpdateHandler.h"
#include "core/text/String.h"
#include "core/threads/SystemTime.h"
#include "objects/CmString.h"
#include "objects/IMessage2.h"
#include "plugin/hostapi/IHostTime.h"
#include "plugin/values/RemoteValueUpdater.h"
#include "services/messages/FMessage.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

namespace RemoteVUX {

namespace {

// Switched on by the device's initialize; off at load.
std::atomic<bool> s_mainThreadMethods = false;

// The name under which a posted kUpdateMessage holds its adapter.
constexpr const char* kValueEntry = "value";

// The host's integers are 32-bit: a client's number is clamped into their range.
std::int32_t toHostInt(std::int64_t value)
{
    // For example 3000000000 becomes 2147483647, where a plain cast would give a negative number.
    if (value < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    if (value > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(value);
}

// The host's floats are single precision: a client's number beyond their range is clamped (a
// conversion of such a double is undefined), NaN stays NaN.
float toHostFloat(double value)
{
    // For example 1e40 becomes the largest float. Both comparisons are false for NaN, which
    // therefore reaches the cast.
    constexpr double kMax = std::numeric_limits<float>::max();
    if (value > kMax)
        return std::numeric_limits<float>::max();
    if (value < -kMax)
        return -std::numeric_limits<float>::max();
    return static_cast<float>(value);
}

IPtr<CmString> textOf(const char16_t* text)
{
    return makeObject<CmString>(text ? text : u"");
}

// The text of a library text object as UTF-16 (empty for null).
std::u16string wideOf(CmString* text)
{
    if (!text)
        return {};
    // The conversion is asked of a copy, so the caller's text object is left alone; the result is
    // built before that copy goes.
    String copy(static_cast<const String&>(*text));
    const char16_t* wide = copy.text16();
    return wide ? std::u16string(wide) : std::u16string();
}

// The FObject that stands for an object: the one its identity query answers.
IPtr<FObject> identityOf(FUnknown* object)
{
    // The target may be handed over through any of its interfaces; asking for FUnknown gives one
    // pointer for the object, which targetGoes() can compare later.
    IPtr<FUnknown> identity = queryAs<FUnknown>(object);
    return IPtr<FObject>(FObject::fromUnknown(identity ? identity.get() : object));
}

} // namespace

IValue2Impl::IValue2Impl(FUnknown* hostValue)
{
    m_hostValue = queryAs<::IParameter>(hostValue);
    static_cast<void>(publish()); // false once the local node was shut down: then nobody calls it
    attachToHost(m_hostValue.get());
}

// Makes a fresh host value but does not follow it yet: setUpdateTarget() attaches to it once there
// is somebody to push to. If creation fails the adapter stays empty, and its getters answer with
// their fallbacks.
IValue2Impl::IValue2Impl(IHostClasses* classes)
{
    FUnknown* made = nullptr;
    if (!classes || classes->createInstance(::IValue2::iid, &made) != kResultOk || !made)
        return;
    IPtr<FUnknown> object = adopt(made);
    m_hostValue = queryAs<::IParameter>(object.get());
}

IValue2Impl::~IValue2Impl()
{
    if (FMessenger* messenger = globalMessenger())
        messenger->cancel(this);
    // Goes first because it also ends the dependency on the target and gives back the count in the
    // updater; clearing the pointers alone would do neither.
    setUpdateTarget(nullptr);
    detachFromHost();
    std::lock_guard locked(m_valueLock);
    m_updateTarget = nullptr;
    m_targetObject = nullptr;
    m_hostValue = nullptr;
}

void IValue2Impl::setMainThreadMethodsEnabled(bool enabled)
{
    s_mainThreadMethods.store(enabled);
}

bool IValue2Impl::areMainThreadMethodsEnabled()
{
    return s_mainThreadMethods.load();
}

ResultCode IValue2Impl::queryInterface(const TUID& iid, void** object)
{
    // Both interfaces are answered here before the base class is asked for the rest.
    if (answerQuery<IValue2>(this, iid, object) || answerQuery<Remote::IDispatch>(this, iid, object))
        return kResultOk;
    return FHostClassWrapper::queryInterface(iid, object);
}

bool IValue2Impl::needsMainThread(const FUID& iid, std::int32_t dispatchID) const
{
    // Method numbers start at 1 and bits at 0, so method 1 is bit 0 and method 12 is bit 11. The
    // range test also keeps the shift below from being negative.
    if (!s_mainThreadMethods.load() || !(iid == IValue2::iid) || dispatchID < 1 || dispatchID >= kMethodCount)
        return false;
    return ((kMainThreadMethods >> (dispatchID - 1)) & 1u) != 0;
}

Remote::DispatchResult IValue2Impl::invoke(Remote::DispatchMessage& message)
{
    if (!(message.getInterfaceID() == IValue2::iid))
        return Remote::kDispatchNotHandled;
    return dispatch(message);
}

// The reference is taken under the lock, so a releaseHostObject() on another thread cannot free
// the value while the caller works with it.
IPtr<::IParameter> IValue2Impl::heldValue() const
{
    std::lock_guard locked(m_valueLock);
    return m_hostValue;
}

// A host object may offer only ::IParameter. The result is then empty, and the methods built on
// this return a fallback or do nothing.
IPtr<::IValue2> IValue2Impl::fullValue() const
{
    IPtr<::IParameter> held = heldValue();
    return held ? queryAs<::IValue2>(held.get()) : IPtr<::IValue2>();
}

// Adds no reference: the pointer is good only as long as something else, such as this adapter,
// holds the value.
FUnknown* IValue2Impl::getHostObject()
{
    std::lock_guard locked(m_valueLock);
    return m_hostValue.get();
}

bool IValue2Impl::isHostObject(FUnknown* changed)
{
    IPtr<::IParameter> held = heldValue();
    // Null matches just an adapter that has no host value.
    if (!changed)
        return !held;
    // Pointers to different interfaces of one object can differ, so both sides are compared as
    // ::IParameter.
    IPtr<::IParameter> asked = queryAs<::IParameter>(changed);
    return asked && asked.get() == held.get();
}

void IValue2Impl::releaseHostObject()
{
    // Declared before the guard because locals go in reverse order; letting go of the last
    // reference may run the host's own code.
    IPtr<::IParameter> released;
    std::lock_guard locked(m_valueLock);
    released = std::move(m_hostValue);
} // released after the lock

// ---- change notices and pushes

void IValue2Impl::update(FUnknown* changed, std::int32_t message)
{
    IPtr<IValue2Impl> keepAlive(this); // the target's going away may drop the last other reference
    IPtr<::IParameter> changedValue = queryAs<::IParameter>(changed);
    if (message == IDependent::kMessageDestroyed || message == IDependent::kMessageWillDestroy) {
        targetGoes(changed, changedValue.get());
    } else if (message == IDependent::kMessageChanged && changedValue) {
        bool queueIt = false;
        {
            std::lock_guard locked(m_valueLock);
            // With a push already pending no second one is needed, since push() reads the state
            // when it runs. The dependents are still told below.
            queueIt = changedValue.get() == m_hostValue.get() && !m_pushPending && m_updateTarget;
        }
        // A change merged into a later push (posted for a later pass) reaches the dependents then.
        if (queueIt && !changeFromHost())
            return;
    }
    FHostClassWrapper::update(changed, message);
}

// Handles two endings: the host value goes, and the target is told before it is dropped; or the
// target itself goes, and it is only dropped. Any other object's notice changes nothing.
void IValue2Impl::targetGoes(FUnknown* changed, ::IParameter* changedValue)
{
    IPtr<IRemoteValueUpdate> target;
    bool hostValueGoes = false;
    bool targetGoesAway = false;
    {
        std::lock_guard locked(m_valueLock);
        hostValueGoes = changedValue && changedValue == m_hostValue.get();
        target = m_updateTarget;
        // The notice names an object, not the interface held in m_updateTarget, so it is compared
        // with the identity kept in m_targetObject.
        targetGoesAway
            = !hostValueGoes && target && m_targetObject && FObject::fromUnknown(changed) == m_targetObject.get();
    }
    if (hostValueGoes && target) {
        // Called on the copied pointer with the lock free, and before setUpdateTarget(nullptr),
        // which ends the link.
        target->valueRemoved(static_cast<IValue2*>(this));
        setUpdateTarget(nullptr);
    } else if (targetGoesAway) {
        setUpdateTarget(nullptr);
    }
}

// Returns false when the change was put off to a posted message, and true when it was queued or
// there is nobody to push to; update() tells the dependents at once only on true.
bool IValue2Impl::changeFromHost()
{
    const std::uint32_t now = getSystemTimeMs();
    bool postIt = false;
    {
        std::lock_guard locked(m_valueLock);
        // Unsigned subtraction stays right when the clock wraps: now 5 and last 4294967291 give
        // 10.
        if (now - m_lastQueueTimeMs <= static_cast<std::uint32_t>(kPushIntervalMs)) {
            postIt = true;
        } else if (m_hostValue && m_updateTarget) {
            // Queued and marked under one hold of the lock. push() clears m_pushPending under the
            // same lock, so it cannot clear the mark before it is set here.
            switch (RemoteValueUpdater::queue(this)) {
            case RemoteValueUpdater::Queued::Yes:
                m_pushPending = true;
                m_lastQueueTimeMs = now;
                break;
            case RemoteValueUpdater::Queued::Full:
                // m_lastQueueTimeMs stays as it was, so the posted retry is not held back by an
                // attempt that failed.
                postIt = true;
                break;
            case RemoteValueUpdater::Queued::NoUpdater:
                break; // the push thread was stopped: there is nobody left to push to
            }
        }
    }
    if (postIt)
        postUpdateMessage();
    return !postIt;
}

void IValue2Impl::postUpdateMessage()
{
    FMessenger* messenger = globalMessenger();
    if (!messenger)
        return;
    // The message holds the adapter until it is handled; a duplicate that is dropped lets it go.
    auto message = makeObject<FMessage>(kUpdateMessage);
    static_cast<void>(message->setObject(kValueEntry, this, Ownership::Share)); // always true
    // Dropping duplicates leaves one waiting message for a burst of changes, which is enough
    // because the state is read later.
    messenger->post(this, std::move(message), FMessenger::Duplicates::Dropped, 0);
}

bool IValue2Impl::handleMessage(IMessage2& message)
{
    if (!message.isMessageID(kUpdateMessage))
        return FHostClassWrapper::handleMessage(message);
    // Goes through update() again instead of pushing directly, so the interval and the pending
    // mark are tested anew; if it is still too early, another message is posted. Without a host
    // value the retry ends here.
    if (IPtr<::IParameter> held = heldValue())
        update(held.get(), IDependent::kMessageChanged);
    return true;
}

void IValue2Impl::push()
{
    IPtr<IRemoteValueUpdate> target;
    double normalized = 0.0;
    IPtr<CmString> text;
    bool enabled = false;
    bool editing = false;
    {
        std::lock_guard locked(m_valueLock);
        // Cleared before the state is read: a change that comes after this point queues a new push
        // and is not lost.
        m_pushPending = false;
        if (!m_updateTarget)
            return;
        target = m_updateTarget;
        // These getters take m_valueLock again on the same thread, so it has to stay a recursive
        // lock.
        normalized = getNormalized();
        // getText() hands its caller a reference, which adopt takes over without adding another.
        text = adopt(getText());
        enabled = isEnabled();
        editing = getUnnamed12();
    }
    // One-way, and outside the value's lock: no lock is held while a client is called.
    target->valueChanged(static_cast<IValue2*>(this), normalized, text.get(), enabled ? 1 : 0, editing ? 1 : 0);
}

// Replaces the target in three stages: swap the fields under the lock, undo the old link with the
// lock free, then set up the new one. A null target, or one without IRemoteValueUpdate, stops
// after the second stage, which is how the destructor and targetGoes() end the pushing.
void IValue2Impl::setUpdateTarget(FUnknown* target)
{
    IPtr<IRemoteValueUpdate> newTarget = target ? queryAs<IRemoteValueUpdate>(target) : IPtr<IRemoteValueUpdate>();
    IPtr<FObject> newObject = newTarget ? identityOf(target) : IPtr<FObject>();
    IPtr<IRemoteValueUpdate> oldTarget;
    IPtr<FObject> oldObject;
    std::uint64_t uncounted = 0;
    {
        std::lock_guard locked(m_valueLock);
        oldTarget = std::move(m_updateTarget);
        oldObject = std::move(m_targetObject);
        // Taken and zeroed in one locked step, so two calls at once cannot both give back the same
        // count.
        uncounted = std::exchange(m_countedUpdater, 0);
        m_pushPending = false;
        m_updateTarget = newTarget;
        m_targetObject = newObject;
    }
    // The updater is let go outside the value's lock: its end waits for a running tick, which may
    // be pushing this very value.
    if (oldObject)
        oldObject->removeDependent(this);
    RemoteValueUpdater::removeUser(uncounted);
    if (!newTarget)
        return;
    // Its going away clears it: the process's update handler carries that notice, so it is made
    // now if nothing made it yet.
    if (newObject && UpdateHandler::instance(true))
        newObject->addDependent(this);
    // Without a host value the target stays set, but no user is counted and nothing is queued.
    IPtr<::IParameter> held = heldValue();
    if (!held)
        return;
    const std::uint64_t counted = RemoteValueUpdater::addUser();
    bool replaced = false;
    bool full = false;
    {
        std::lock_guard locked(m_valueLock);
        // The lock was free since the target was stored. If another call set a different target
        // meanwhile, or already counted a user for the same one, this call must return its own
        // count and leave the rest to that call.
        replaced = m_updateTarget.get() != newTarget.get() || m_countedUpdater != 0;
        if (!replaced) {
            m_countedUpdater = counted;
            // The current state at once; with the ring full, as soon as there is room.
            const RemoteValueUpdater::Queued queued = RemoteValueUpdater::queue(this);
            // Stays false when nothing was queued; a mark without an entry in the ring would hold
            // back every later push.
            m_pushPending = queued == RemoteValueUpdater::Queued::Yes;
            full = queued == RemoteValueUpdater::Queued::Full;
        }
    }
    if (replaced) {
        RemoteValueUpdater::removeUser(counted); // another call set its own target meanwhile
        return;
    }
    if (full)
        postUpdateMessage();
    // A value made for a client follows its host value from now on, so host changes are pushed.
    attachToHost(held.get());
}

// ---- forwarding to the host's value

CmString* IValue2Impl::getText()
{
    IPtr<::IParameter> held = heldValue();
    if (!held)
        return makeObject<CmString>().take();
    if (IPtr<::IValue> value = queryAs<::IValue>(held.get())) {
        // The first call passes no buffer and serves only to learn the length.
        std::int32_t size = 0;
        value->getTextBuffer(nullptr, &size);
        if (size <= 0)
            return makeObject<CmString>().take();
        size = std::min(size, kMaxTextUnits);
        // One unit more than the host is told of: a size of 10 gives 11 units, and the last is set
        // to zero so that the text always ends.
        std::vector<char16_t> buffer(static_cast<std::size_t>(size) + 1, u'\0');
        value->getTextBuffer(buffer.data(), &size);
        buffer.back() = u'\0';
        return textOf(buffer.data()).take();
    }
    // An ::IParameter alone cannot tell its length, so a fixed buffer is used, again with one
    // spare zero unit.
    char16_t buffer[::IParameter::kTextUnits + 1] = {};
    held->getText(buffer);
    return textOf(buffer).take();
}

void IValue2Impl::setText(CmString* text, std::int64_t notify)
{
    IPtr<::IParameter> held = heldValue();
    if (!held)
        return;
    std::u16string wide = wideOf(text);
    if (IPtr<::IValue> value = queryAs<::IValue>(held.get())) {
        // wideOf() makes null and empty text alike, so the original pointer is tested to pass null
        // on as null.
        value->setTextEx(text ? wide.c_str() : nullptr, notify != 0);
        return;
    }
    // Leaves room for the terminator within kTextUnits; longer text is cut. This path has no way
    // to pass notify on.
    if (wide.size() > static_cast<std::size_t>(::IParameter::kTextUnits - 1))
        wide.resize(::IParameter::kTextUnits - 1);
    held->setText(wide.c_str());
}

std::int64_t IValue2Impl::getValue()
{
    IPtr<::IParameter> held = heldValue();
    return held ? held->getValue() : 0;
}

void IValue2Impl::setValue(std::int64_t value)
{
    if (IPtr<::IParameter> held = heldValue())
        held->setValue(toHostInt(value));
}

std::int64_t IValue2Impl::getMin()
{
    IPtr<::IParameter> held = heldValue();
    return held ? held->getMin() : 0;
}

std::int64_t IValue2Impl::getMax()
{
    IPtr<::IParameter> held = heldValue();
    return held ? held->getMax() : 0;
}

std::int64_t IValue2Impl::getUnnamed6()
{
    IPtr<::IValue2> value = fullValue();
    // Type 1 is the answer when the host object is not a full ::IValue2; getTag() answers -1 in
    // that case.
    return value ? value->getType() : 1;
}

std::int64_t IValue2Impl::getTag()
{
    IPtr<::IValue2> value = fullValue();
    return value ? value->getTag() : -1;
}

void IValue2Impl::setUnnamed8(bool state)
{
    if (IPtr<::IValue2> value = fullValue())
        value->enableNotifications(state);
}

void IValue2Impl::setEnabled(bool enabled)
{
    // Mind the crossed names: the host's state flag carries the enabled state here, while this
    // class's own setStateFlag() goes to the host's setOption().
    if (IPtr<::IValue2> value = fullValue())
        value->setStateFlag(enabled);
}

bool IValue2Impl::isEnabled()
{
    IPtr<::IValue2> value = fullValue();
    // A value that cannot say counts as enabled, and push() sends it so.
    return value ? value->getStateFlag() : true;
}

void IValue2Impl::setEditing(bool begin)
{
    if (IPtr<::IValue2> value = fullValue())
        value->edit(begin);
}

bool IValue2Impl::getUnnamed12()
{
    IPtr<::IValue2> value = fullValue();
    // push() sends this as the editing flag.
    return value ? value->isEditing() : false;
}

void IValue2Impl::setValueNotify(std::int64_t value, std::int64_t notify)
{
    // Unlike setValue(), which needs just ::IParameter, this does nothing on a host object that is
    // not a full ::IValue2.
    if (IPtr<::IValue2> full = fullValue())
        full->setValueEx(toHostInt(value), notify != 0);
}

void IValue2Impl::setMin(std::int64_t minimum)
{
    if (IPtr<::IValue2> value = fullValue())
        value->setMin(toHostInt(minimum));
}

void IValue2Impl::setMax(std::int64_t maximum)
{
    if (IPtr<::IValue2> value = fullValue())
        value->setMax(toHostInt(maximum));
}

double IValue2Impl::getValueFloat()
{
    IPtr<::IParameter> held = heldValue();
    if (!held)
        return 0.0;
    if (IPtr<::IValue> value = queryAs<::IValue>(held.get()))
        return value->getValueFloat();
    // Falls back to the integer, so 7 is answered as 7.0; the minimum and maximum getters below do
    // the same.
    return held->getValue();
}

void IValue2Impl::setValueFloat(double value, std::int64_t notify)
{
    // The float setters need the full ::IValue2, though the getters make do with less.
    if (IPtr<::IValue2> full = fullValue())
        full->setValueFloat(toHostFloat(value), notify != 0);
}

double IValue2Impl::getMinFloat()
{
    IPtr<::IParameter> held = heldValue();
    if (!held)
        return 0.0;
    if (IPtr<::IValue> value = queryAs<::IValue>(held.get()))
        return value->getMinFloat();
    return held->getMin();
}

double IValue2Impl::getMaxFloat()
{
    IPtr<::IParameter> held = heldValue();
    if (!held)
        return 0.0;
    if (IPtr<::IValue> value = queryAs<::IValue>(held.get()))
        return value->getMaxFloat();
    return held->getMax();
}

void IValue2Impl::setMinFloat(double minimum)
{
    if (IPtr<::IValue2> value = fullValue())
        value->setMinFloat(toHostFloat(minimum));
}

void IValue2Impl::setMaxFloat(double maximum)
{
    if (IPtr<::IValue2> value = fullValue())
        value->setMaxFloat(toHostFloat(maximum));
}

double IValue2Impl::getNormalized()
{
    IPtr<::IValue2> value = fullValue();
    return value ? value->getNormalized() : 0.0;
}

void IValue2Impl::setNormalized(double normalized, std::int64_t notify)
{
    IPtr<::IValue2> value = fullValue();
    if (!value)
        return;
    value->setNormalized(toHostFloat(normalized), notify != 0);
    // Raised here so that the target and the dependents hear of the change even when notify is 0.
    // If the host reports it as well, the pending mark and the interval merge the two pushes.
    update(value.get(), IDependent::kMessageChanged);
}

bool IValue2Impl::resetToDefault()
{
    IPtr<::IValue2> value = fullValue();
    return value ? value->resetToDefault() : false;
}

bool IValue2Impl::setDefaultFloat(double defaultValue)
{
    IPtr<::IValue2> value = fullValue();
    if (!value)
        return false;
    value->setDefaultFloat(toHostFloat(defaultValue));
    // True means that the number was handed to the host, after clamping to float range.
    return true;
}

double IValue2Impl::getDefaultFloat()
{
    IPtr<::IValue2> value = fullValue();
    float defaultValue = 0.0f;
    // No value and a value without a default look the same to the caller: both give 0.0.
    if (!value || !value->getDefaultFloat(&defaultValue))
        return 0.0;
    return defaultValue;
}

bool IValue2Impl::getStateFlag(std::int64_t kind)
{
    IPtr<::IValue2> value = fullValue();
    return value ? value->getOption(toHostInt(kind)) : false;
}

void IValue2Impl::setStateFlag(std::int64_t kind, std::int64_t on)
{
    if (IPtr<::IValue2> value = fullValue())
        value->setOption(toHostInt(kind), on != 0);
}

// ---- time values

TimeValueImpl::TimeValueImpl(FUnknown* hostValue)
    : IValue2Impl(hostValue)
{
    // The base constructor has already attached to the host, so notices may arrive on other
    // threads while these two are set.
    std::lock_guard locked(m_valueLock);
    m_hostTime = queryAs<IHostTime>(hostValue);
    m_timeValue = queryAs<::IValue2>(hostValue);
}

TimeValueImpl::~TimeValueImpl() = default;

void TimeValueImpl::releaseHostObject()
{
    // Each of these pointers keeps the host's object alive, so they have to go along with the base
    // class's one. Being declared outside the block, they are released after the lock.
    IPtr<IHostTime> time;
    IPtr<::IValue2> value;
    {
        std::lock_guard locked(m_valueLock);
        time = std::move(m_hostTime);
        value = std::move(m_timeValue);
    }
    IValue2Impl::releaseHostObject();
}

double TimeValueImpl::getNormalized()
{
    IPtr<IHostTime> time;
    IPtr<::IValue2> value;
    {
        std::lock_guard locked(m_valueLock);
        time = m_hostTime;
        value = m_timeValue;
    }
    // Without a time interface the value is treated like an ordinary one.
    if (!time || !value)
        return IValue2Impl::getNormalized();
    const double maximum = value->getMaxFloat();
    // A time range without length has no position in it (and no division by zero).
    if (maximum == 0.0 || !std::isfinite(maximum))
        return 0.0;
    // A time of 30 in a range up to 120 gives 0.25. The result is rounded to single precision,
    // like the host's other floats.
    return static_cast<float>(time->getTime() / maximum);
}

void TimeValueImpl::setNormalized(double normalized, std::int64_t notify)
{
    IPtr<IHostTime> time;
    IPtr<::IValue2> value;
    {
        std::lock_guard locked(m_valueLock);
        time = m_hostTime;
        value = m_timeValue;
    }
    if (!time || !value) {
        IValue2Impl::setNormalized(normalized, notify);
        return;
    }
    const float maximum = value->getMaxFloat();
    // The reverse of getNormalized(): 0.25 with a maximum of 120 sets the time to 30. The host
    // takes the notify flag first here.
    time->setTime(notify != 0, static_cast<double>(maximum * toHostFloat(normalized)));
    // As in the base class, the change is announced from here whatever notify says.
    update(value.get(), IDependent::kMessageChanged);
}

} // namespace RemoteVUX
