#pragma once

#include "services/values/UIntValue.h"

#include <cstdint>

// The integer progress value that also calls one process-wide callback whenever it is set, so
// that a host can redraw or pump events during long operations.
class ProgressIntValue : public UIntValue {
    DECLARE_CMOBJECT_CLASS(ProgressIntValue, UIntValue, "ProgressIntValue")

    // Told with the value just set; its answer is handed back by callCallback.
    using Callback = std::int32_t (*)(ProgressIntValue& value);

    ProgressIntValue() = default;

    // A new value from 0 to 1, with one reference for the caller.
    [[nodiscard]] static IPtr<ProgressIntValue> create();
    // Installs the one callback; null removes it. Safe from any thread.
    static void setCallback(Callback callback);
    // The callback's answer, or 0 without one.
    static std::int32_t callCallback(ProgressIntValue& value);

    // Sets as UIntValue does, then calls the callback.
    void setValue(std::int32_t value) override;

    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    ProgressIntValue(const ProgressIntValue& other) = default;
};
