#include "objects/CmRational.h"

#include <limits>

// Intermediate results are exact 128-bit values: products of two 64-bit fields always fit, and
// each further step is checked, so no operation overflows; a result that does not fit the fields
// after reduction gives null.

namespace {

using Wide = __int128;
using WideMagnitude = unsigned __int128;

WideMagnitude magnitudeOf(Wide value)
{
    return value < 0 ? WideMagnitude(0) - WideMagnitude(value) : WideMagnitude(value);
}

WideMagnitude gcdOf(WideMagnitude first, WideMagnitude second)
{
    while (second != 0) {
        const WideMagnitude rest = first % second;
        first = second;
        second = rest;
    }
    return first;
}

bool fitsField(Wide value)
{
    return value >= std::numeric_limits<std::int64_t>::min() && value <= std::numeric_limits<std::int64_t>::max();
}

// numerator / denominator reduced; null when it does not fit.
IPtr<CmRational> makeReduced(Wide numerator, Wide denominator)
{
    const WideMagnitude divisor = gcdOf(magnitudeOf(numerator), magnitudeOf(denominator));
    if (divisor >= 2) {
        // Both values are multiples of the divisor, which is at most their magnitude, so it fits.
        numerator /= Wide(divisor);
        denominator /= Wide(divisor);
    }
    if (!fitsField(numerator) || !fitsField(denominator))
        return nullptr;
    return makeObject<CmRational>(std::int64_t(numerator), std::int64_t(denominator));
}

// a * d ± b * c over the product of the denominators, or the numerators combined over a shared
// denominator.
IPtr<CmRational> combine(const CmRational& first, const CmRational& second, bool subtract)
{
    Wide left = first.getNumerator();
    Wide right = second.getNumerator();
    Wide denominator = first.getDenominator();
    if (first.getDenominator() != second.getDenominator()) {
        left *= second.getDenominator();
        right *= first.getDenominator();
        denominator *= second.getDenominator();
    }
    Wide numerator = 0;
    const bool overflow
        = subtract ? __builtin_sub_overflow(left, right, &numerator) : __builtin_add_overflow(left, right, &numerator);
    return overflow ? nullptr : makeReduced(numerator, denominator);
}

} // namespace

IPtr<CmRational> CmRational::sum(const CmRational& other) const
{
    return combine(*this, other, false);
}

IPtr<CmRational> CmRational::difference(const CmRational& other) const
{
    return combine(*this, other, true);
}

IPtr<CmRational> CmRational::product(const CmRational& other) const
{
    return makeReduced(Wide(m_numerator) * other.m_numerator, Wide(m_denominator) * other.m_denominator);
}

IPtr<CmRational> CmRational::quotient(const CmRational& other) const
{
    return makeReduced(Wide(m_numerator) * other.m_denominator, Wide(m_denominator) * other.m_numerator);
}

void CmRational::reduce()
{
    const std::uint64_t divisor = greatestCommonDivisor(m_numerator, m_denominator);
    if (divisor < 2)
        return;
    // Dividing by 2 or more brings every magnitude, 2^63 included, back into the field's range.
    m_numerator = std::int64_t(Wide(m_numerator) / Wide(divisor));
    m_denominator = std::int64_t(Wide(m_denominator) / Wide(divisor));
}

std::uint64_t CmRational::greatestCommonDivisor(std::int64_t first, std::int64_t second)
{
    return std::uint64_t(gcdOf(magnitudeOf(first), magnitudeOf(second)));
}

bool CmRational::widenTo(std::int64_t minimumDenominator)
{
    if (m_denominator <= 0)
        return false;
    std::int64_t numerator = m_numerator;
    std::int64_t denominator = m_denominator;
    while (denominator < minimumDenominator) {
        if (__builtin_mul_overflow(numerator, 2, &numerator) || __builtin_mul_overflow(denominator, 2, &denominator))
            return false;
    }
    set(numerator, denominator);
    return true;
}
