/*
 * Gives a fraction its construction, equality, order, persistence and copies. Comparisons first
 * narrow the other object with asRational; whatever is not a CmRational goes on to CmObject's own
 * equality or order. Equality looks at the two fields, while order turns both fractions into
 * doubles through quotientOf. Assignment and restoring both end in set, which stores the pair as
 * given.
 */
#include "objects/CmRational.h"

#include "objects/IAttributeSet.h"

#include <cmath>
#include <limits>

namespace {

constexpr const char* kNumeratorAttribute = "Numerator";
constexpr const char* kDenominatorAttribute = "Denominator";

// The class test is what makes the static cast valid. Null and objects of another class both come
// back as null, so callers need one check only.
const CmRational* asRational(const CmObject* object)
{
    return object && object->isTypeOf(CmRational::kClassName, true) ? static_cast<const CmRational*>(object) : nullptr;
}

// The quotient as a double, with a zero denominator read as the infinite or undefined quotient.
double quotientOf(const CmRational& rational)
{
    const auto numerator = double(rational.getNumerator());
    if (rational.getDenominator() != 0)
        return numerator / double(rational.getDenominator());
    // A zero denominator carries no sign, so the numerator alone decides: 5/0 gives plus infinity,
    // -5/0 minus infinity, 0/0 no number.
    if (numerator == 0)
        return std::numeric_limits<double>::quiet_NaN();
    return numerator > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
}

} // namespace

const MetaClass CmRational::kMetaClass("CmRational", &createCmObject<CmRational>, nullptr, &CmObject::kMetaClass);
const MetaClass CmRational::kRationalIdRecord(nullptr, &CmRational::createRationalInterface, IRational::iid.bytes());

FUnknown* CmRational::createRationalInterface()
{
    // The cast selects the IRational base, so the pointer handed out is the interface that the
    // record's ID stands for.
    return static_cast<IRational*>(new CmRational);
}

CmRational::CmRational(std::int64_t numerator, std::int64_t denominator)
    : m_numerator(numerator)
    , m_denominator(denominator)
{ }

// Both bases are default-constructed, so only the two fields are taken from the source.
CmRational::CmRational(const CmRational& other)
    : CmObject()
    , IRational()
    , m_numerator(other.m_numerator)
    , m_denominator(other.m_denominator)
{ }

CmRational& CmRational::operator=(const CmRational& other)
{
    set(other.m_numerator, other.m_denominator);
    return *this;
}

ResultCode CmRational::queryInterface(const TUID& iid, void** object)
{
    if (answerQuery<IRational>(this, iid, object))
        return kResultOk;
    return CmObject::queryInterface(iid, object);
}

void CmRational::set(std::int64_t numerator, std::int64_t denominator)
{
    m_numerator = numerator;
    m_denominator = denominator;
}

bool CmRational::isEqual(const CmObject* other) const
{
    const CmRational* rational = asRational(other);
    if (!rational)
        return CmObject::isEqual(other);
    return m_numerator == rational->m_numerator && m_denominator == rational->m_denominator;
}

std::int32_t CmRational::compare(const CmObject* other) const
{
    const CmRational* rational = asRational(other);
    if (!rational)
        return CmObject::compare(other);
    // Needed before the quotients: 0/0 against 0/0 must give 0, but a NaN never equals itself.
    if (isEqual(rational))
        return 0;
    const double mine = quotientOf(*this);
    const double theirs = quotientOf(*rational);
    if (mine > theirs)
        return 1;
    // 1/2 and 2/4 get here with different fields and give 0, both being 0.5.
    if (mine == theirs)
        return 0;
    return -1; // smaller, or a quotient that is not a number
}

bool CmRational::storeAttributes(IAttributeSet& attributes) const
{
    return attributes.setInt(kNumeratorAttribute, m_numerator, 0)
        && attributes.setInt(kDenominatorAttribute, m_denominator, 0);
}

bool CmRational::restoreAttributes(IAttributeSet& attributes)
{
    // Both values are read into locals first, so a missing denominator cannot leave a new
    // numerator over the old denominator.
    std::int64_t numerator = 0;
    std::int64_t denominator = 0;
    if (!attributes.getInt(kNumeratorAttribute, numerator) || !attributes.getInt(kDenominatorAttribute, denominator))
        return false;
    set(numerator, denominator);
    return true;
}

IPtr<CmObject> CmRational::clone() const
{
    return makeObject<CmRational>(*this);
}
