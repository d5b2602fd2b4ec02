#pragma once

#include "host/HostValueParts.h"
#include "host/RefCounted.h"
#include "objects/IValue2.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class HostValues;
class IUpdateHandler;
class IValueChangeReceiver;

// A value of the host that belongs to no document: a float in a range (0 to 1 when made), made by
// the host's class maker for the host value interface's class ID. Its text is the value with two
// decimals ("0.50"); a text set is read as a number (anything else changes nothing). Every change
// is told on the main run loop to the object's dependents at the host's update handler (message
// 1), while its change messages are on, and to its receiver when the change asked for it.
//
// Numbers that are not numbers (NaN) change nothing; values are kept inside the range (a range
// whose minimum lies above its maximum keeps the value as it is).
//
// Threads: any (its state is guarded); the dependents are told on the main run loop.
class FreeValue final : public IValue2 {
public:
    FreeValue(std::shared_ptr<HostValues> values, IUpdateHandler* updateHandler, std::int32_t number);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    // IParameter
    void getText(char16_t* text) override;
    void setText(const char16_t* text) override;
    [[nodiscard]] std::int32_t getValue() override;
    void setValue(std::int32_t value) override;
    [[nodiscard]] std::int32_t getMin() override;
    [[nodiscard]] std::int32_t getMax() override;
    // IValue
    void setTarget(IValueChangeReceiver* receiver, std::int32_t tag) override;
    [[nodiscard]] std::int32_t getType() override { return kFloat; }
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
    // IValue2
    [[nodiscard]] FUnknown* getTarget() override;
    bool resetToDefault() override;
    void setDefaultFloat(float value) override;
    [[nodiscard]] bool getDefaultFloat(float* value) override;
    [[nodiscard]] bool getOption(std::int32_t kind) override;
    void setOption(std::int32_t kind, bool on) override;

    // The host's own change (the console): the value is set and its dependents are told; the
    // host's listener of client changes is not.
    void setByHost(float value);
    // Its number among the host's values (1 for the first made).
    [[nodiscard]] std::int32_t getNumber() const { return m_number; }
    // The text form: "0.50".
    [[nodiscard]] std::string describe();

private:
    friend class HostValues;
    ~FreeValue();

    enum class Source { Client, Host };
    // Stores the value (clamped) and tells of the change; false when nothing changed.
    void store(float value, bool notifyReceiver, Source source);
    // Tells the dependents and the listener on the main run loop.
    void tellLater(Source source);
    [[nodiscard]] std::string textLocked() const;

    RefCounted m_refs;
    const std::shared_ptr<HostValues> m_values;
    ValueRecipients m_recipients;
    const std::int32_t m_number;
    mutable std::mutex m_lock;
    float m_value = 0.0f;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
    bool m_hasDefault = false;
    float m_default = 0.0f;
    bool m_enabled = true;
    bool m_editing = false;
    std::int32_t m_options = 0;
};

// The host's free values: numbered in the order made, listed while they live, and the listener
// the console installs to hear of the changes clients make.
//
// Threads: any; the listener is called on the main run loop.
class HostValues {
public:
    using Listener = std::function<void(FreeValue& value)>;

    // A new value (one reference for the caller), told of through the update handler.
    [[nodiscard]] static FreeValue* make(const std::shared_ptr<HostValues>& values, IUpdateHandler* updateHandler);

    // The living values, each with a reference added for the caller, in number order.
    [[nodiscard]] std::vector<HostRef<FreeValue>> living();
    // The living value of that number, or empty.
    [[nodiscard]] HostRef<FreeValue> find(std::int32_t number);
    void setListener(Listener listener);

private:
    friend class FreeValue;
    // Under the list's lock.
    void forget(FreeValue* value);
    void tellListener(FreeValue& value);

    std::mutex m_lock;
    std::vector<FreeValue*> m_values; // not counted: each leaves the list when destroyed
    std::int32_t m_lastNumber = 0;
    Listener m_listener;
};
