/*
 * Implements a plain on/off value and the shared behaviour that other kinds inherit. Setters store
 * and call changed; the notifying forms then call the target, whether or not anything differed.
 * The normalized, float and double views are computed from getValue, getMin and getMax and written
 * back through setValue, so a kind that overrides those gets matching views. changed drops, sends
 * or defers a message according to the flags. One flag word holds state, options and style, and
 * also says whether the target is owned, which copying and destruction depend on.
 */
#include "services/values/UValue.h"

#include "core/base/SaturatedInt.h"
#include "core/base/UpdateHandler.h"

const MetaClass UValue::kMetaClass("UValue", &createCmObject<UValue>, nullptr, &CmObject::kMetaClass);

UValue::UValue() = default;

UValue::UValue(const UValue& other)
    : CmObject()
    , IStringRepresentationTarget()
    , m_flags(other.m_flags)
    , m_tag(other.m_tag)
    , m_target(other.m_target)
    , m_representation(other.m_representation)
{
    // The ownership flag is copied too, so the copy will release the target in its destructor.
    // Without a reference of its own, the same one would be released twice.
    if (m_target && hasFlag(kOwnsTarget))
        m_target->addRef();
}

UValue::~UValue()
{
    // Representation and target are let go before the destroyed message is sent, so a listener
    // reached by it finds neither.
    m_representation = nullptr;
    if (m_target && hasFlag(kOwnsTarget))
        m_target->release();
    m_target = nullptr;
    // FObject's destructor then drops the changes still queued for the value.
    if (UpdateHandler* handler = UpdateHandler::instance(false))
        static_cast<void>(handler->doTriggerUpdates(static_cast<CmObject*>(this), IDependent::kMessageDestroyed,
            UpdateHandler::UpdateDone::Suppress)); // false: none listens
}

ResultCode UValue::queryInterface(const TUID& iid, void** object)
{
    if (iidEqual(iid, IParameter::iid) || iidEqual(iid, IValue::iid) || iidEqual(iid, IValue2::iid)) {
        // The caller receives a reference of its own and has to release it. The three identifiers
        // share one interface object.
        addRef();
        *object = asInterface();
        return kResultOk;
    }
    if (answerQuery<IStringRepresentationTarget>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

IPtr<IValue2> UValue::getInterface(UValue* value)
{
    return value ? IPtr<IValue2>(value->asInterface()) : IPtr<IValue2>();
}

void UValue::setValue(std::int32_t value)
{
    // Any number other than 0 means on: 5 after 1 changes nothing and sends no message.
    const bool on = value != 0;
    if (on == hasFlag(kOn))
        return;
    setFlag(kOn, on);
    changed(kMsgChanged);
}

std::int32_t UValue::getValue() const
{
    return hasFlag(kOn) ? 1 : 0;
}

std::int32_t UValue::constrain(std::int32_t value) const
{
    const std::int32_t minimum = getMin();
    const std::int32_t maximum = getMax();
    if (wraps() && minimum < maximum && (value < minimum || value > maximum)) {
        // Wide arithmetic, since the full int32 range spans 4294967296 values. In 0 to 9 the span
        // is 10: 12 wraps to 2, while -1 leaves a remainder of -1, which becomes 9 once the span
        // is added.
        const std::int64_t span = std::int64_t(maximum) - minimum + 1;
        std::int64_t offset = (std::int64_t(value) - minimum) % span;
        if (offset < 0)
            offset += span;
        return std::int32_t(minimum + offset);
    }
    if (value < minimum)
        value = minimum;
    // The maximum is applied last and wins if the limits are crossed: 4 with minimum 5 and maximum
    // 3 gives 3.
    return value > maximum ? maximum : value;
}

float UValue::getNormalized() const
{
    const std::int32_t minimum = getMin();
    const std::int32_t maximum = getMax();
    // An empty range would divide by zero below.
    if (minimum == maximum)
        return 0;
    return float((double(getValue()) - minimum) / (double(maximum) - minimum));
}

void UValue::setNormalized(float normalized)
{
    const double minimum = getMin();
    // In double the width of the range cannot overflow. For 0 to 10, a normalized 0.5 sets 5.
    setValue(saturatedInt32(minimum + (double(getMax()) - minimum) * normalized));
}

void UValue::setValueNotify(std::int32_t value)
{
    setValue(value);
    notifyTarget();
}

void UValue::decrement()
{
    // At the minimum nothing is set and the target is not told. Wrap-around does not apply to this
    // step, nor to increment at the maximum.
    if (getValue() != getMin())
        setValueNotify(getValue() - 1);
}

void UValue::increment()
{
    if (getValue() != getMax())
        setValueNotify(getValue() + 1);
}

void UValue::assignFrom(UValue* other)
{
    if (other)
        setValueNotify(other->getValue());
}

void UValue::toggle()
{
    // Read once, so that begin and end stay paired even if a receiver switches the option during
    // the change.
    const bool bracketed = hasEditNotifications();
    if (bracketed)
        beginEdit();
    setValueNotify(getValue() == 0 ? 1 : 0);
    if (bracketed)
        endEdit(true);
}

bool UValue::getDefault(std::int32_t*) const
{
    // The plain value has no default. This answer makes resetToDefault, getDefaultNormalized and
    // getDefaultFloat fail without changing anything.
    return false;
}

bool UValue::setDefault(std::int32_t)
{
    return false;
}

bool UValue::resetToDefault()
{
    std::int32_t value = 0;
    if (!getDefault(&value))
        return false;
    const bool bracketed = hasEditNotifications();
    if (bracketed)
        beginEdit();
    setValueNotify(value);
    if (bracketed)
        endEdit(true);
    return true;
}

bool UValue::getDefaultNormalized(float& normalized) const
{
    std::int32_t value = 0;
    const std::int32_t minimum = getMin();
    const std::int32_t maximum = getMax();
    // Like getNormalized this avoids dividing by zero, but it reports failure instead of 0 and
    // leaves the output untouched.
    if (!getDefault(&value) || minimum == maximum)
        return false;
    normalized = float((double(value) - minimum) / (double(maximum) - minimum));
    return true;
}

float UValue::getValueFloat() const
{
    return float(getValue());
}

void UValue::setValueFloat(float value, bool notify)
{
    setValue(saturatedInt32(value));
    if (notify)
        notifyTarget();
}

float UValue::getMinFloat() const
{
    return float(getMin());
}

float UValue::getMaxFloat() const
{
    return float(getMax());
}

void UValue::setMinFloat(float minimum)
{
    setMin(saturatedInt32(minimum));
}

void UValue::setMaxFloat(float maximum)
{
    setMax(saturatedInt32(maximum));
}

void UValue::setDefaultFloat(float value)
{
    static_cast<void>(setDefault(saturatedInt32(double(value) + 0.5))); // false: the kind has no default
}

bool UValue::getDefaultFloat(float* value) const
{
    std::int32_t number = 0;
    if (!value || !getDefault(&number))
        return false;
    *value = float(number);
    return true;
}

double UValue::getValueDouble() const
{
    return getValue();
}

void UValue::restoreValueDouble(double value)
{
    setValue(saturatedInt32(value));
}

std::int32_t UValue::getType() const
{
    return IValue::kPlain;
}

void UValue::setValueEx(std::int32_t value, bool notify)
{
    setValue(value);
    if (notify)
        notifyTarget();
}

void UValue::setNormalizedNotify(float normalized, bool notify)
{
    setNormalized(normalized);
    if (notify)
        notifyTarget();
}

void UValue::setStateFlag(bool state)
{
    if (state == hasFlag(kState))
        return;
    setFlag(kState, state);
    changed(kMsgChanged);
}

void UValue::setOption32(bool on)
{
    if (on == hasFlag(kOption32))
        return;
    setFlag(kOption32, on);
    // A message number of its own lets listeners tell this option from a change of the value.
    changed(kMsgOption32);
}

bool UValue::getOption(std::int32_t kind) const
{
    switch (kind) {
    case IValue2::kEditNotifications:
        return hasFlag(kEditNotifications);
    case IValue2::kOption2:
        return hasFlag(kOption2);
    case IValue2::kOption4:
        return hasFlag(kOption4);
    case IValue2::kOption8:
        return hasFlag(kOption8);
    case IValue2::kWrapAround:
        return wraps();
    case IValue2::kOption32:
        return hasFlag(kOption32);
    default:
        return false;
    }
}

void UValue::setOption(std::int32_t kind, bool on)
{
    // Other kinds are ignored here; kOption32 is switched by setOption32, which also announces it.
    if (kind == IValue2::kEditNotifications)
        setEditNotifications(on);
    else if (kind == IValue2::kOption2)
        setFlag(kOption2, on);
    else if (kind == IValue2::kWrapAround)
        setWraps(on);
}

void UValue::setStyleCode(std::int32_t code)
{
    // Both sides are masked, so a code too large for the style bits cannot disturb the other
    // flags.
    m_flags = (m_flags & ~kStyleMask) | (std::uint32_t(code) & kStyleMask);
}

void UValue::changed(std::int32_t message)
{
    // Tested first, so it also overrides immediate sending. Messages are dropped here, not kept
    // until notifications are on again.
    if (hasFlag(kNotificationsOff))
        return;
    if (hasFlag(kImmediateChanges))
        CmObject::changed(message);
    else
        deferUpdate(message);
}

IPtr<CmObject> UValue::clone() const
{
    // The copy keeps the flags, tag, target and representation, so its notifications reach the
    // same target.
    return adopt(new UValue(*this));
}
