/*
 * Keeps a fraction as two int32 parts. Single parts, packed integers, steps, other values and
 * typed text all end in setRational, which validates, compares, stores and only then sends the
 * change message. Steps, assignments and parsed text also tell the target, even when the fraction
 * stays the same; setNumerator, setDenominator and setValue do not.
 */
#include "services/values/URationalValue.h"

#include "core/text/String.h"
#include "objects/RationalText.h"

#include <algorithm>
#include <limits>

const MetaClass URationalValue::kMetaClass(
    "URationalValue", &createCmObject<URationalValue>, nullptr, &UValue::kMetaClass);

namespace {

std::int32_t clampedInt32(std::int64_t value)
{
    return std::int32_t(std::clamp<std::int64_t>(
        value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

} // namespace

URationalValue::URationalValue()
{
    setStyleCode(2);
}

void URationalValue::setNumerator(std::int32_t numerator)
{
    setRational(numerator, m_denominator);
}

void URationalValue::setDenominator(std::int32_t denominator)
{
    setRational(m_numerator, denominator);
}

void URationalValue::setRational(std::int32_t numerator, std::int32_t denominator)
{
    // Validated before the comparison: 0/4 set on a stored 1/4 becomes 1/4, counts as equal and
    // sends no message.
    validate(numerator, denominator);
    if (numerator == m_numerator && denominator == m_denominator)
        return;
    m_numerator = numerator;
    m_denominator = denominator;
    changed(kMsgChanged);
}

void URationalValue::getRational(std::int32_t& numerator, std::int32_t& denominator) const
{
    numerator = m_numerator;
    denominator = m_denominator;
}

void URationalValue::setRationalNotify(std::int32_t numerator, std::int32_t denominator)
{
    setRational(numerator, denominator);
    notifyTarget();
}

void URationalValue::validate(std::int32_t& numerator, std::int32_t& denominator) const
{
    // validateRational changes 64-bit parts in place, so the int32 parts pass through wide copies.
    std::int64_t wideNumerator = numerator;
    std::int64_t wideDenominator = denominator;
    validateRational(wideNumerator, wideDenominator,
        (m_rationalFlags & kPositiveOnly) != 0 ? RationalSigns::PositiveOnly : RationalSigns::Any);
    // Validation only ever puts 1 in place of a part, so both still fit.
    numerator = std::int32_t(wideNumerator);
    denominator = std::int32_t(wideDenominator);
}

// Packed in unsigned arithmetic, so that any numerator gives a defined result (its upper 16 bits
// drop out, as the packing has room for 16).
std::int32_t URationalValue::getValue() const
{
    // 3/4 packs to 3 * 65536 + 4 = 196612.
    return std::int32_t(std::uint32_t(m_numerator) << 16 | std::uint32_t(m_denominator));
}

void URationalValue::setValue(std::int32_t value)
{
    // 196612 unpacks to 3/4. A small number has an empty upper half: 5 reads as 0/5, which
    // validation makes 1/5.
    setRational(value >> 16, value & 0x7FFF);
}

void URationalValue::decrement()
{
    // Computed in 64 bits, since the lowest int32 minus 1 would overflow. Validation turns a
    // numerator of 0 into 1, so 1/4 stays 1/4 here, though the target is still told.
    setRationalNotify(clampedInt32(std::int64_t(m_numerator) - 1), m_denominator);
}

void URationalValue::increment()
{
    // For the same reason -1/4 steps up to 1/4 when negative parts are allowed.
    setRationalNotify(clampedInt32(std::int64_t(m_numerator) + 1), m_denominator);
}

void URationalValue::assignFrom(UValue* other)
{
    if (!other)
        return;
    if (other->isTypeOf(kClassName)) {
        const auto* rational = static_cast<const URationalValue*>(other);
        setRationalNotify(rational->getNumerator(), rational->getDenominator());
    } else {
        setValueNotify(other->getValue());
    }
}

void URationalValue::toString(String& text)
{
    if (toStringByRepresentation(text))
        return;
    formatRational(m_numerator, m_denominator, text);
}

void URationalValue::fromString(const char16_t* text)
{
    if (fromStringByRepresentation(text))
        return;
    std::int64_t numerator = 0;
    std::int64_t denominator = 1;
    parseRational(text, numerator, denominator);
    // A part too large for int32 is pinned to its nearest end rather than cut to its low bits.
    setRationalNotify(clampedInt32(numerator), clampedInt32(denominator));
}

IPtr<CmObject> URationalValue::clone() const
{
    return adopt(new URationalValue(*this));
}
