/*
 * Checks fractions of two 64-bit fields, both as text and as CmRational objects. The free
 * functions format, parse and validate a pair of integers; CmRational adds equality, order, exact
 * arithmetic, widening, attributes and creation through the class factory. Fields are kept as
 * given, signs and common factors included, until an operation reduces them. The helpers turn
 * results into a Fraction pair so that both fields are compared at once, and many cases sit at the
 * ends of the 64-bit range.
 */
#include "objects/CmRational.h"

#include "core/base/ClassFactory.h"
#include "core/text/String.h"
#include "objects/RationalText.h"
#include "tests/objects/FakeAttributeSet.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <utility>

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
// Its magnitude, 2^63, is one more than kMax, so negating it does not fit the type. Many cases
// below turn on this.
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

using Fraction = std::pair<std::int64_t, std::int64_t>;

// A refused calculation returns null; it becomes 0/0 here, which no caller expects, so the test
// fails with a readable value instead of crashing.
Fraction fieldsOf(const IPtr<CmRational>& rational)
{
    return rational ? Fraction { rational->getNumerator(), rational->getDenominator() } : Fraction { 0, 0 };
}

std::string formatted(std::int64_t numerator, std::int64_t denominator)
{
    String text;
    formatRational(numerator, denominator, text);
    EXPECT_TRUE(text.isWide());
    // The text is narrowed only so that it can be compared with plain string literals.
    static_cast<void>(text.convertTo8Bit());
    return text.text8();
}

Fraction parsed(const char16_t* text)
{
    // No case expects -7, so a field that parseRational leaves unwritten shows up as a mismatch.
    Fraction result { -7, -7 };
    parseRational(text, result.first, result.second);
    return result;
}

Fraction validated(std::int64_t numerator, std::int64_t denominator, RationalSigns signs)
{
    // Works in place on the by-value parameters, so the caller's numbers stay as they were.
    validateRational(numerator, denominator, signs);
    return { numerator, denominator };
}

} // namespace

TEST(RationalText, FormatsSignAndMagnitudes)
{
    EXPECT_EQ(formatted(3, -4), "-3/4");
    EXPECT_EQ(formatted(-3, -4), "3/4");
    EXPECT_EQ(formatted(-3, 4), "-3/4");
    EXPECT_EQ(formatted(6, 8), "6/8");
    EXPECT_EQ(formatted(0, 1), "0/1");
    // The sign comes from the signs of the two fields, not from the quotient, so a zero over a
    // negative denominator still prints a minus.
    EXPECT_EQ(formatted(0, -1), "-0/1");
    EXPECT_EQ(formatted(5000000000, 3), "5000000000/3");
    // The digits are those of 2^63, which needs an unsigned magnitude; negating the field in its
    // own type would overflow.
    EXPECT_EQ(formatted(kMin, 1), "-9223372036854775808/1");
    EXPECT_EQ(formatted(kMax, kMin), "-9223372036854775807/9223372036854775808");
}

TEST(RationalText, ParsesFractionsNumbersAndCommonTime)
{
    // Decimals are cut toward zero, with a comma or a point, so -2.9 gives -2. An unreadable
    // numerator becomes 0 and an unreadable or absent denominator 1, but a written 0 is kept, as
    // in 6/0. Numbers too large for the type stop at its limits. Only a capital C stands for 4/4.
    const struct {
        const char16_t* text;
        Fraction expected;
    } cases[] = {
        { u"6/8", { 6, 8 } },
        { u"7", { 7, 1 } },
        { u"2,5", { 2, 1 } },
        { u"-2.9", { -2, 1 } },
        { u"C", { 4, 4 } },
        { u"c", { 0, 1 } },
        { u"x", { 0, 1 } },
        { u"3/x", { 3, 1 } },
        { u"x/3", { 0, 3 } },
        { u"1/2/4", { 1, 4 } }, // split at the last "/"; "1/2" reads as far as it is a number
        { u" 3 / 4 ", { 3, 4 } },
        { u"7,5/2,5", { 7, 2 } },
        { u"6/0", { 6, 0 } },
        { u"1e30/2", { kMax, 2 } },
        { u"-1e30/2", { kMin, 2 } },
        { u"", { 0, 1 } },
        { nullptr, { 0, 1 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(c.text), c.expected)
            << (c.text ? std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)) : "null");
}

TEST(RationalText, ValidatesAsTheRulesSay)
{
    // Zero fields are replaced by 1. PositiveOnly replaces a negative field by 1 instead of
    // flipping its sign, so -3/4 becomes 1/4 and 3/-4 becomes 3/1.
    const struct {
        Fraction given;
        RationalSigns signs;
        Fraction expected;
    } cases[] = {
        { { 0, 0 }, RationalSigns::Any, { 1, 1 } },
        { { 0, 5 }, RationalSigns::Any, { 1, 5 } },
        { { -3, 4 }, RationalSigns::PositiveOnly, { 1, 4 } },
        { { -3, -4 }, RationalSigns::PositiveOnly, { -3, 1 } },
        { { 3, -4 }, RationalSigns::PositiveOnly, { 3, 1 } },
        { { -3, -4 }, RationalSigns::Any, { -3, -4 } },
        { { -3, 0 }, RationalSigns::PositiveOnly, { 1, 1 } },
        { { 0, -4 }, RationalSigns::PositiveOnly, { 1, -4 } }, // a zero numerator ends the rules
        { { 3, 4 }, RationalSigns::PositiveOnly, { 3, 4 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(validated(c.given.first, c.given.second, c.signs), c.expected)
            << c.given.first << "/" << c.given.second;
}

TEST(CmRational, EqualsFieldByFieldAndOrdersByQuotient)
{
    // Same value, different fields: isEqual says no while compare says 0, so a result of 0 must
    // not be taken for equality.
    const CmRational half(1, 2);
    const CmRational twoQuarters(2, 4);
    EXPECT_FALSE(half.isEqual(&twoQuarters));
    EXPECT_TRUE(half.isEqual(&half));
    EXPECT_TRUE(half.isEqual(makeObject<CmRational>(1, 2).get()));
    EXPECT_EQ(half.compare(&twoQuarters), 0);

    // A nonzero numerator over 0 acts as an infinity: 1/0 is above 1/2, and -1/0 is below even
    // kMin/1. The side that carries the minus does not matter, so 1/-2 ties with -1/2.
    const struct {
        Fraction first;
        Fraction second;
        std::int32_t expected;
    } cases[] = {
        { { 1, 0 }, { 1, 2 }, 1 },
        { { 0, 0 }, { 1, 2 }, -1 },
        { { 1, 2 }, { 0, 0 }, -1 },
        { { 0, 0 }, { 0, 0 }, 0 },
        { { -1, 0 }, { kMin, 1 }, -1 },
        { { 3, 4 }, { 2, 3 }, 1 },
        { { -3, 4 }, { 2, -3 }, -1 },
        { { 1, -2 }, { -1, 2 }, 0 },
    };
    for (const auto& c : cases) {
        const CmRational first(c.first.first, c.first.second);
        const CmRational second(c.second.first, c.second.second);
        EXPECT_EQ(first.compare(&second), c.expected)
            << c.first.first << "/" << c.first.second << " : " << c.second.first << "/" << c.second.second;
    }

    CmObject plain;
    EXPECT_FALSE(half.isEqual(&plain));
    // An object of another class must not tie with a number, so compare has to give something
    // other than 0.
    EXPECT_NE(half.compare(&plain), 0);
}

TEST(CmRational, CalculatesExactlyAndReduces)
{
    const CmRational half(1, 2);
    const CmRational third(1, 3);
    const CmRational quarter(1, 4);
    const CmRational threeQuarters(3, 4);
    // 3/6 plus 2/6 gives 5/6, and the next line reduces 2/4 to 1/2.
    EXPECT_EQ(fieldsOf(half.sum(third)), Fraction(5, 6));
    EXPECT_EQ(fieldsOf(quarter.sum(quarter)), Fraction(1, 2));
    EXPECT_EQ(fieldsOf(half.difference(threeQuarters)), Fraction(-1, 4));
    EXPECT_EQ(fieldsOf(threeQuarters.product(third)), Fraction(1, 4));
    EXPECT_EQ(fieldsOf(half.quotient(quarter)), Fraction(2, 1));
    // The shared denominator -4 is kept, giving -2/-4, and reducing by 2 leaves both signs: -1/-2.
    EXPECT_EQ(fieldsOf(CmRational(-2, -4).sum(CmRational(0, -4))), Fraction(-1, -2));
    // Dividing by zero is not refused; 1/2 times 1/0 gives 1/0.
    EXPECT_EQ(fieldsOf(half.quotient(CmRational(0, 1))), Fraction(1, 0));
}

TEST(CmRational, ArithmeticAtTheExtremesIsExactOrRefused)
{
    const CmRational largest(kMax, 1);
    const CmRational smallest(kMin, 1);
    // Null reports a result that does not fit. Each of these three lies exactly one beyond the
    // range.
    EXPECT_EQ(largest.sum(CmRational(1, 1)), nullptr);
    EXPECT_EQ(smallest.difference(CmRational(1, 1)), nullptr);
    EXPECT_EQ(smallest.product(CmRational(-1, 1)), nullptr);
    // The product 2^63 over 2 is too large before reduction but fits as 2^62 over 1, so the range
    // must be judged on the reduced result.
    EXPECT_EQ(fieldsOf(smallest.product(CmRational(-1, 2))), Fraction(1LL << 62, 1));
    EXPECT_EQ(fieldsOf(CmRational(kMin, kMin).sum(CmRational(kMin, kMin))), Fraction(-2, -1));
    // kMin + 1 equals -kMax, so the two terms cancel. The zero keeps a negative denominator,
    // reduced to -1.
    EXPECT_EQ(fieldsOf(CmRational(kMin, kMax).sum(CmRational(kMin, kMin + 1))), Fraction(0, -1));
    EXPECT_EQ(fieldsOf(CmRational(kMax, kMax).quotient(CmRational(kMin, kMin))), Fraction(-1, -1)); // signs stay
    EXPECT_EQ(fieldsOf(CmRational(kMax, 3).difference(CmRational(kMax, 3))), Fraction(0, 1));
    EXPECT_EQ(CmRational(kMax, 2).sum(CmRational(kMax, 3)), nullptr); // 5/6 of 2^63 needs more bits
}

TEST(CmRational, ReducesWidensAndFindsDivisors)
{
    // The divisor is unsigned because kMin with itself gives 2^63. Signs are ignored, and a zero
    // leaves the other number's magnitude.
    const struct {
        std::int64_t first;
        std::int64_t second;
        std::uint64_t expected;
    } divisors[] = {
        { 0, 0, 0 },
        { 0, 5, 5 },
        { -12, 18, 6 },
        { kMin, kMin, 1ULL << 63 },
        { kMin, 6, 2 },
        { kMax, kMax - 1, 1 },
    };
    for (const auto& c : divisors)
        EXPECT_EQ(CmRational::greatestCommonDivisor(c.first, c.second), c.expected) << c.first << ", " << c.second;

    CmRational rational(-6, 8);
    rational.reduce();
    EXPECT_EQ(rational.getNumerator(), -3);
    EXPECT_EQ(rational.getDenominator(), 4);
    CmRational extremes(kMin, kMin);
    extremes.reduce();
    EXPECT_EQ(extremes.getNumerator(), -1);
    EXPECT_EQ(extremes.getDenominator(), -1);
    // The common divisor of 0 and 0 is 0, so reduce must leave the fields alone rather than divide
    // by it.
    CmRational zero(0, 0);
    zero.reduce();
    EXPECT_EQ(zero.getDenominator(), 0);

    CmRational widened(3, 4);
    // Widening doubles both fields until the denominator reaches the target: 3/4, 6/8, 12/16. A
    // target of 10 is already met and changes nothing, while 17 takes one more doubling to 32.
    ASSERT_TRUE(widened.widenTo(16));
    EXPECT_EQ(widened.getNumerator(), 12);
    EXPECT_EQ(widened.getDenominator(), 16);
    ASSERT_TRUE(widened.widenTo(10));
    EXPECT_EQ(widened.getDenominator(), 16);
    ASSERT_TRUE(widened.widenTo(17));
    EXPECT_EQ(widened.getDenominator(), 32);

    CmRational stuck(1, 0);
    EXPECT_FALSE(stuck.widenTo(8)); // doubling 0 would never arrive
    // Doubling a negative denominator moves it further from the target, so this is refused as
    // well.
    CmRational negative(1, -2);
    EXPECT_FALSE(negative.widenTo(8));
    // Going from 3 to 8 takes two doublings. The first still fits, as kMax - 1 over 6, and the
    // second overflows; the original fields must survive that halfway failure.
    CmRational large(kMax / 2, 3);
    EXPECT_FALSE(large.widenTo(8));
    EXPECT_EQ(large.getNumerator(), kMax / 2);
    EXPECT_EQ(large.getDenominator(), 3);
}

TEST(CmRational, StoresAndRestoresItsFields)
{
    const CmRational original(-3, 8);
    TestSupport::FakeAttributeSet attributes;
    ASSERT_TRUE(original.storeAttributes(attributes));
    // Starts as 0/1, so equality with -3/8 afterwards shows that both fields were read.
    CmRational restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_TRUE(restored.isEqual(&original));

    // Restoring needs both attributes. With one missing it must fail before touching either field,
    // so the 5 is not taken and 1/2 remains.
    TestSupport::FakeAttributeSet numeratorOnly;
    EXPECT_TRUE(numeratorOnly.setInt("Numerator", 5, 0));
    CmRational kept(1, 2);
    EXPECT_FALSE(kept.restoreAttributes(numeratorOnly));
    EXPECT_EQ(kept.getNumerator(), 1);
    EXPECT_EQ(kept.getDenominator(), 2);
    TestSupport::FakeAttributeSet denominatorOnly;
    EXPECT_TRUE(denominatorOnly.setInt("Denominator", 5, 0));
    EXPECT_FALSE(kept.restoreAttributes(denominatorOnly));
}

TEST(CmRational, IsMadeByNameAndByInterfaceAndCloned)
{
    IPtr<FUnknown> byName = ClassFactory::instance(true)->createByName("CmRational");
    auto* rational = castObject<CmRational>(byName.get());
    ASSERT_NE(rational, nullptr);
    EXPECT_EQ(rational->getNumerator(), 0);
    EXPECT_EQ(rational->getDenominator(), 1);

    // The interface id also works as a class id, and the factory answers it with a CmRational.
    IPtr<FUnknown> byId = ClassFactory::instance(true)->createByClassId(IRational::iid);
    ASSERT_NE(byId, nullptr);
    IPtr<IRational> view = queryAs<IRational>(byId);
    ASSERT_NE(view, nullptr);
    // Written through the interface and read through the class below, which shows one object
    // behind both. The negative denominator is stored as given.
    view->set(5, -7);
    auto* behind = castObject<CmRational>(byId.get());
    ASSERT_NE(behind, nullptr);
    EXPECT_EQ(behind->getNumerator(), 5);
    EXPECT_EQ(behind->getDenominator(), -7);

    IPtr<CmObject> copy = behind->clone();
    // Unlike a class that inherits the plain clone, this one copies its own type and fields. The
    // pointer is borrowed, so copy must outlive it.
    auto* cloned = castObject<CmRational>(copy.get());
    ASSERT_NE(cloned, nullptr);
    EXPECT_TRUE(cloned->isEqual(behind));
    EXPECT_NE(cloned, behind);
    EXPECT_TRUE(cloned->isTypeOf("CmObject", true));
}
