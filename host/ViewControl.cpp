/*
 * Keeps a control's integer, range and text, and funnels changes into two methods: setTextEx for
 * text and setValueEx for numbers. The float, normalized and range setters convert their argument
 * and end in setValueEx, which clamps it and keeps a switch's text in step. When asked to notify,
 * both finish in tellTarget, which calls the receiver with this control and its tag.
 */
#include "host/ViewControl.h"

#include "objects/IValueChangeReceiver.h"

#include <algorithm>
#include <cmath>

namespace {

// A text's length, at most limit units.
std::size_t boundedLength(const char16_t* text, std::size_t limit)
{
    // The limit is tested before the unit is read, so a text without a terminator is not read
    // beyond it.
    std::size_t length = 0;
    while (length < limit && text[length] != 0)
        ++length;
    return length;
}

// Texts of a view are short; a longer one is cut.
constexpr std::size_t kMaxTextUnits = 64 * 1024;

} // namespace

ViewControl::ViewControl(Kind kind)
    : m_kind(kind)
    , m_maximum(kind == Kind::Switch ? 1 : 0)
{ }

ViewControl::~ViewControl()
{
    if (m_source)
        m_source->release();
}

ResultCode ViewControl::queryInterface(const TUID& iid, void** object)
{
    if (sameId(iid, FUnknown::iid.bytes()) || sameId(iid, IParameter::iid.bytes()) || sameId(iid, IValue::iid.bytes())
        || sameId(iid, IValue2::iid.bytes())) {
        addRef();
        *object = static_cast<IValue2*>(this);
        return kResultOk;
    }
    // Only a table answers this id. ITableControl is the second base, so the cast yields another
    // address than the one given for the value interfaces.
    if (m_kind == Kind::Table && sameId(iid, ITableControl::iid.bytes())) {
        addRef();
        *object = static_cast<ITableControl*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

std::uint32_t ViewControl::release()
{
    // The destructor is private, so the counter gets the deletion as a function made here.
    return m_refs.release([this] { delete this; });
}

void ViewControl::getText(char16_t* text)
{
    if (!text)
        return;
    // The caller's buffer must hold kTextUnits units; the last one is kept for the terminator.
    const std::size_t length = std::min<std::size_t>(m_text.size(), kTextUnits - 1);
    std::copy_n(m_text.data(), length, text);
    text[length] = 0;
}

void ViewControl::setText(const char16_t* text)
{
    if (text)
        setTextEx(std::u16string(text, boundedLength(text, kTextUnits - 1)).c_str(), true);
}

void ViewControl::setTarget(IValueChangeReceiver* receiver, std::int32_t tag)
{
    // No reference is taken: the receiver must live until another target, or null, is set.
    m_receiver = receiver;
    m_tag = tag;
}

void ViewControl::getTextBuffer(char16_t* buffer, std::int32_t* size)
{
    // With the text "abc", a null buffer gets size 4 (terminator included), and a buffer of size 3
    // gets "ab" and the terminator. Without a size the whole text is copied, so the buffer must
    // have room for it.
    const auto length = static_cast<std::int32_t>(m_text.size());
    if (!buffer) {
        if (size)
            *size = length + 1;
        return;
    }
    if (!size) {
        std::copy_n(m_text.data(), m_text.size(), buffer);
        buffer[length] = 0;
        return;
    }
    if (*size < 1)
        return;
    const std::int32_t copied = std::min(length, *size - 1);
    std::copy_n(m_text.data(), copied, buffer);
    buffer[copied] = 0;
}

void ViewControl::setTextEx(const char16_t* text, bool notifyTarget)
{
    if (!text)
        return;
    // Only the first unit counts: "12" sets 1, and "on" changes nothing and tells nobody.
    // setValueEx writes the switch's text.
    if (m_kind == Kind::Switch) {
        // A switch reads its text as 0 or 1.
        if (text[0] == u'0' || text[0] == u'1')
            setValueEx(text[0] - u'0', notifyTarget);
        return;
    }
    m_text.assign(text, boundedLength(text, kMaxTextUnits));
    if (notifyTarget)
        tellTarget();
}

void ViewControl::setValueEx(std::int32_t value, bool notify)
{
    // std::clamp needs ordered bounds, and the limits are set one at a time. With minimum 5 and
    // maximum still 0, the inner max makes both bounds 5.
    m_value = std::clamp(value, m_minimum, std::max(m_minimum, m_maximum));
    if (m_kind == Kind::Switch)
        m_text = m_value ? u"1" : u"0";
    if (notify)
        tellTarget();
}

void ViewControl::setMin(std::int32_t minimum)
{
    m_minimum = minimum;
    // Pulls the current value into the new range without telling the target.
    setValueEx(m_value, false);
}

void ViewControl::setMax(std::int32_t maximum)
{
    m_maximum = maximum;
    setValueEx(m_value, false);
}

void ViewControl::setValueFloat(float value, bool notify)
{
    if (std::isnan(value))
        return;
    // Clamped before the cast, because converting a float outside the integer's range is
    // undefined. The cast drops the fraction: 2.9 becomes 2.
    setValueEx(static_cast<std::int32_t>(std::clamp(value, -2.0e9f, 2.0e9f)), notify);
}

void ViewControl::setMinFloat(float minimum)
{
    if (!std::isnan(minimum))
        setMin(static_cast<std::int32_t>(std::clamp(minimum, -2.0e9f, 2.0e9f)));
}

void ViewControl::setMaxFloat(float maximum)
{
    if (!std::isnan(maximum))
        setMax(static_cast<std::int32_t>(std::clamp(maximum, -2.0e9f, 2.0e9f)));
}

float ViewControl::getNormalized()
{
    if (m_maximum <= m_minimum)
        return 0.0f;
    return static_cast<float>(m_value - m_minimum) / static_cast<float>(m_maximum - m_minimum);
}

void ViewControl::setNormalized(float normalized, bool notify)
{
    if (std::isnan(normalized))
        return;
    const float range = static_cast<float>(m_maximum - m_minimum);
    // Rounds to the nearest step: in the range 10 to 20, 0.26 gives 2.6 steps, so 3, and the value
    // 13.
    setValueEx(m_minimum + static_cast<std::int32_t>(std::lround(std::clamp(normalized, 0.0f, 1.0f) * range)), notify);
}

FUnknown* ViewControl::getTarget()
{
    return m_receiver;
}

void ViewControl::setDataSource(IMatrixDef* source)
{
    // The new reference is taken before the old one is dropped, so setting the same source again
    // cannot free it in between.
    if (source)
        source->addRef();
    if (m_source)
        m_source->release();
    m_source = source;
}

void ViewControl::tellTarget()
{
    if (m_receiver)
        m_receiver->valueChanged(this, m_tag);
}
