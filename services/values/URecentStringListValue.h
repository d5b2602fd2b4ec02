#pragma once

#include "services/values/UStringListValue.h"

#include <cstdint>

// A history of texts, the most recent first, at most max recent long. Adding a text (also through
// IStringList and addStrings) moves an equal one to the front instead of keeping both, and drops
// the oldest when the list is full.
class URecentStringListValue : public UStringListValue {
    DECLARE_CMOBJECT_CLASS(URecentStringListValue, UStringListValue, "URecentStringListValue")

    explicit URecentStringListValue(std::int32_t maxRecent = 5);

    void addString(const char16_t* text) override;
    // Drops the oldest texts beyond n (all of them for n of 0 or below), then keeps n.
    virtual void setMaxRecent(std::int32_t maxRecent);
    [[nodiscard]] std::int32_t getMaxRecent() const { return m_maxRecent; }

    // As the list, plus "Max Recent" (restored as it is; the next addition trims the list).
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    URecentStringListValue(const URecentStringListValue& other) = default;

private:
    std::int32_t m_maxRecent;
};
