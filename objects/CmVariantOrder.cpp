#include "objects/CmVariant.h"

#include "core/text/AttributeVariant.h"
#include "core/text/String.h"

#include <cmath>
#include <cstring>
#include <optional>

namespace {

const CmVariant* asVariant(const CmObject* object)
{
    return dynamic_cast<const CmVariant*>(object);
}

std::int32_t sign(std::int64_t value)
{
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
    if (std::isnan(first) || std::isnan(second))
        return std::isnan(first) == std::isnan(second) ? 0 : (std::isnan(first) ? -1 : 1);
    return first == second ? 0 : (first > second ? 1 : -1);
}

bool isEmptyText(const char* text)
{
    return !text || *text == '\0';
}

// A null item sorts after any other; two null items are equal. Null when both are there.
template <typename T> std::optional<std::int32_t> orderOfNulls(const T* first, const T* second)
{
    if (first && second)
        return std::nullopt;
    return first ? -1 : (second ? 1 : 0);
}

template <typename Char> std::int32_t compareRecordTexts(const Char* first, const Char* second)
{
    if (const auto nulls = orderOfNulls(first, second))
        return *nulls;
    return sign(ConstString(first).compare(ConstString(second), CaseMode::Insensitive));
}

std::int32_t compareRecordObjects(FUnknown* first, FUnknown* second)
{
    CmObject* firstObject = castObject<CmObject>(first);
    CmObject* secondObject = castObject<CmObject>(second);
    if (const auto nulls = orderOfNulls(firstObject, secondObject))
        return *nulls;
    return sign(firstObject->compare(secondObject));
}

} // namespace

bool CmVariant::isEqual(const CmObject* other) const
{
    const CmVariant* variant = asVariant(other);
    if (!variant)
        return CmObject::isEqual(other);
    const std::uint16_t kind = getKind();
    const std::uint16_t otherKind = variant->getKind();
    if (kind == kEmpty || otherKind == kEmpty)
        return kind == otherKind;
    if (kind != otherKind)
        return isText() && variant->isText() ? compareTexts(*this, *variant) == 0 : getFloat() == variant->getFloat();
    switch (kind) {
    case kFloat:
        return m_value.number == variant->m_value.number;
    case kText8:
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
        if (kind == kText8 && m_value.text8 && variant->m_value.text8)
            return sign(std::strcmp(m_value.text8, variant->m_value.text8));
        if (kind == kText16 && m_value.text16 && variant->m_value.text16)
            return compareTexts(*this, *variant);
        if (kind == kObject && m_value.object && variant->m_value.object)
            return sign(m_value.object->compare(variant->m_value.object));
    }
    return compareNumbers(getFloat(), variant->getFloat());
}

std::int32_t CmVariant::compareTaggedValues(const AttributeVariant& first, const AttributeVariant& second)
{
    const std::uint16_t kind = first.getKind();
    if (kind != second.getKind())
        return kind < second.getKind() ? -1 : 1;
    switch (kind) {
    case AttributeVariant::kInteger:
        return first.getInt() == second.getInt() ? 0 : (first.getInt() < second.getInt() ? -1 : 1);
    case AttributeVariant::kFloat:
        return compareNumbers(first.getFloat(), second.getFloat());
    case AttributeVariant::kText8:
        return compareRecordTexts(first.getText8(), second.getText8());
    case AttributeVariant::kText16:
        return compareRecordTexts(first.getText16(), second.getText16());
    case AttributeVariant::kObject:
        return compareRecordObjects(first.getObject(), second.getObject());
    default:
        return 0;
    }
}
