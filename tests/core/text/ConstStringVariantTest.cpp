/*
 * Checks both directions between ConstString and AttributeVariant: a view built from a record
 * refers to the record's text, and toVariant makes a record refer to the view's text. Pointer
 * comparisons show that the characters are not copied. A record without text yields an empty 8-bit
 * view.
 */
#include "core/text/ConstString.h"

#include "core/text/AttributeVariant.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(ConstStringVariant, ViewOfARecord)
{
    AttributeVariant value;
    value.setText(u"wide");
    const ConstString wide(value);
    EXPECT_TRUE(wide.isWide());
    EXPECT_EQ(wide.length(), 4);
    EXPECT_EQ(wide.rawBuffer(), value.getText16());

    // Six bytes hold the five letters and the terminator. The buffer comes from malloc because
    // adoptText hands it over to the record, so the test does not free it.
    auto* owned = static_cast<char*>(std::malloc(6));
    std::strcpy(owned, "owned");
    value.adoptText(owned);
    const ConstString narrow(value);
    EXPECT_FALSE(narrow.isWide()) << "the owned bit does not matter";
    EXPECT_EQ(narrow.length(), 5);
    EXPECT_EQ(narrow.rawBuffer(), owned);

    value.setText(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(ConstString(value).isWide());
    EXPECT_TRUE(ConstString(value).isEmpty());

    // The unary plus turns the lambdas into plain function pointers, giving the braced list the
    // single element type it needs.
    for (const auto set : { +[](AttributeVariant& v) { v.setInt(42); }, +[](AttributeVariant& v) { v.setFloat(1.0); },
             +[](AttributeVariant& v) { v.clear(); } }) {
        set(value);
        const ConstString other(value);
        EXPECT_FALSE(other.isWide());
        EXPECT_TRUE(other.isEmpty());
    }
}

TEST(ConstStringVariant, ToVariantRefersWithoutOwning)
{
    const char16_t* text = u"abc";
    AttributeVariant value;
    auto* owned = static_cast<char*>(std::malloc(2));
    std::strcpy(owned, "x");
    value.adoptText(owned); // let go by toVariant: a leak would show under the address sanitizer

    ConstString(text).toVariant(value);
    // 0x20 marks a borrowed 16-bit text here and 0x04 a borrowed 8-bit one.
    EXPECT_EQ(value.getType(), 0x20);
    EXPECT_EQ(value.getText16(), text);

    ConstString("abc").toVariant(value);
    EXPECT_EQ(value.getType(), 0x04);

    ConstString().toVariant(value);
    EXPECT_EQ(value.getType(), 0x04);
    ASSERT_NE(value.getText8(), nullptr) << "an empty view gives an empty text, not a missing one";
    EXPECT_STREQ(value.getText8(), "");
    ConstString(static_cast<const char16_t*>(nullptr)).toVariant(value);
    EXPECT_EQ(value.getType(), 0x20);
    ASSERT_NE(value.getText16(), nullptr);
    EXPECT_EQ(value.getText16()[0], 0);
}
