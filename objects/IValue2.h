#pragma once

#include "objects/IValue.h"

#include <cstdint>

// The last part of a typed value: its target, its default and its options. The services layer's
// value family (services/values/) implements the chain; lower layers hold values only through it,
// and make the one kind they need by name through the class registry ("UValue").
class IValue2 : public IValue {
public:
    static constexpr FUID iid = HostInterfaceIds::IValue2;

    // Option kinds of getOption and setOption.
    enum Option : std::int32_t {
        kEditNotifications = 1,
        kOption2 = 2,
        kOption4 = 4,
        kOption8 = 8,
        kWrapAround = 16,
        kOption32 = 32
    };

    // The object told of changes, borrowed (no reference added); null when there is none.
    [[nodiscard]] virtual FUnknown* getTarget() = 0;
    // False, nothing changed, when the value has no default.
    virtual bool resetToDefault() = 0;
    virtual void setDefaultFloat(float value) = 0;
    // True and the default in *value; false, *value untouched, without a default.
    [[nodiscard]] virtual bool getDefaultFloat(float* value) = 0;
    // False for an unknown kind.
    [[nodiscard]] virtual bool getOption(std::int32_t kind) = 0;
    // Kinds 1, 2 and 16 can be set; other kinds change nothing.
    virtual void setOption(std::int32_t kind, bool on) = 0;

protected:
    ~IValue2() = default;
};
