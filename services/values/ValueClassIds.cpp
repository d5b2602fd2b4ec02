#include "services/values/ValueClassIds.h"

#include "core/base/MetaClass.h"
#include "services/values/UFloatDefValue.h"
#include "services/values/UFloatTransformValue.h"
#include "services/values/UIntDefValue.h"
#include "services/values/UStringListValue.h"
#include "services/values/UStringValue.h"

// The registry's records for the IDs, entered as the module loads.
namespace {

// A new value of the kind, handed out as its IValue2 view with the value's one reference.
template <typename Value> FUnknown* createValueInterface()
{
    return (new Value)->asInterface();
}

FUnknown* createIntDefValueInterface()
{
    auto* value = new UIntDefValue;
    value->setFlagA(true);
    return value->asInterface();
}

const MetaClass valueRecord(nullptr, &createValueInterface<UValue>, ValueClassIds::kValue.bytes());
const MetaClass floatDefValueRecord(
    nullptr, &createValueInterface<UFloatDefValue>, ValueClassIds::kFloatDefValue.bytes());
const MetaClass stringValueRecord(nullptr, &createValueInterface<UStringValue>, ValueClassIds::kStringValue.bytes());
const MetaClass stringListValueRecord(
    nullptr, &createValueInterface<UStringListValue>, ValueClassIds::kStringListValue.bytes());
const MetaClass intDefValueRecord(nullptr, &createIntDefValueInterface, ValueClassIds::kIntDefValue.bytes());
const MetaClass floatTransformValueRecord(
    nullptr, &createValueInterface<UFloatTransformValue>, ValueClassIds::kFloatTransformValue.bytes());

} // namespace
