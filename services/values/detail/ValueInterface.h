#pragma once

#include "objects/IValue2.h"

class UValue;

namespace Services::detail {

// A value object's IValue2 view. The value's own operations carry the same names with other
// meanings (its setValue tells no target, the interface's does), so the view is a part of the value
// of its own that hands every call on to the value's matching operation; its reference count and
// interface query are the value's.
class ValueInterface final : public IValue2 {
public:
    explicit ValueInterface(UValue& value)
        : m_value(value)
    { }
    ValueInterface(const ValueInterface&) = delete;
    ValueInterface& operator=(const ValueInterface&) = delete;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override;
    std::uint32_t release() override;

    void getText(char16_t* text) override;
    void setText(const char16_t* text) override;
    [[nodiscard]] std::int32_t getValue() override;
    void setValue(std::int32_t value) override;
    [[nodiscard]] std::int32_t getMin() override;
    [[nodiscard]] std::int32_t getMax() override;

    void setTarget(IValueChangeReceiver* receiver, std::int32_t tag) override;
    [[nodiscard]] std::int32_t getType() override;
    [[nodiscard]] std::int32_t getTag() override;
    void enableNotifications(bool enable) override;
    void setStateFlag(bool state) override;
    [[nodiscard]] bool getStateFlag() override;
    void edit(bool begin) override;
    [[nodiscard]] bool isEditing() override;
    void getTextBuffer(char16_t* buffer, std::int32_t* size) override;
    void setTextEx(const char16_t* text, bool notifyTarget) override;
    void setValueEx(std::int32_t value, bool notify) override;
    void setMin(std::int32_t minimum) override;
    void setMax(std::int32_t maximum) override;
    [[nodiscard]] float getValueFloat() override;
    void setValueFloat(float value, bool notify) override;
    [[nodiscard]] float getMinFloat() override;
    [[nodiscard]] float getMaxFloat() override;
    void setMinFloat(float minimum) override;
    void setMaxFloat(float maximum) override;
    [[nodiscard]] float getNormalized() override;
    void setNormalized(float normalized, bool notify) override;

    [[nodiscard]] FUnknown* getTarget() override;
    bool resetToDefault() override;
    void setDefaultFloat(float value) override;
    [[nodiscard]] bool getDefaultFloat(float* value) override;
    [[nodiscard]] bool getOption(std::int32_t kind) override;
    void setOption(std::int32_t kind, bool on) override;

private:
    UValue& m_value;
};

} // namespace Services::detail
