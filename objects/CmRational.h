#pragma once

#include "objects/CmObject.h"
#include "objects/IRational.h"

#include <cstdint>

// A fraction: a 64-bit numerator over a 64-bit denominator, either of which may be negative or 0;
// values are kept as they are given, not reduced. A new fraction is 0/1. Offered also through
// IRational; created by name and by the IRational ID through the class registry.
//
// Equality is field by field (1/2 and 2/4 differ); order goes by the quotients (1/2 and 2/4 order
// alike), a quotient that is not a number ordering before everything. Persistence: "Numerator" and
// "Denominator" in attribute sets; no archive form.
//
// Threads: the count is atomic; the value is used by one thread at a time.
class CmRational : public CmObject, public IRational {
    DECLARE_CMOBJECT_CLASS(CmRational, CmObject, "CmRational")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    CmRational() = default;
    CmRational(std::int64_t numerator, std::int64_t denominator);
    CmRational(const CmRational& other);
    CmRational& operator=(const CmRational& other);

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    void set(std::int64_t numerator, std::int64_t denominator) override;
    [[nodiscard]] std::int64_t getNumerator() const override { return m_numerator; }
    [[nodiscard]] std::int64_t getDenominator() const override { return m_denominator; }

    // Same fields when the other is a CmRational, else identity.
    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    // Against a CmRational: 0 for the same fields; else 1 when this quotient is greater, 0 when
    // equal, -1 when smaller or when either quotient is not a number (0/0). Else address order.
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // False, the value unchanged, when "Numerator" or "Denominator" is missing.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // --- Arithmetic. Each result is new and reduced (numerator and denominator divided by their
    // greatest common divisor); null when the exact result does not fit 64-bit fields.
    // Equal denominators add directly; others are cross-multiplied.
    [[nodiscard]] IPtr<CmRational> sum(const CmRational& other) const;
    [[nodiscard]] IPtr<CmRational> difference(const CmRational& other) const;
    [[nodiscard]] IPtr<CmRational> product(const CmRational& other) const;
    // This numerator times the other denominator over this denominator times the other numerator.
    [[nodiscard]] IPtr<CmRational> quotient(const CmRational& other) const;

    // Divides both fields by their greatest common divisor when it is 2 or more.
    void reduce();
    // The greatest common divisor of the absolute values; 0 for 0 and 0.
    [[nodiscard]] static std::uint64_t greatestCommonDivisor(std::int64_t first, std::int64_t second);
    // Doubles numerator and denominator until the denominator is at least the minimum. False, the
    // value unchanged, when the denominator is not positive or the minimum cannot be reached
    // without overflow.
    [[nodiscard]] bool widenTo(std::int64_t minimumDenominator);

private:
    // Creates a fraction for the class registry's IRational record, handing out that interface.
    static FUnknown* createRationalInterface();
    static const MetaClass kRationalIdRecord;

    std::int64_t m_numerator = 0;
    std::int64_t m_denominator = 1;
};
