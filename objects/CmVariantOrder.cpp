/*
 * Decides equality and sort order between variants, and passes anything that is not a variant on
 * to CmObject. Two texts are compared by characters, objects by their own methods, and what
 * remains as numbers. isEqual treats the empty kind separately, while compare lets it take part as
 * a number.
 */
#include "objects/CmVariant.h"

#include "core/text/String.h"

#include <cmath>
#include <cstring>

namespace {

const CmVariant* asVariant(const CmObject* object)
{
    // Gives null both for a null pointer and for an object of another class, so the callers need
    // one check.
    return dynamic_cast<const CmVariant*>(object);
}

std::int32_t sign(std::int64_t value)
{
    // Reduces a difference of any size to -1, 0 or 1; strcmp, for one, promises only the sign.
    return value < 0 ? -1 : (value > 0 ? 1 : 0);
}

// Texts of either width by their characters, case-sensitively.
std::int32_t compareTexts(const CmVariant& first, const CmVariant& second)
{
    String firstText;
    String secondText;
    static_cast<void>(first.toString(firstText));
    static_cast<void>(second.toString(secondText));
    return sign(firstText.compare(secondText, CaseMode::Sensitive));
}

// As numbers; a NaN sorts before every number and equal to another NaN, so that sorting stays a
// strict weak order.
std::int32_t compareNumbers(double first, double second)
{
    // NaN against 5 gives -1, 5 against NaN gives 1, NaN against NaN gives 0.
    if (std::isnan(first) || std::isnan(second))
        return std::isnan(first) == std::isnan(second) ? 0 : (std::isnan(first) ? -1 : 1);
    return first == second ? 0 : (first > second ? 1 : -1);
}

bool isEmptyText(const char* text)
{
    return !text || *text == '\0';
}

} // namespace

bool CmVariant::isEqual(const CmObject* other) const
{
    const CmVariant* variant = asVariant(other);
    if (!variant)
        return CmObject::isEqual(other);
    const std::uint16_t kind = getKind();
    const std::uint16_t otherKind = variant->getKind();
    // Settled before the numeric comparison, so that an empty variant does not equal the integer
    // 0.
    if (kind == kEmpty || otherKind == kEmpty)
        return kind == otherKind;
    // Integer 2 equals float 2.0 here, and an 8-bit "a" equals a 16-bit "a".
    if (kind != otherKind)
        return isText() && variant->isText() ? compareTexts(*this, *variant) == 0 : getFloat() == variant->getFloat();
    switch (kind) {
    case kFloat:
        return m_value.number == variant->m_value.number;
    case kText8:
        // A null text and "" count as equal. This also keeps null away from strcmp, which does not
        // accept it.
        if (isEmptyText(m_value.text8) || isEmptyText(variant->m_value.text8))
            return isEmptyText(m_value.text8) && isEmptyText(variant->m_value.text8);
        return std::strcmp(m_value.text8, variant->m_value.text8) == 0;
    case kText16:
        return compareTexts(*this, *variant) == 0;
    case kObject:
        return m_value.object && variant->m_value.object && m_value.object->isEqual(variant->m_value.object);
    default:
        return m_value.integer == variant->m_value.integer;
    }
}

std::int32_t CmVariant::compare(const CmObject* other) const
{
    const CmVariant* variant = asVariant(other);
    if (!variant)
        return CmObject::compare(other);
    const std::uint16_t kind = getKind();
    if (isText() && variant->isText() && kind != variant->getKind())
        return compareTexts(*this, *variant);
    if (kind == variant->getKind()) {
        // Null pointers skip these three branches and reach the numeric comparison below.
        if (kind == kText8 && m_value.text8 && variant->m_value.text8)
            return sign(std::strcmp(m_value.text8, variant->m_value.text8));
        if (kind == kText16 && m_value.text16 && variant->m_value.text16)
            return compareTexts(*this, *variant);
        if (kind == kObject && m_value.object && variant->m_value.object)
            return sign(m_value.object->compare(variant->m_value.object));
    }
    // Integer 2 against float 2.5 gives -1.
    return compareNumbers(getFloat(), variant->getFloat());
}
