#pragma once

#include "objects/IParameter.h"

#include <cstdint>

class IValueChangeReceiver;

// The second part of a typed value: its change receiver, state, edit brackets and the float forms
// of value and range. Every method acts on the most derived kind of value object.
class IValue : public IParameter {
public:
    static constexpr FUID iid = HostInterfaceIds::IValue;

    // What getType answers.
    enum Type : std::int32_t { kPlain = 0, kInteger = 1, kFloat = 2, kText = 3 };

    // The receiver (borrowed: it must outlive its installation; null removes it) is told of every
    // change with the tag; a receiver that offers IValueEditListener also gets the edit brackets.
    virtual void setTarget(IValueChangeReceiver* receiver, std::int32_t tag) = 0;
    [[nodiscard]] virtual std::int32_t getType() = 0;
    [[nodiscard]] virtual std::int32_t getTag() = 0;
    // Switches the change messages to dependents on or off; the receiver is told either way.
    virtual void enableNotifications(bool enable) = 0;
    virtual void setStateFlag(bool state) = 0;
    [[nodiscard]] virtual bool getStateFlag() = 0;
    // Begins (true) or ends (false) an edit bracket.
    virtual void edit(bool begin) = 0;
    [[nodiscard]] virtual bool isEditing() = 0;
    // With a buffer and a size of at least 1: at most size - 1 units and a 0 at size - 1 (a size
    // below 1 writes nothing); with a buffer and no size: the whole text and its 0 (the caller
    // sized it); with no buffer and a size: stores the text's length + 1 in the size.
    virtual void getTextBuffer(char16_t* buffer, std::int32_t* size) = 0;
    // Nothing for null; without notifyTarget the receiver is not told.
    virtual void setTextEx(const char16_t* text, bool notifyTarget) = 0;
    virtual void setValueEx(std::int32_t value, bool notify) = 0;
    virtual void setMin(std::int32_t minimum) = 0;
    virtual void setMax(std::int32_t maximum) = 0;
    // Integer kinds convert; float kinds answer their exact floats. Setting a float on an integer
    // kind truncates toward zero (saturating; NaN gives 0).
    [[nodiscard]] virtual float getValueFloat() = 0;
    virtual void setValueFloat(float value, bool notify) = 0;
    [[nodiscard]] virtual float getMinFloat() = 0;
    [[nodiscard]] virtual float getMaxFloat() = 0;
    virtual void setMinFloat(float minimum) = 0;
    virtual void setMaxFloat(float maximum) = 0;
    // The value's position in its range, 0 to 1; 0 when minimum equals maximum.
    [[nodiscard]] virtual float getNormalized() = 0;
    virtual void setNormalized(float normalized, bool notify) = 0;

protected:
    ~IValue() = default;
};
