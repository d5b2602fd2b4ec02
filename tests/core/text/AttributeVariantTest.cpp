/*
 * Checks AttributeVariant, a record that holds one int, float, text or object at a time, either
 * borrowed or owned. Its type code joins a kind (0x01, 0x02, 0x04, 0x08 or 0x20) with 0x10 when
 * the record owns the value. The set calls for texts and objects borrow, while adoptText and
 * holdObject take ownership; replacing, clearing or destroying the record releases only what it
 * owns.
 */
#include "core/text/AttributeVariant.h"

#include "core/base/FObject.h"
#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>

using TestSupport::countOf;

namespace {

// Makes a heap copy for adoptText, so the caller must hand it over and not free it. The extra byte
// is for the closing zero.
char* copy8(const char* text)
{
    auto* buffer = static_cast<char*>(std::malloc(std::strlen(text) + 1));
    std::strcpy(buffer, text);
    return buffer;
}

// A string view need not end in a zero, so one is written after the copy. Five characters take 6
// units, or 12 bytes.
char16_t* copy16(std::u16string_view text)
{
    auto* buffer = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return buffer;
}

} // namespace

TEST(AttributeVariant, TypeCodesAndValues)
{
    AttributeVariant value;
    EXPECT_EQ(value.getType(), AttributeVariant::kNone);

    value.setInt(-5);
    EXPECT_EQ(value.getType(), 0x01);
    EXPECT_EQ(value.getInt(), -5);
    EXPECT_EQ(value.getFloat(), 0.0) << "another kind reads as 0";

    value.setFloat(2.5);
    EXPECT_EQ(value.getType(), 0x02);
    EXPECT_EQ(value.getFloat(), 2.5);
    EXPECT_EQ(value.getInt(), 0);

    const char* narrow = "abc";
    value.setText(narrow);
    EXPECT_EQ(value.getType(), 0x04);
    // This compares addresses, not characters: the borrowed text is not copied.
    EXPECT_EQ(value.getText8(), narrow) << "a borrowed text is the caller's pointer";
    EXPECT_EQ(value.getText16(), nullptr);

    const char16_t* wide = u"abc";
    value.setText(wide);
    EXPECT_EQ(value.getType(), 0x20);
    EXPECT_EQ(value.getText16(), wide);
    EXPECT_FALSE(value.isOwner());

    value.setText(static_cast<const char*>(nullptr));
    EXPECT_EQ(value.getType(), 0x04) << "a null text is still a text record";
    EXPECT_EQ(value.getText8(), nullptr);

    value.adoptText(copy8("owned"));
    // 0x04 for 8-bit text plus 0x10 for ownership.
    EXPECT_EQ(value.getType(), 0x14);
    EXPECT_STREQ(value.getText8(), "owned");
    value.adoptText(copy16(u"owned"));
    EXPECT_EQ(value.getType(), 0x30);
    // EXPECT_STREQ has no char16_t form, so the content is compared through a string view.
    EXPECT_EQ(std::u16string_view(value.getText16()), u"owned");
    // getKind leaves out the ownership bit: 0x30 becomes 0x20.
    EXPECT_EQ(value.getKind(), 0x20);
    EXPECT_TRUE(value.isOwner());

    value.clear();
    EXPECT_EQ(value.getType(), AttributeVariant::kNone);
    // Owned texts left behind would show as leaks under the address sanitizer.
}

TEST(AttributeVariant, OwnedObjectsAreReleased)
{
    auto object = makeObject<FObject>();
    {
        AttributeVariant value;
        value.setObject(object);
        EXPECT_EQ(value.getType(), 0x08);
        EXPECT_EQ(countOf(object), 1u) << "a borrowed object gets no reference";

        value.holdObject(IPtr<FUnknown>(object.get()));
        EXPECT_EQ(value.getType(), 0x18);
        EXPECT_EQ(value.getObject(), static_cast<FUnknown*>(object.get()));
        // One reference is the local pointer's and one the record's; the temporary IPtr leaves
        // none behind.
        EXPECT_EQ(countOf(object), 2u);

        value.setInt(1);
        EXPECT_EQ(countOf(object), 1u) << "setting another value releases the owned object";

        value.holdObject(IPtr<FUnknown>(object.get()));
        AttributeVariant moved(std::move(value));
        EXPECT_EQ(moved.getType(), 0x18);
        // Both records are still alive here, so a count of 3 would mean that the move had copied
        // the reference.
        EXPECT_EQ(countOf(object), 2u) << "moving hands the reference over";
    }
    EXPECT_EQ(countOf(object), 1u) << "destroying the record releases it";

    AttributeVariant none;
    none.holdObject({});
    // Holding a null object leaves the record empty, unlike a null text, which keeps its text
    // type.
    EXPECT_EQ(none.getType(), AttributeVariant::kNone);
}

TEST(AttributeVariant, TakeObjectHandsTheReferenceOver)
{
    auto object = makeObject<FObject>();
    AttributeVariant value;
    value.holdObject(IPtr<FUnknown>(object.get()));
    IPtr<FUnknown> taken = value.takeObject();
    EXPECT_EQ(taken.get(), static_cast<FUnknown*>(object.get()));
    // Only the ownership bit goes, 0x18 to 0x08. The count stays at 2 because the record's
    // reference is now the one in taken.
    EXPECT_EQ(value.getType(), 0x08) << "the record still refers to the object, borrowed";
    EXPECT_EQ(value.getObject(), taken.get());
    EXPECT_EQ(countOf(object), 2u);
    value.clear();
    EXPECT_EQ(countOf(object), 2u) << "the taken reference is the caller's now";

    value.setObject(object);
    // The record has no reference of its own to give, so the result is null instead of a new
    // reference.
    EXPECT_EQ(value.takeObject().get(), nullptr) << "a borrowed object is not handed out";
    value.setInt(3);
    EXPECT_EQ(value.takeObject().get(), nullptr);
}
