/*
 * An integer progress value that reports to one callback shared by all instances. The callback
 * runs after every setValue, even one that leaves the number unchanged and so sends no change
 * message.
 */
#include "files/progress/ProgressIntValue.h"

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
    // Loaded once, so the pointer tested is the one called even if setCallback runs in between.
    const Callback callback = installedCallback.load();
    return callback ? callback(value) : 0;
}

void ProgressIntValue::setValue(double value)
{
    UIntValue::setValue(value);
    callCallback(*this);
}

IPtr<CmObject> ProgressIntValue::clone() const
{
    return makeObject<ProgressIntValue>(*this);
}
