/*
 * Helpers shared by the host's values: which interface IDs they answer, how text goes into 16-bit
 * client buffers and is parsed back to a number, and how a change reaches its listeners.
 * ValueRecipients guards the receiver, its tag and the notification switch with one mutex. It
 * reports a change along two separate paths: directly to the receiver, and through the update
 * handler to the dependents.
 */
#include "host/HostValueParts.h"

#include "core/base/IDependent.h"
#include "core/base/IUpdateHandler.h"
#include "host/RefCounted.h"
#include "objects/IValue2.h"
#include "objects/IValueChangeReceiver.h"
#include "objects/ValueTextBuffer.h"

#include <cstdlib>

namespace HostValueParts {

namespace {

// Widens byte by byte without decoding, so the result is right only for ASCII.
std::u16string wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

} // namespace

bool isValueInterface(const TUID& iid)
{
    return sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IParameter::iid.bytes())
        || sameId(iid, IValue::iid.bytes()) || sameId(iid, IValue2::iid.bytes());
}

void writeText(const std::string& text, char16_t* buffer)
{
    if (!buffer)
        return;
    std::int32_t units = IParameter::kTextUnits;
    answerTextBuffer(wide(text), buffer, &units);
}

void answerText(const std::string& text, char16_t* buffer, std::int32_t* size)
{
    answerTextBuffer(wide(text), buffer, size);
}

bool numberOf(const char16_t* text, double& value)
{
    if (!text)
        return false;
    std::string ascii;
    for (; *text; ++text) {
        // Checked before the narrowing cast, which could turn a wide character into an unrelated
        // ASCII one: U+0131 would become '1'.
        if (*text >= 0x80 || ascii.size() > 64)
            return false;
        ascii += static_cast<char>(*text);
    }
    char* end = nullptr;
    const double parsed = std::strtod(ascii.c_str(), &end);
    // strtod leaves end at the start when it finds no number, as for an empty text. Otherwise end
    // is just past the number: "12.5 " passes once the space is skipped, "12.5 dB" stops at the d
    // and is refused.
    if (end == ascii.c_str())
        return false;
    while (*end == ' ')
        ++end;
    if (*end != '\0')
        return false;
    value = parsed;
    return true;
}

} // namespace HostValueParts

ValueRecipients::ValueRecipients(IUpdateHandler* updateHandler)
    : m_updateHandler(updateHandler)
{
    if (m_updateHandler)
        m_updateHandler->addRef();
}

ValueRecipients::~ValueRecipients()
{
    if (m_updateHandler)
        m_updateHandler->release();
}

void ValueRecipients::setTarget(IValueChangeReceiver* receiver, std::int32_t tag)
{
    std::lock_guard locked(m_lock);
    m_receiver = receiver;
    m_tag = tag;
}

IValueChangeReceiver* ValueRecipients::getTarget()
{
    std::lock_guard locked(m_lock);
    return m_receiver;
}

std::int32_t ValueRecipients::getTag()
{
    std::lock_guard locked(m_lock);
    return m_tag;
}

void ValueRecipients::enableNotifications(bool enable)
{
    std::lock_guard locked(m_lock);
    m_notifications = enable;
}

bool ValueRecipients::notificationsOn()
{
    std::lock_guard locked(m_lock);
    return m_notifications;
}

void ValueRecipients::tellReceiver(IValue2* value)
{
    IValueChangeReceiver* receiver = nullptr;
    std::int32_t tag = 0;
    {
        // Copied in one locked step so that receiver and tag come from the same setTarget call.
        std::lock_guard locked(m_lock);
        receiver = m_receiver;
        tag = m_tag;
    }
    if (receiver)
        receiver->valueChanged(value, tag);
}

// The notification switch is not read here, so honouring it is up to the caller.
void ValueRecipients::tellDependents(IValue2* value)
{
    if (m_updateHandler)
        static_cast<void>(
            m_updateHandler->triggerUpdates(value, IDependent::kMessageChanged)); // kResultFalse: nobody follows it
}
