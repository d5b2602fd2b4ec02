/*
 * Keeps a float with its range, default, options and time behind one mutex, and records operations
 * as lines of text. Logged operations first call note(), which takes and drops the mutex itself,
 * and only then lock it again to change state. The mutex is not recursive, so note() must not be
 * called with it held. The integer, text and limit setters only log and leave the state alone,
 * while the hostSets functions change state without logging.
 */
#include "tests/plugin/support/FakeHostValue.h"

#include "objects/ValueTextBuffer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace PluginTest {

namespace {

bool same(const TUID& first, const FUID& second)
{
    return std::memcmp(first, second.bytes(), sizeof(TUID)) == 0;
}

// Makes log entries plain ASCII: each UTF-16 unit from 0x80 up becomes one '?', so a surrogate
// pair gives two. Null gives an empty result.
std::string narrow(const char16_t* text)
{
    std::string result;
    for (; text && *text; ++text)
        result += *text < 0x80 ? static_cast<char>(*text) : '?';
    return result;
}

// %g keeps six significant digits and drops trailing zeros, so 1.0 is logged as "1", and a float
// 0.1 widened to double still reads "0.1".
std::string number(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

FakeHostValue::FakeHostValue(Kind kind)
    : m_kind(kind)
{ }

ResultCode FakeHostValue::queryInterface(const TUID& iid, void** object)
{
    void* answer = nullptr;
    // Every kind answers these two ids, with the same pointer reached through the IValue2 side.
    // The cast matters because the caller gets a void* and reads it back as the interface it asked
    // for.
    if (same(iid, FUnknown::iid) || same(iid, IParameter::iid))
        answer = static_cast<IParameter*>(static_cast<IValue2*>(this));
    else if ((same(iid, IValue::iid) || same(iid, IValue2::iid)) && m_kind != Kind::ParameterOnly)
        answer = static_cast<IValue2*>(this);
    else if (same(iid, IHostTime::iid) && m_kind == Kind::Time)
        answer = static_cast<IHostTime*>(this);
    *object = answer;
    // The output has been written by now, so a refused query leaves null there and takes no
    // reference.
    if (!answer)
        return kNoInterface;
    addRef();
    return kResultOk;
}

std::uint32_t FakeHostValue::release()
{
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const std::uint32_t count = --m_count;
    if (count == 0)
        delete this;
    return count;
}

void FakeHostValue::note(std::string entry)
{
    std::lock_guard locked(m_lock);
    m_log.push_back(std::move(entry));
}

std::vector<std::string> FakeHostValue::log() const
{
    std::lock_guard locked(m_lock);
    return m_log;
}

void FakeHostValue::clearLog()
{
    std::lock_guard locked(m_lock);
    m_log.clear();
}

float FakeHostValue::value() const
{
    std::lock_guard locked(m_lock);
    return m_value;
}

// The caller must already hold m_lock. A text given through setText16 wins over the formatted
// number.
std::u16string FakeHostValue::textLocked() const
{
    if (!m_text.empty())
        return m_text;
    // 64 bytes are enough for any float: the largest has 39 digits before the point, plus sign,
    // point, two decimals and terminator.
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(m_value));
    return std::u16string(text, text + std::strlen(text));
}

// No size is passed, so the caller's buffer must have room for kTextUnits units. A longer text is
// cut to leave space for the terminating zero.
void FakeHostValue::getText(char16_t* text)
{
    std::lock_guard locked(m_lock);
    const std::u16string whole = textLocked();
    const std::size_t units = std::min<std::size_t>(whole.size(), kTextUnits - 1);
    std::copy_n(whole.begin(), units, text);
    text[units] = 0;
}

void FakeHostValue::setText(const char16_t* text)
{
    note("setText(" + narrow(text) + "," + std::to_string(std::char_traits<char16_t>::length(text)) + ")");
}

std::int32_t FakeHostValue::getValue()
{
    std::lock_guard locked(m_lock);
    // The cast drops the fraction, so a value of 0.75 reads as 0 here while getValueFloat() still
    // gives 0.75.
    return static_cast<std::int32_t>(m_value);
}

void FakeHostValue::setValue(std::int32_t value)
{
    note("setValue(" + std::to_string(value) + ")");
}

std::int32_t FakeHostValue::getMin()
{
    std::lock_guard locked(m_lock);
    return static_cast<std::int32_t>(m_minimum);
}

std::int32_t FakeHostValue::getMax()
{
    std::lock_guard locked(m_lock);
    return static_cast<std::int32_t>(m_maximum);
}

std::int32_t FakeHostValue::getType()
{
    return kFloat;
}

std::int32_t FakeHostValue::getTag()
{
    return 77;
}

void FakeHostValue::enableNotifications(bool enable)
{
    // std::to_string turns a bool into an int, hence "1" or "0" in the log.
    note("enableNotifications(" + std::to_string(enable) + ")");
}

void FakeHostValue::setStateFlag(bool state)
{
    note("setStateFlag(" + std::to_string(state) + ")");
    std::lock_guard locked(m_lock);
    m_enabled = state;
}

bool FakeHostValue::getStateFlag()
{
    std::lock_guard locked(m_lock);
    return m_enabled;
}

void FakeHostValue::edit(bool begin)
{
    note("edit(" + std::to_string(begin) + ")");
    std::lock_guard locked(m_lock);
    m_editing = begin;
}

bool FakeHostValue::isEditing()
{
    std::lock_guard locked(m_lock);
    return m_editing;
}

void FakeHostValue::getTextBuffer(char16_t* buffer, std::int32_t* size)
{
    std::lock_guard locked(m_lock);
    answerTextBuffer(textLocked(), buffer, size);
}

void FakeHostValue::setTextEx(const char16_t* text, bool notifyTarget)
{
    // Null is spelled out, which tells it from an empty text, logged as "setTextEx(,1)".
    note(std::string("setTextEx(") + (text ? narrow(text) : "null") + "," + std::to_string(notifyTarget) + ")");
}

void FakeHostValue::setValueEx(std::int32_t value, bool notify)
{
    note("setValueEx(" + std::to_string(value) + "," + std::to_string(notify) + ")");
}

void FakeHostValue::setMin(std::int32_t minimum)
{
    note("setMin(" + std::to_string(minimum) + ")");
}

void FakeHostValue::setMax(std::int32_t maximum)
{
    note("setMax(" + std::to_string(maximum) + ")");
}

float FakeHostValue::getValueFloat()
{
    std::lock_guard locked(m_lock);
    return m_value;
}

void FakeHostValue::setValueFloat(float value, bool notify)
{
    note("setValueFloat(" + number(value) + "," + std::to_string(notify) + ")");
    // The entry is logged before the value changes, under a separate lock, so another thread can
    // see the entry and still read the old value.
    std::lock_guard locked(m_lock);
    m_value = value;
}

float FakeHostValue::getMinFloat()
{
    std::lock_guard locked(m_lock);
    return m_minimum;
}

float FakeHostValue::getMaxFloat()
{
    std::lock_guard locked(m_lock);
    return m_maximum;
}

void FakeHostValue::setMinFloat(float minimum)
{
    note("setMinFloat(" + number(minimum) + ")");
}

void FakeHostValue::setMaxFloat(float maximum)
{
    note("setMaxFloat(" + number(maximum) + ")");
}

float FakeHostValue::getNormalized()
{
    std::lock_guard locked(m_lock);
    const float range = m_maximum - m_minimum;
    // An empty range answers 0 instead of dividing by zero. Otherwise 25 in 0..100 gives 0.25; a
    // value outside the range is not clamped.
    return range == 0.0f ? 0.0f : (m_value - m_minimum) / range;
}

void FakeHostValue::setNormalized(float normalized, bool notify)
{
    note("setNormalized(" + number(normalized) + "," + std::to_string(notify) + ")");
    std::lock_guard locked(m_lock);
    // The inverse of getNormalized(): 0.5 in 10..20 stores 15. Input beyond 0..1 lands outside the
    // range.
    m_value = m_minimum + normalized * (m_maximum - m_minimum);
}

bool FakeHostValue::resetToDefault()
{
    note("resetToDefault");
    std::lock_guard locked(m_lock);
    // The attempt is logged even without a default; the value then stays as it was.
    if (!m_hasDefault)
        return false;
    m_value = m_default;
    return true;
}

void FakeHostValue::setDefaultFloat(float value)
{
    note("setDefaultFloat(" + number(value) + ")");
    std::lock_guard locked(m_lock);
    // A separate flag is needed because 0.0 is a valid default.
    m_hasDefault = true;
    m_default = value;
}

bool FakeHostValue::getDefaultFloat(float* value)
{
    std::lock_guard locked(m_lock);
    // Without a default the caller's float is left untouched.
    if (!m_hasDefault)
        return false;
    *value = m_default;
    return true;
}

bool FakeHostValue::getOption(std::int32_t kind)
{
    std::lock_guard locked(m_lock);
    // The kind is a bit mask, and one shared bit is enough: options 6 and kind 3 share bit 2, so
    // the answer is true.
    return (m_options & kind) != 0;
}

void FakeHostValue::setOption(std::int32_t kind, bool on)
{
    note("setOption(" + std::to_string(kind) + "," + std::to_string(on) + ")");
    std::lock_guard locked(m_lock);
    // Only the bits in kind change: switching 4 off in options 5 leaves 1.
    m_options = on ? (m_options | kind) : (m_options & ~kind);
}

void FakeHostValue::setTime(bool notify, double time)
{
    note("setTime(" + std::to_string(notify) + "," + number(time) + ")");
    std::lock_guard locked(m_lock);
    m_time = time;
}

double FakeHostValue::getTime()
{
    std::lock_guard locked(m_lock);
    return m_time;
}

void FakeHostValue::hostSets(float value)
{
    std::lock_guard locked(m_lock);
    m_value = value;
}

void FakeHostValue::hostSetsTime(double time)
{
    std::lock_guard locked(m_lock);
    m_time = time;
}

void FakeHostValue::hostSetsRange(float minimum, float maximum)
{
    std::lock_guard locked(m_lock);
    // The value is not pulled into the new range: 5 in 0..2 then normalises to 2.5.
    m_minimum = minimum;
    m_maximum = maximum;
}

void FakeHostValue::setText16(std::u16string text)
{
    std::lock_guard locked(m_lock);
    m_text = std::move(text);
}

} // namespace PluginTest
