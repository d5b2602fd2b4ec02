#pragma once

#include "core/text/String.h"
#include "services/values/UValue.h"

// A value holding one text. Its integer value is 1 for a text that is not empty, else 0 (setting
// the integer only sets the plain on/off bit and leaves the text). Taking a text sends kMsgChanged
// only when it differs (case-sensitive), and tells the target either way.
class UStringValue : public UValue {
    DECLARE_CMOBJECT_CLASS(UStringValue, UValue, "UStringValue")

    // A copy of the text; empty for null.
    explicit UStringValue(const char16_t* text = nullptr);

    // Borrowed: valid until the text changes.
    [[nodiscard]] virtual const String& getText() const { return m_text; }

    // Copies a differing text in and sends kMsgChanged.
    void assignText(const char16_t* text);
    // The same, then tells the target in every case.
    void assignTextNotify(const char16_t* text);
    // assignText; false, nothing done, when the text is equal.
    bool changeText(const char16_t* text);

    [[nodiscard]] std::int32_t getValue() const override { return m_text.isEmpty() ? 0 : 1; }
    void toString(String& text) override;
    void fromString(const char16_t* text) override;
    // Takes another text value's text as fromString does, with no string representation; other
    // kinds change nothing.
    void assignFrom(UValue* other) override;
    [[nodiscard]] std::int32_t getType() const override { return IValue::kText; }

    // The text under "String"; restoring sends kMsgChanged and answers whether it was there.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    // The text as a string record; reading tells the target and sends kMsgChanged.
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    UStringValue(const UStringValue& other) = default;

private:
    String m_text;
};
