/*
 * Saves a value and reads it back, either as named integers in an attribute set or as a bare int32
 * in an archive stream. Neither read path tells the target.
 */
#include "services/values/UValue.h"

#include "core/streaming/FStreamer.h"
#include "objects/IAttributeSet.h"
#include "objects/IObjectArchive.h"
#include "services/values/detail/ValueAttributes.h"

using namespace Services::detail::ValueAttributes;

bool UValue::storeAttributes(IAttributeSet& attributes) const
{
    return attributes.setInt(kValue, getValue(), 0) && attributes.setInt(kMin, getMin(), 0)
        && attributes.setInt(kMax, getMax(), 0);
}

bool UValue::restoreAttributes(IAttributeSet& attributes)
{
    std::int32_t number = 0;
    // The range goes in before the value, so that a kind whose setValue constrains uses the
    // restored limits, not the old ones.
    if (readInt32(attributes, kMin, number))
        setMin(number);
    if (readInt32(attributes, kMax, number))
        setMax(number);
    if (readInt32(attributes, kValue, number))
        setValue(number);
    return true;
}

bool UValue::writeTo(IObjectArchive& archive) const
{
    return archive.getStreamer().writeInt32(getValue());
}

bool UValue::readFrom(IObjectArchive& archive)
{
    std::int32_t value = 0;
    if (!archive.getStreamer().readInt32(value))
        return false;
    setValue(value);
    return true;
}
