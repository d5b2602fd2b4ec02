/*
 * Adds a process-wide callback to an integer value. setValue() stores through the base class
 * first, so the callback sees the new state, and it calls back even when the number did not
 * change.
 */
#include "services/values/ProgressIntValue.h"

#include <atomic>

const MetaClass ProgressIntValue::kMetaClass(
    "ProgressIntValue", &createCmObject<ProgressIntValue>, nullptr, &UIntValue::kMetaClass);

namespace {

std::atomic<ProgressIntValue::Callback> installedCallback { nullptr };

} // namespace

IPtr<ProgressIntValue> ProgressIntValue::create()
{
    auto value = makeObject<ProgressIntValue>();
    value->setMax(1);
    return value;
}

void ProgressIntValue::setCallback(Callback callback)
{
    installedCallback.store(callback);
}

std::int32_t ProgressIntValue::callCallback(ProgressIntValue& value)
{
    // Loaded once, so a callback removed by another thread between the test and the call cannot
    // lead to a null call.
    const Callback callback = installedCallback.load();
    return callback ? callback(value) : 0;
}

void ProgressIntValue::setValue(std::int32_t value)
{
    UIntValue::setValue(value);
    static_cast<void>(callCallback(*this)); // the host's answer matters only to those who ask
}

IPtr<CmObject> ProgressIntValue::clone() const
{
    return adopt(new ProgressIntValue(*this));
}
