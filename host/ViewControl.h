#pragma once

#include "host/RefCounted.h"
#include "objects/IValue2.h"
#include "plugin/hostapi/ITableControl.h"

#include <cstdint>
#include <string>

class IValueChangeReceiver;

// A control of the host's views, as the host's class maker makes it for a plug-in's controller:
// an on/off switch (an integer from 0 to 1), a text, or a table whose rows a data source fills.
// Each is a host value (IValue2) whose state flag says whether the user may edit it; the table
// also answers ITableControl. A change the user makes (userSets) is told to the edit target with
// its tag; changes the plug-in makes tell it only where the value interface says so.
//
// Threads: the host's main thread.
class ViewControl final : public IValue2, public ITableControl {
public:
    enum class Kind { Switch, Text, Table };

    explicit ViewControl(Kind kind);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return m_refs.addRef(); }
    std::uint32_t release() override;

    // IParameter
    void getText(char16_t* text) override;
    void setText(const char16_t* text) override;
    [[nodiscard]] std::int32_t getValue() override { return m_value; }
    void setValue(std::int32_t value) override { setValueEx(value, true); }
    [[nodiscard]] std::int32_t getMin() override { return m_minimum; }
    [[nodiscard]] std::int32_t getMax() override { return m_maximum; }
    // IValue
    void setTarget(IValueChangeReceiver* receiver, std::int32_t tag) override;
    [[nodiscard]] std::int32_t getType() override { return m_kind == Kind::Switch ? kInteger : kText; }
    [[nodiscard]] std::int32_t getTag() override { return m_tag; }
    void enableNotifications(bool) override { }
    void setStateFlag(bool state) override { m_enabled = state; }
    [[nodiscard]] bool getStateFlag() override { return m_enabled; }
    void edit(bool begin) override { m_editing = begin; }
    [[nodiscard]] bool isEditing() override { return m_editing; }
    void getTextBuffer(char16_t* buffer, std::int32_t* size) override;
    void setTextEx(const char16_t* text, bool notifyTarget) override;
    void setValueEx(std::int32_t value, bool notify) override;
    void setMin(std::int32_t minimum) override;
    void setMax(std::int32_t maximum) override;
    [[nodiscard]] float getValueFloat() override { return static_cast<float>(m_value); }
    void setValueFloat(float value, bool notify) override;
    [[nodiscard]] float getMinFloat() override { return static_cast<float>(m_minimum); }
    [[nodiscard]] float getMaxFloat() override { return static_cast<float>(m_maximum); }
    void setMinFloat(float minimum) override;
    void setMaxFloat(float maximum) override;
    [[nodiscard]] float getNormalized() override;
    void setNormalized(float normalized, bool notify) override;
    // IValue2
    [[nodiscard]] FUnknown* getTarget() override;
    bool resetToDefault() override { return false; }
    void setDefaultFloat(float) override { }
    [[nodiscard]] bool getDefaultFloat(float*) override { return false; }
    [[nodiscard]] bool getOption(std::int32_t) override { return false; }
    void setOption(std::int32_t, bool) override { }
    // ITableControl
    void setDataSource(IMatrixDef* source) override;
    void setRowCount(std::int32_t rows) override { m_rows = rows < 0 ? 0 : rows; }

    [[nodiscard]] Kind getKind() const { return m_kind; }
    [[nodiscard]] const std::u16string& text() const { return m_text; }
    [[nodiscard]] std::int32_t rowCount() const { return m_rows; }
    [[nodiscard]] IMatrixDef* dataSource() const { return m_source; }

private:
    ~ViewControl();
    void tellTarget();

    RefCounted m_refs;
    const Kind m_kind;
    std::int32_t m_value = 0;
    std::int32_t m_minimum = 0;
    std::int32_t m_maximum;
    std::u16string m_text;
    bool m_enabled = true;
    bool m_editing = false;
    IValueChangeReceiver* m_receiver = nullptr;
    std::int32_t m_tag = 0;
    IMatrixDef* m_source = nullptr; // one reference held
    std::int32_t m_rows = 0;
};
