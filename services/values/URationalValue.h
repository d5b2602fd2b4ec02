#pragma once

#include "services/values/UValue.h"

#include <cstdint>

// A fraction such as a time signature, shown as "3/4". Every fraction set is made usable first: a
// zero part becomes 1 (and, with only positive values allowed, a negative part too), so 0/4 is
// kept as 1/4. Fractions are not reduced: 6/8 stays 6/8.
//
// The integer view packs it: numerator << 16 | denominator; setting a packed number takes its
// upper 16 bits (with sign) as numerator and its low 15 bits as denominator. The range is 0 to 100
// and cannot be changed. Typed text reads "n/d", "n" (over 1) or "C" (4/4), a decimal comma
// allowed; an unreadable text gives 1/1.
class URationalValue : public UValue {
    DECLARE_CMOBJECT_CLASS(URationalValue, UValue, "URationalValue")

    // Bit 0 of the rational flags: only positive parts are allowed.
    static constexpr std::uint16_t kPositiveOnly = 1;

    // 1/1, style code 2.
    URationalValue();

    virtual void setNumerator(std::int32_t numerator);
    virtual void setDenominator(std::int32_t denominator);
    [[nodiscard]] virtual std::int32_t getNumerator() const { return m_numerator; }
    [[nodiscard]] virtual std::int32_t getDenominator() const { return m_denominator; }
    // Validated; kMsgChanged when it differs from the stored fraction.
    virtual void setRational(std::int32_t numerator, std::int32_t denominator);
    virtual void getRational(std::int32_t& numerator, std::int32_t& denominator) const;
    // setRational, then tells the target in every case.
    virtual void setRationalNotify(std::int32_t numerator, std::int32_t denominator);
    // See validateRational; positive only with kPositiveOnly set.
    virtual void validate(std::int32_t& numerator, std::int32_t& denominator) const;

    // Stored as they are; they take effect at the next fraction set.
    void setRationalFlags(std::uint16_t flags) { m_rationalFlags = flags; }
    [[nodiscard]] std::uint16_t getRationalFlags() const { return m_rationalFlags; }

    [[nodiscard]] std::int32_t getValue() const override;
    void setValue(std::int32_t value) override;
    [[nodiscard]] std::int32_t getMax() const override { return 100; }
    // The numerator one down or up, over the same denominator; it stays at the ends of int32.
    void decrement() override;
    void increment() override;
    // Another fraction's numerator and denominator; any other value's integer, unpacked.
    void assignFrom(UValue* other) override;
    void toString(String& text) override;
    void fromString(const char16_t* text) override;

    [[nodiscard]] IPtr<CmObject> clone() const override;

protected:
    URationalValue(const URationalValue& other) = default;

private:
    std::int32_t m_numerator = 1;
    std::int32_t m_denominator = 1;
    std::uint16_t m_rationalFlags = 0;
};
