#pragma once

#include "objects/IValue2.h"
#include "plugin/hostapi/IHostTime.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace PluginTest {

// A host value for the value bridge's tests: a float in a range whose text is the value with two
// decimals ("0.25"), answering the host's value interfaces. Which interfaces it answers is chosen
// when it is made; every operation called is written to a log ("setNormalized(0.5,1)"), so that a
// test sees what reached the host. Telling the bridge of changes is the test's part (through the
// fake host's update handler).
//
// Threads: any (the log and the state are guarded); the bridge reads it on the push thread.
class FakeHostValue final : public IValue2, public IHostTime {
public:
    enum class Kind { Full, ParameterOnly, Time };

    explicit FakeHostValue(Kind kind = Kind::Full);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return ++m_count; }
    std::uint32_t release() override;

    // IParameter
    void getText(char16_t* text) override;
    void setText(const char16_t* text) override;
    std::int32_t getValue() override;
    void setValue(std::int32_t value) override;
    std::int32_t getMin() override;
    std::int32_t getMax() override;
    // IValue
    void setTarget(IValueChangeReceiver*, std::int32_t) override { note("setTarget"); }
    std::int32_t getType() override;
    std::int32_t getTag() override;
    void enableNotifications(bool enable) override;
    void setStateFlag(bool state) override;
    bool getStateFlag() override;
    void edit(bool begin) override;
    bool isEditing() override;
    void getTextBuffer(char16_t* buffer, std::int32_t* size) override;
    void setTextEx(const char16_t* text, bool notifyTarget) override;
    void setValueEx(std::int32_t value, bool notify) override;
    void setMin(std::int32_t minimum) override;
    void setMax(std::int32_t maximum) override;
    float getValueFloat() override;
    void setValueFloat(float value, bool notify) override;
    float getMinFloat() override;
    float getMaxFloat() override;
    void setMinFloat(float minimum) override;
    void setMaxFloat(float maximum) override;
    float getNormalized() override;
    void setNormalized(float normalized, bool notify) override;
    // IValue2
    FUnknown* getTarget() override { return nullptr; }
    bool resetToDefault() override;
    void setDefaultFloat(float value) override;
    bool getDefaultFloat(float* value) override;
    bool getOption(std::int32_t kind) override;
    void setOption(std::int32_t kind, bool on) override;
    // IHostTime (answered by Kind::Time only)
    void setTime(bool notify, double time) override;
    double getTime() override;

    // Sets the value without a log entry (the host's own change).
    void hostSets(float value);
    void hostSetsTime(double time);
    void hostSetsRange(float minimum, float maximum);
    void setText16(std::u16string text);
    // The setters and the other operations with effects, in order; getters are not logged.
    [[nodiscard]] std::vector<std::string> log() const;
    void clearLog();
    [[nodiscard]] float value() const;

private:
    ~FakeHostValue() = default;
    void note(std::string entry);
    [[nodiscard]] std::u16string textLocked() const;

    const Kind m_kind;
    std::atomic<std::uint32_t> m_count { 1 };
    mutable std::mutex m_lock;
    std::vector<std::string> m_log;
    float m_value = 0.0f;
    float m_minimum = 0.0f;
    float m_maximum = 1.0f;
    bool m_hasDefault = false;
    float m_default = 0.0f;
    bool m_enabled = true;
    bool m_editing = false;
    std::int32_t m_options = 0;
    double m_time = 0.0;
    // When set, the text instead of the number.
    std::u16string m_text;
};

} // namespace PluginTest
