#include "services/values/URecentStringListValue.h"

#include "objects/IAttributeSet.h"
#include "services/values/detail/ValueAttributes.h"

namespace {

constexpr const char* kMaxRecentAttribute = "Max Recent";

} // namespace

const MetaClass URecentStringListValue::kMetaClass(
    "URecentStringListValue", &createCmObject<URecentStringListValue>, nullptr, &UStringListValue::kMetaClass);

URecentStringListValue::URecentStringListValue(std::int32_t maxRecent)
    : m_maxRecent(maxRecent)
{ }

void URecentStringListValue::addString(const char16_t* text)
{
    if (const std::int32_t existing = indexOf(text); existing >= 0)
        static_cast<void>(removeAt(existing)); // it is there
    // At least as long as the list is full: a restored maximum may lie below the count.
    while (getCount() > 0 && getCount() >= m_maxRecent)
        static_cast<void>(removeAt(getCount() - 1)); // the list is not empty
    static_cast<void>(insertString(0, text)); // index 0 always fits
}

void URecentStringListValue::setMaxRecent(std::int32_t maxRecent)
{
    while (getCount() > 0 && getCount() > maxRecent)
        static_cast<void>(removeAt(getCount() - 1)); // the list is not empty
    m_maxRecent = maxRecent;
}

bool URecentStringListValue::storeAttributes(IAttributeSet& attributes) const
{
    return UStringListValue::storeAttributes(attributes) && attributes.setInt(kMaxRecentAttribute, m_maxRecent, 0);
}

bool URecentStringListValue::restoreAttributes(IAttributeSet& attributes)
{
    static_cast<void>(UStringListValue::restoreAttributes(attributes)); // always true
    static_cast<void>(Services::detail::ValueAttributes::readInt32(attributes, kMaxRecentAttribute, m_maxRecent));
    return true;
}

IPtr<CmObject> URecentStringListValue::clone() const
{
    return adopt(new URecentStringListValue(*this));
}
