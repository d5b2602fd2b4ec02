#include "files/progress/UIntValue.h"

#include <algorithm>
#include <cmath>

const MetaClass UIntValue::kMetaClass("UIntValue", &createCmObject<UIntValue>, nullptr, &UValue::kMetaClass);

UIntValue::UIntValue(std::int32_t minimum, std::int32_t maximum)
{
    setMin(minimum);
    setMax(maximum);
    UValue::setValue(minimum);
}

void UIntValue::setValue(double value)
{
    // NaN gives the minimum; anything else saturates at the bounds before it becomes an integer.
    const double bounded
        = std::isnan(value) ? getMin() : std::clamp(std::round(value), getMin(), std::max(getMin(), getMax()));
    if (bounded == getValue())
        return;
    UValue::setValue(bounded);
    changed(1);
}

IPtr<CmObject> UIntValue::clone() const
{
    return makeObject<UIntValue>(*this);
}
