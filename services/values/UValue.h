#pragma once

#include "core/base/IPtr.h"
#include "objects/CmObject.h"
#include "services/values/IStringRepresentation.h"
#include "services/values/IStringRepresentationTarget.h"
#include "services/values/detail/ValueInterface.h"

#include <cstdint>

class IValue2;
class IValueChangeReceiver;
class String;

// A value object: a small model of one setting with a value in a range, a text form that can be
// shown and typed, edit brackets and change notices. On its own it is a yes/no value shown as "On"
// or "Off"; the integer, float, text and list kinds derive from it and keep their own value and
// range.
//
// Two kinds of listener hear of changes. Dependents (FObject::addDependent) get change messages:
// kMsgChanged (value, range, list or state), kMsgEditing (an edit began or ended), kMsgOption32
// and, from the destructor, IDependent::kMessageDestroyed. They are deferred to the update
// handler's main-thread delivery unless immediate changes are on, and suspended while
// notifications are off. The one target (setTarget) is told separately, through
// CmObject::update(value, 1), whenever a setter "notifies", whatever the notifications switch says;
// with a target that takes edit messages, "BeginEdit" and "EndEdit" (the value under "Value") go
// straight to its handleMessage.
//
// The host sees every value through IValue2 (getInterface); that view reaches the most derived
// kind. Texts are UTF-16; numbers print and parse in the C locale.
//
// Threads: no lock; one thread at a time. Deferred change messages reach dependents on the main
// thread.
class UValue : public CmObject, public IStringRepresentationTarget {
    DECLARE_CMOBJECT_CLASS(UValue, CmObject, "UValue")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    // Change messages.
    static constexpr std::int32_t kMsgChanged = 1;
    static constexpr std::int32_t kMsgEditing = 4;
    static constexpr std::int32_t kMsgOption32 = 5;

    // The flag word.
    static constexpr std::uint32_t kStyleMask = 0xF;
    static constexpr std::uint32_t kOwnsTarget = 0x20;
    static constexpr std::uint32_t kOn = 0x100;
    static constexpr std::uint32_t kState = 0x200;
    static constexpr std::uint32_t kEditing = 0x400;
    static constexpr std::uint32_t kNotificationsOff = 0x800;
    static constexpr std::uint32_t kImmediateChanges = 0x1000;
    static constexpr std::uint32_t kEditNotifications = 0x2000;
    static constexpr std::uint32_t kOption2 = 0x4000;
    static constexpr std::uint32_t kFlagA = 0x8000;
    static constexpr std::uint32_t kTargetTakesEdits = 0x10000;
    static constexpr std::uint32_t kOption4 = 0x20000;
    static constexpr std::uint32_t kFlagB = 0x40000;
    static constexpr std::uint32_t kOption8 = 0x100000;
    static constexpr std::uint32_t kWraps = 0x400000;
    static constexpr std::uint32_t kFlagC = 0x1000000;
    static constexpr std::uint32_t kOption32 = 0x2000000;

    // Style code 1, state flag on, off, tag 0, no target.
    UValue();
    // Tells the dependents kMessageDestroyed at once, while the value is still whole.
    ~UValue() override;

    // IParameter, IValue and IValue2 with the one IValue2 view; IStringRepresentationTarget; then
    // CmObject's.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    // The value's IValue2 view with one reference for the caller; empty for null.
    [[nodiscard]] static IPtr<IValue2> getInterface(UValue* value);
    // The same view, borrowed.
    [[nodiscard]] IValue2* asInterface() { return &m_interface; }

    // --- Target. Owned: the value takes over the caller's reference and releases it when the
    // target is replaced and with the value; otherwise the target is borrowed.
    virtual void setTarget(CmObject* target, std::int32_t tag, bool owned);
    [[nodiscard]] CmObject* getTarget() const { return m_target; }
    virtual void setTag(std::int32_t tag) { m_tag = tag; }
    [[nodiscard]] virtual std::int32_t getTag() const { return m_tag; }
    // Wraps the host's receiver (borrowed) in an owned UPlugTarget; null removes the target. A
    // receiver that offers IValueEditListener makes the value send edit messages from then on.
    void setReceiver(IValueChangeReceiver* receiver, std::int32_t tag);
    // CmObject::update(this, 1) on the target, when there is one.
    virtual void notifyTarget();

    // --- Value and range. Setters send kMsgChanged when something changed; only the ...Notify
    // forms tell the target.
    virtual void setValue(std::int32_t value);
    [[nodiscard]] virtual std::int32_t getValue() const;
    [[nodiscard]] virtual std::int32_t getMin() const { return 0; }
    virtual void setMin(std::int32_t /*minimum*/) { }
    [[nodiscard]] virtual std::int32_t getMax() const { return 1; }
    virtual void setMax(std::int32_t /*maximum*/) { }
    // The number brought into the range: wrapped when wrap-around is on and minimum < maximum,
    // else raised to the minimum, then lowered to the maximum.
    [[nodiscard]] virtual std::int32_t constrain(std::int32_t value) const;
    [[nodiscard]] virtual float getNormalized() const;
    virtual void setNormalized(float normalized);
    virtual void setValueNotify(std::int32_t value);
    virtual void decrement();
    virtual void increment();
    // setValueNotify of the other's value.
    virtual void assignFrom(UValue* other);
    // From 0 to 1 and back, bracketed by an edit when edit notifications are on.
    virtual void toggle();
    // A plain value has no default: false, nothing stored.
    [[nodiscard]] virtual bool getDefault(std::int32_t* value) const;
    virtual bool setDefault(std::int32_t value);
    // False without a default; otherwise sets it (notifying), bracketed by an edit when edit
    // notifications are on.
    virtual bool resetToDefault();
    // False without a default or an empty range; else the default's position in the range.
    [[nodiscard]] bool getDefaultNormalized(float& normalized) const;

    // --- The float forms; integer kinds truncate toward zero, saturating, NaN giving 0.
    [[nodiscard]] virtual float getValueFloat() const;
    virtual void setValueFloat(float value, bool notify);
    [[nodiscard]] virtual float getMinFloat() const;
    [[nodiscard]] virtual float getMaxFloat() const;
    virtual void setMinFloat(float minimum);
    virtual void setMaxFloat(float maximum);
    // Integer kinds store the float + 0.5, truncated toward zero.
    virtual void setDefaultFloat(float value);
    [[nodiscard]] virtual bool getDefaultFloat(float* value) const;
    [[nodiscard]] virtual double getValueDouble() const;
    // IValue::Type.
    [[nodiscard]] virtual std::int32_t getType() const;
    void setValueEx(std::int32_t value, bool notify);
    void setNormalizedNotify(float normalized, bool notify);

    // --- State, notifications, options.
    virtual void setStateFlag(bool state);
    [[nodiscard]] virtual bool getStateFlag() const { return hasFlag(kState); }
    virtual void enableNotifications(bool enable) { setFlag(kNotificationsOff, !enable); }
    virtual void setImmediateChanges(bool immediate) { setFlag(kImmediateChanges, immediate); }
    virtual void setEditNotifications(bool on) { setFlag(kEditNotifications, on); }
    [[nodiscard]] virtual bool hasEditNotifications() const { return hasFlag(kEditNotifications); }
    virtual void setOption32(bool on);
    [[nodiscard]] virtual bool hasOption32() const { return hasFlag(kOption32); }
    virtual void setFlagA(bool on) { setFlag(kFlagA, on); }
    [[nodiscard]] virtual bool isFlagA() const { return hasFlag(kFlagA); }
    virtual void setFlagB(bool on) { setFlag(kFlagB, on); }
    [[nodiscard]] virtual bool isFlagB() const { return hasFlag(kFlagB); }
    virtual void setFlagC(bool on) { setFlag(kFlagC, on); }
    [[nodiscard]] virtual bool isFlagC() const { return hasFlag(kFlagC); }
    [[nodiscard]] virtual bool wraps() const { return hasFlag(kWraps); }
    // Only the integer and float kinds wrap.
    virtual void setWraps(bool /*on*/) { }
    // IValue2::Option kinds.
    [[nodiscard]] bool getOption(std::int32_t kind) const;
    void setOption(std::int32_t kind, bool on);
    virtual void setStyleCode(std::int32_t code);
    [[nodiscard]] virtual std::int32_t getStyleCode() const { return std::int32_t(m_flags & kStyleMask); }

    // --- Edit brackets.
    virtual void beginEdit();
    // Every caller passes final true.
    virtual void endEdit(bool final = true);
    void edit(bool begin);
    [[nodiscard]] virtual bool isEditing() const { return hasFlag(kEditing); }
    // Sends kMsgEditing when the flag changes.
    virtual void setEditing(bool editing);

    // --- Text. The string representation, when set, is asked first.
    virtual void toString(String& text);
    // Takes the value from the text (null reads as empty) and tells the target.
    virtual void fromString(const char16_t* text);
    // The text the value would show with that number or position; the value is restored exactly,
    // and no change message leaves the object.
    void toStringForValue(std::int32_t value, String& text);
    void toStringForNormalized(String& text, float normalized);
    // Cut after length units.
    void toStringTruncated(String& text, std::int32_t length);
    // True when a string representation is set and took the text.
    [[nodiscard]] bool fromStringByRepresentation(const char16_t* text);
    void getText128(char16_t* text);
    void getTextBuffer(char16_t* buffer, std::int32_t* size);
    void setTextEx(const char16_t* text, bool notifyTarget);
    // Holds one reference; kMsgChanged.
    void setStringRepresentation(IStringRepresentation* representation) override;
    [[nodiscard]] IStringRepresentation* getStringRepresentation() const override { return m_representation.get(); }

    // While notifications are off nothing is sent; with immediate changes the dependents are told
    // now, otherwise the change is queued for the main thread.
    void changed(std::int32_t message) override;

    // "Value", "Min", "Max" as integers; restoring sets each one present, telling no target.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    // One int32, the value. A short read is a failure and leaves the value as it was.
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    // Flags, tag, target (a reference added when owned), string representation and value.
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    UValue(const UValue& other);

    [[nodiscard]] bool hasFlag(std::uint32_t mask) const { return (m_flags & mask) != 0; }
    void setFlag(std::uint32_t mask, bool on) { m_flags = on ? (m_flags | mask) : (m_flags & ~mask); }
    // True when a string representation is set and wrote the text.
    [[nodiscard]] bool toStringByRepresentation(String& text);
    // Puts back a value that getValueDouble answered, sending nothing (toStringForValue).
    virtual void restoreValueDouble(double value);

private:
    std::uint32_t m_flags = 0x201;
    std::int32_t m_tag = 0;
    CmObject* m_target = nullptr;
    IPtr<IStringRepresentation> m_representation;
    Services::detail::ValueInterface m_interface { *this };
};
