/*
 * Runs tables of variants through the conversions to integer, double and text and through equality
 * and order across kinds. A row keeps functions that fill a fresh variant, and the two check
 * functions walk the rows. Both tables run twice, the second time under a locale with a decimal
 * comma, because neither parsing nor writing numbers may depend on the process locale. The
 * remaining tests cover texts that come from objects, the local form of a time, and sorting in an
 * ordered array.
 */
#include "objects/CmVariant.h"

#include "core/text/String.h"
#include "core/text/StringObject.h"
#include "objects/CmDate.h"
#include "objects/CmDelegatingUnknown.h"
#include "objects/CmOrderedArray.h"
#include "objects/CmTime.h"
#include "tests/core/ReferenceCount.h"
#include "tests/objects/Number.h"
#include "tests/objects/PlainComponent.h"
#include "tests/support/CommaLocale.h"
#include "tests/support/EnvironmentScope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

using namespace TestSupport;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

using Make = std::function<void(CmVariant&)>;

Make integer(std::int64_t value)
{
    return [value](CmVariant& v) { v.setInt(value); };
}

Make number(double value)
{
    return [value](CmVariant& v) { v.setFloat(value); };
}

// Just the pointer is captured, and the variant borrows it too, so the text must outlive the row.
// The literals in the tables do.
Make text8(const char* text)
{
    return [text](CmVariant& v) { v.setString(text, false); };
}

Make text16(const char16_t* text)
{
    return [text](CmVariant& v) { v.setWideString(text, false); };
}

// No reference is taken here. The objects must be kept alive by the function that owns the table.
Make object(CmObject* held)
{
    return [held](CmVariant& v) { v.setObject(held); };
}

// Leaves the variant as its constructor made it.
const Make empty = [](CmVariant&) {};

// The text toString writes, with its width; nothing when it answers false.
std::optional<std::u16string> textOf(const CmVariant& variant, bool* wide = nullptr)
{
    String text(u"unchanged");
    if (!variant.toString(text)) {
        EXPECT_EQ(std::u16string(text.text16()), u"unchanged") << "a failed toString leaves the text alone";
        return std::nullopt;
    }
    if (wide)
        *wide = text.isWide();
    return std::u16string(text.text16());
}

// A row without a text makes no statement about toString; the check is skipped for it.
struct ConversionRow {
    const char* name;
    Make make;
    std::int64_t integer;
    double floating;
    std::optional<std::u16string> text;
};

void checkConversions()
{
    // Doubles are cut toward zero and saturate at the integer limits, so 2^63 gives kMax. A text
    // too big for an integer gives 0 instead, though its double value is still 1e20. The two
    // widths also read numbers differently: 1,5 is 1.0 as an 8-bit text but 1.5 as a 16-bit text.
    const ConversionRow rows[] = {
        { "integer", integer(-7), -7, -7.0, u"-7" },
        { "double", number(2.5), 2, 2.5, u"2.50" },
        { "negative double truncates", number(-2.7), -2, -2.7, u"-2.70" },
        { "double rounds to two decimals", number(0.126), 0, 0.126, u"0.13" },
        { "NaN", number(kNaN), 0, kNaN, std::nullopt },
        { "huge double saturates", number(1e300), kMax, 1e300, std::nullopt },
        { "huge negative double saturates", number(-1e300), kMin, -1e300, std::nullopt },
        { "2^63 saturates", number(9223372036854775808.0), kMax, 9223372036854775808.0, std::nullopt },
        { "8-bit number", text8("3"), 3, 3.0, u"3" },
        { "8-bit not a number", text8("abc"), 0, 0.0, u"abc" },
        { "8-bit number then text", text8(" 12.5xyz"), 12, 12.5, u" 12.5xyz" },
        { "8-bit reads no comma", text8("1,5"), 1, 1.0, u"1,5" },
        { "8-bit too big", text8("99999999999999999999"), 0, 1e20, u"99999999999999999999" },
        { "8-bit null", text8(nullptr), 0, 0.0, u"" },
        { "16-bit number", text16(u"-4.25"), -4, -4.25, u"-4.25" },
        { "16-bit decimal comma", text16(u"1,5"), 1, 1.5, u"1,5" },
        { "16-bit number later in the text", text16(u"x5"), 0, 0.0, u"x5" },
        { "empty", empty, 0, 0.0, std::nullopt },
        { "null object", object(nullptr), 0, 0.0, std::nullopt },
    };
    for (const ConversionRow& row : rows) {
        SCOPED_TRACE(row.name);
        CmVariant variant;
        row.make(variant);
        EXPECT_EQ(variant.getInt(), row.integer);
        // NaN is unequal to itself, so it needs a test of its own.
        if (std::isnan(row.floating)) {
            EXPECT_TRUE(std::isnan(variant.getFloat()));
        } else {
            EXPECT_DOUBLE_EQ(variant.getFloat(), row.floating);
        }
        if (row.text) {
            EXPECT_EQ(textOf(variant), row.text);
        }
    }
}

// Equality and order are separate columns because an order of 0 does not imply equality. NaN with
// NaN and two null objects both have order 0 and are still unequal.
struct OrderRow {
    const char* name;
    Make first;
    Make second;
    bool equal;
    std::int32_t order;
};

void checkEqualityAndOrder()
{
    const IPtr<Number> one = newNumber(1, 0);
    // A second object with the same value shows that equality asks the objects and does not
    // compare addresses.
    const IPtr<Number> otherOne = newNumber(1, 1);
    const IPtr<Number> two = newNumber(2);
    // Two texts compare by characters, so "10" comes before "9"; a text against a number compares
    // by value, so "3,5" equals 3.5. Integers are tested for equality exactly but ordered as
    // doubles: kMax and kMax - 1 both round to 2^63, which gives order 0 without equality. NaN
    // comes before the numbers.
    const OrderRow rows[] = {
        { "empty and empty", empty, empty, true, 0 },
        { "empty and 0", empty, integer(0), false, 0 },
        { "3 and 3.0", integer(3), number(3.0), true, 0 },
        { "text 3 and integer 3", text8("3"), integer(3), true, 0 },
        { "text 3,5 and 3.5", text16(u"3,5"), number(3.5), true, 0 },
        { "8-bit and 16-bit abc", text8("abc"), text16(u"abc"), true, 0 },
        { "texts are case-sensitive", text8("abc"), text16(u"ABC"), false, 1 },
        { "abc before abd", text16(u"abc"), text8("abd"), false, -1 },
        { "texts by characters, not value", text8("10"), text8("9"), false, -1 },
        { "null text and empty text", text8(nullptr), text8(""), true, 0 },
        { "16-bit null and empty", text16(nullptr), text16(u""), true, 0 },
        { "integers", integer(2), integer(10), false, -1 },
        { "huge integers equal as doubles", integer(kMax), integer(kMax - 1), false, 0 },
        { "doubles", number(2.5), number(-1.0), false, 1 },
        { "NaN and NaN", number(kNaN), number(kNaN), false, 0 },
        { "NaN before a number", number(kNaN), integer(-5), false, -1 },
        { "a number after NaN", integer(-5), number(kNaN), false, 1 },
        { "null objects", object(nullptr), object(nullptr), false, 0 },
        { "equal objects", object(one), object(otherOne), true, 0 },
        { "objects by their order", object(two), object(one), false, 1 },
        { "object and null object", object(one), object(nullptr), false, 0 },
    };
    for (const OrderRow& row : rows) {
        SCOPED_TRACE(row.name);
        CmVariant first;
        CmVariant second;
        row.first(first);
        row.second(second);
        EXPECT_EQ(first.isEqual(&second), row.equal);
        EXPECT_EQ(second.isEqual(&first), row.equal);
        EXPECT_EQ(first.compare(&second), row.order);
        // The swapped comparison must give the opposite sign; the ordered array at the end of
        // these tests depends on a consistent order.
        EXPECT_EQ(second.compare(&first), -row.order);
    }
}

} // namespace

TEST(CmVariant, ConversionTable)
{
    checkConversions();
}

TEST(CmVariant, ConversionTableWithACommaLocale)
{
    CommaLocale comma;
    // Without this check a missing locale would let the table pass without testing the comma at
    // all.
    ASSERT_TRUE(comma.isActive()) << "de_DE.UTF-8 is made by scripts/setup.sh";
    checkConversions();
}

TEST(CmVariant, EqualityAndOrderTable)
{
    checkEqualityAndOrder();
}

TEST(CmVariant, EqualityAndOrderTableWithACommaLocale)
{
    CommaLocale comma;
    ASSERT_TRUE(comma.isActive());
    checkEqualityAndOrder();
}

TEST(CmVariant, TextsKeepTheirWidthAndStringObjectsGiveTheirText)
{
    bool wide = false;
    EXPECT_EQ(textOf(CmVariant("abc", false), &wide), u"abc");
    EXPECT_FALSE(wide);
    EXPECT_EQ(textOf(CmVariant(u"äbc", false), &wide), u"äbc");
    EXPECT_TRUE(wide);
    EXPECT_EQ(textOf(CmVariant(std::int64_t(5)), &wide), u"5");
    // A number has no width of its own and is written as a 16-bit text.
    EXPECT_TRUE(wide);

    const IPtr<StringObject> holder = makeObject<StringObject>();
    holder->setText16(u"held");
    CmVariant variant(static_cast<FObject*>(holder.get()));
    // The text is then found through the wrapper, not on the object the variant holds directly.
    EXPECT_TRUE(variant.getObjectOfClass("CmDelegatingUnknown")) << "no library object: wrapped";
    EXPECT_EQ(textOf(variant), u"held") << "an object that answers IString";
    const IPtr<Number> number = newNumber(3);
    EXPECT_EQ(textOf(CmVariant(static_cast<FObject*>(number.get()))), std::nullopt);
}

TEST(CmVariant, ATimeGivesItsShortLocaleDateAndTime)
{
    // The expected text depends on zone and locale, so both are set before the time is made and
    // written.
    const EnvironmentScope zone("TZ", "America/New_York");
    const EnvironmentScope locale("LC_ALL", "en_US.UTF-8");
    // The date takes the day first and the US form puts the month first, so 4, 7, 2001 becomes
    // 7/4/01. The hour 15 becomes 3 PM, with a narrow no-break space before PM.
    const IPtr<CmTime> time = makeObject<CmTime>(CmDate(4, 7, 2001), 15, 4, 0);
    EXPECT_EQ(textOf(CmVariant(static_cast<FObject*>(time.get()))), u"7/4/01 3:04\u202FPM");
}

TEST(CmVariant, VariantsSortInOrderedArrays)
{
    CmOrderedArray sorted;
    // The array takes over the variants created below, which is why nothing here deletes them.
    sorted.setOwnership(Ownership::Adopt);
    // The two NaN values have order 0 to each other and come before the numbers, so both are kept
    // at the front. Without a fixed place for NaN the sorted positions would not be reliable.
    for (double value : { 3.0, kNaN, -1.0, kNaN, 2.0 })
        ASSERT_TRUE(sorted.add(new CmVariant(value)));
    ASSERT_TRUE(sorted.add(new CmVariant(std::int64_t(1))));
    std::string order;
    for (std::int32_t i = 0; i < sorted.count(); ++i) {
        const double value = static_cast<CmVariant*>(sorted.at(i))->getFloat();
        order += std::isnan(value) ? "n " : std::to_string(int(value)) + " ";
    }
    EXPECT_EQ(order, "n n -1 1 2 3 ");
    // The search uses the same comparison across kinds. After two NaN, -1 and 1, the double 2
    // stands at index 4.
    const CmVariant two(u"2", false);
    EXPECT_EQ(sorted.indexOf(&two), 4) << "the text 2 finds the double 2";
}
