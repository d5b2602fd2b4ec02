/*
 * Keeps a clamped float that clients and the host may change from different threads, and tells
 * others of each change. The setters of the value end in store, which clamps under the value's own
 * lock, calls the receiver if asked, and leaves the rest to tellLater on the main run loop.
 * HostValues lists the living values without counting them; its separate lock covers both the list
 * and the drop of a value's last reference, so living can add references without meeting a dying
 * value. Each value shares ownership of the list, which therefore outlives it.
 */
#include "host/FreeValue.h"

#include "objects/IValueChangeReceiver.h"
#include "platform/MainRunLoop.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace {

// A text that is a decimal number and nothing else, kept inside what a float holds; false for
// anything else and for a number that is not a number.
bool numberOf(const char16_t* text, float& value)
{
    double parsed = 0.0;
    if (!HostValueParts::numberOf(text, parsed) || std::isnan(parsed))
        return false;
    // Clamped while still a double, because converting a double beyond float's range is undefined;
    // 1e39 becomes the largest float.
    value = static_cast<float>(std::clamp(parsed, -static_cast<double>(std::numeric_limits<float>::max()),
        static_cast<double>(std::numeric_limits<float>::max())));
    return true;
}

} // namespace

FreeValue::FreeValue(std::shared_ptr<HostValues> values, IUpdateHandler* updateHandler, std::int32_t number)
    : m_values(std::move(values))
    , m_recipients(updateHandler)
    , m_number(number)
{ }

FreeValue::~FreeValue() = default;

ResultCode FreeValue::queryInterface(const TUID& iid, void** object)
{
    if (HostValueParts::isValueInterface(iid)) {
        addRef();
        *object = static_cast<IValue2*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t FreeValue::release()
{
    {
        // The count reaches 0 under the list's lock, so the list never hands out a dying value.
        std::lock_guard locked(m_values->m_lock);
        if (const std::uint32_t left = m_refs.drop(); left != 0)
            return left;
        m_values->forget(this);
    }
    // Runs after the list's lock is released: this value may hold the last share of the list, and
    // deleting it would then destroy a mutex still locked.
    delete this;
    return 0;
}

// The caller holds m_lock, which isn't recursive. The buffer is ample: the largest float takes 39
// digits before the point.
std::string FreeValue::textLocked() const
{
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(m_value));
    return text;
}

std::string FreeValue::describe()
{
    std::lock_guard locked(m_lock);
    return textLocked();
}

void FreeValue::store(float value, bool notifyReceiver, Source source)
{
    if (std::isnan(value))
        return;
    {
        std::lock_guard locked(m_lock);
        // std::clamp is undefined for a minimum above the maximum, so such a range falls back to
        // the current value and ends at the test below.
        if (m_minimum <= m_maximum)
            value = std::clamp(value, m_minimum, m_maximum);
        else
            value = m_value;
        // Compared after clamping: in the range 0 to 1, setting 2 on a value of 1 tells nobody.
        if (value == m_value)
            return;
        m_value = value;
    }
    // m_lock is released by now, so a receiver that reads the value back from this call doesn't
    // lock it twice.
    if (notifyReceiver)
        m_recipients.tellReceiver(this);
    tellLater(source);
}

// Whether dependents are told is settled at the time of the change, but they read the value when
// the loop gets there: after 0.2 and 0.4 set in quick succession, both messages may find 0.4. The
// added reference keeps the object alive until the posted function has run, and giving it back
// there may delete the object.
void FreeValue::tellLater(Source source)
{
    const bool notify = m_recipients.notificationsOn();
    addRef();
    Platform::MainRunLoop::instance().post([this, notify, source] {
        if (notify)
            m_recipients.tellDependents(this);
        if (source == Source::Client)
            m_values->tellListener(*this);
        release();
    });
}

void FreeValue::setByHost(float value)
{
    store(value, true, Source::Host);
}

void FreeValue::getText(char16_t* text)
{
    HostValueParts::writeText(describe(), text);
}

void FreeValue::setText(const char16_t* text)
{
    float value = 0.0f;
    if (numberOf(text, value))
        store(value, true, Source::Client);
}

std::int32_t FreeValue::getValue()
{
    std::lock_guard locked(m_lock);
    // Rounds to nearest with halves away from zero, so 0.5 reads as 1.
    return static_cast<std::int32_t>(std::lround(m_value));
}

void FreeValue::setValue(std::int32_t value)
{
    store(static_cast<float>(value), true, Source::Client);
}

std::int32_t FreeValue::getMin()
{
    std::lock_guard locked(m_lock);
    return static_cast<std::int32_t>(std::lround(m_minimum));
}

std::int32_t FreeValue::getMax()
{
    std::lock_guard locked(m_lock);
    return static_cast<std::int32_t>(std::lround(m_maximum));
}

void FreeValue::setTarget(IValueChangeReceiver* receiver, std::int32_t tag)
{
    m_recipients.setTarget(receiver, tag);
}

std::int32_t FreeValue::getTag()
{
    return m_recipients.getTag();
}

void FreeValue::enableNotifications(bool enable)
{
    m_recipients.enableNotifications(enable);
}

void FreeValue::setStateFlag(bool state)
{
    {
        std::lock_guard locked(m_lock);
        if (m_enabled == state)
            return;
        m_enabled = state;
    }
    // The receiver isn't called for this flag; the dependents and the client listener are.
    tellLater(Source::Client);
}

bool FreeValue::getStateFlag()
{
    std::lock_guard locked(m_lock);
    return m_enabled;
}

void FreeValue::edit(bool begin)
{
    std::lock_guard locked(m_lock);
    // A flag, not a count: one end closes any number of begins.
    m_editing = begin;
}

bool FreeValue::isEditing()
{
    std::lock_guard locked(m_lock);
    return m_editing;
}

void FreeValue::getTextBuffer(char16_t* buffer, std::int32_t* size)
{
    HostValueParts::answerText(describe(), buffer, size);
}

void FreeValue::setTextEx(const char16_t* text, bool notifyTarget)
{
    float value = 0.0f;
    if (numberOf(text, value))
        store(value, notifyTarget, Source::Client);
}

void FreeValue::setValueEx(std::int32_t value, bool notify)
{
    store(static_cast<float>(value), notify, Source::Client);
}

void FreeValue::setMin(std::int32_t minimum)
{
    setMinFloat(static_cast<float>(minimum));
}

void FreeValue::setMax(std::int32_t maximum)
{
    setMaxFloat(static_cast<float>(maximum));
}

float FreeValue::getValueFloat()
{
    std::lock_guard locked(m_lock);
    return m_value;
}

void FreeValue::setValueFloat(float value, bool notify)
{
    store(value, notify, Source::Client);
}

float FreeValue::getMinFloat()
{
    std::lock_guard locked(m_lock);
    return m_minimum;
}

float FreeValue::getMaxFloat()
{
    std::lock_guard locked(m_lock);
    return m_maximum;
}

// Sets the bound, then stores the current value again so that it moves into the new range; nobody
// is told if it already fits. From 0.5 in 0 to 1, a minimum of 5 leaves the value alone because
// the range is inverted, and a maximum of 10 set next moves it to 5. The lock is dropped before
// store, which takes it itself.
void FreeValue::setMinFloat(float minimum)
{
    if (std::isnan(minimum))
        return;
    float value = 0.0f;
    {
        std::lock_guard locked(m_lock);
        m_minimum = minimum;
        value = m_value;
    }
    store(value, true, Source::Client); // kept inside the new range
}

void FreeValue::setMaxFloat(float maximum)
{
    if (std::isnan(maximum))
        return;
    float value = 0.0f;
    {
        std::lock_guard locked(m_lock);
        m_maximum = maximum;
        value = m_value;
    }
    store(value, true, Source::Client);
}

float FreeValue::getNormalized()
{
    std::lock_guard locked(m_lock);
    const float range = m_maximum - m_minimum;
    // Avoids dividing by zero for an empty range, and also covers an inverted one and a difference
    // that overflows to infinity. In 10 to 20, a value of 15 gives 0.5.
    if (!(range > 0.0f) || !std::isfinite(range))
        return 0.0f;
    return std::clamp((m_value - m_minimum) / range, 0.0f, 1.0f);
}

void FreeValue::setNormalized(float normalized, bool notify)
{
    if (std::isnan(normalized))
        return;
    float value = 0.0f;
    {
        std::lock_guard locked(m_lock);
        const float position = std::clamp(normalized, 0.0f, 1.0f);
        // In 10 to 20, a position of 0.25 gives 12.5.
        value = m_minimum + position * (m_maximum - m_minimum);
    }
    store(value, notify, Source::Client);
}

FUnknown* FreeValue::getTarget()
{
    return m_recipients.getTarget();
}

bool FreeValue::resetToDefault()
{
    float value = 0.0f;
    {
        std::lock_guard locked(m_lock);
        if (!m_hasDefault)
            return false;
        value = m_default;
    }
    // The default isn't checked against the range when set, so store clamps it here. The answer is
    // true even if the value didn't change.
    store(value, true, Source::Client);
    return true;
}

void FreeValue::setDefaultFloat(float value)
{
    if (std::isnan(value))
        return;
    std::lock_guard locked(m_lock);
    m_hasDefault = true;
    m_default = value;
}

bool FreeValue::getDefaultFloat(float* value)
{
    std::lock_guard locked(m_lock);
    if (!m_hasDefault || !value)
        return false;
    *value = m_default;
    return true;
}

bool FreeValue::getOption(std::int32_t kind)
{
    std::lock_guard locked(m_lock);
    // A kind made of several bits counts as on only when all of them are set.
    return kind > 0 && (m_options & kind) == kind;
}

void FreeValue::setOption(std::int32_t kind, bool on)
{
    if (kind != kEditNotifications && kind != kOption2 && kind != kWrapAround)
        return;
    std::lock_guard locked(m_lock);
    m_options = on ? (m_options | kind) : (m_options & ~kind);
}

FreeValue* HostValues::make(const std::shared_ptr<HostValues>& values, IUpdateHandler* updateHandler)
{
    if (!values)
        return nullptr;
    std::lock_guard locked(values->m_lock);
    // Numbered and appended under one lock, which keeps the list in number order; numbers aren't
    // used again after a value dies.
    auto* value = new FreeValue(values, updateHandler, ++values->m_lastNumber);
    values->m_values.push_back(value);
    return value;
}

std::vector<HostRef<FreeValue>> HostValues::living()
{
    std::vector<FreeValue*> counted;
    {
        std::lock_guard locked(m_lock);
        counted = m_values;
        for (FreeValue* value : counted)
            value->m_refs.addRef(); // alive: its count reaches 0 only under this lock
    }
    // Adopted outside the lock: a reference given back takes it.
    std::vector<HostRef<FreeValue>> result;
    for (FreeValue* value : counted)
        result.push_back(HostRef<FreeValue>::adopt(value));
    return result;
}

HostRef<FreeValue> HostValues::find(std::int32_t number)
{
    for (HostRef<FreeValue>& value : living())
        if (value->getNumber() == number)
            return value;
    return {};
}

void HostValues::setListener(Listener listener)
{
    std::lock_guard locked(m_lock);
    m_listener = std::move(listener);
}

// The caller already holds m_lock, as release does; locking here would deadlock.
void HostValues::forget(FreeValue* value)
{
    m_values.erase(std::remove(m_values.begin(), m_values.end(), value), m_values.end());
}

void HostValues::tellListener(FreeValue& value)
{
    Listener listener;
    {
        std::lock_guard locked(m_lock);
        // Called from a copy outside the lock, so the listener may itself use the list or replace
        // the listener.
        listener = m_listener;
    }
    if (listener)
        listener(value);
}
