/*
 * Checks how String trades its text with other holders: AttributeVariant records, attribute sets,
 * IStringResult receivers and IString objects. MemoryAttributes and NarrowReceiver are small
 * in-memory partners that record what String hands them. The tests watch three things across these
 * paths: the width of the text, who owns the buffer, and what is left in the string when an
 * exchange fails.
 */
#include "core/text/String.h"

#include "core/base/FObject.h"
#include "core/text/AttributeVariant.h"
#include "core/text/IAttributes.h"
#include "core/text/IStringResult.h"
#include "core/text/StringObject.h"
#include "tests/core/StringContents.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <variant>

using namespace TestSupport;

namespace {

// An attribute set as the exchange describes it: texts copied in, values handed out borrowed.
class MemoryAttributes : public FObject, public IAttributes {
public:
    DECLARE_FOBJECT_CLASS(MemoryAttributes, FObject, "MemoryAttributes")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        // The added interface is tried first; other identifiers go on to the base class.
        return answerQuery<IAttributes>(this, iid, object) ? kResultOk : FObject::queryInterface(iid, object);
    }

    ResultCode set(const char* key, AttributeVariant& value) override
    {
        // Refuses before looking at the value, so existing entries stay as they are.
        if (refusing)
            return kResultFalse;
        switch (value.getKind()) {
        case AttributeVariant::kInteger:
            m_entries[key] = value.getInt();
            return kResultOk;
        case AttributeVariant::kText8:
        case AttributeVariant::kText16:
            // A text record whose pointer is null removes the entry and reports failure. Without
            // this check a std::string would be built from a null pointer.
            if (value.getText8() == nullptr && value.getText16() == nullptr) {
                m_entries.erase(key);
                return kResultFalse;
            }
            // The characters are copied, so the caller may release or reuse its buffer once the
            // call returns.
            if (value.getKind() == AttributeVariant::kText8)
                m_entries[key] = std::string(value.getText8());
            else
                m_entries[key] = std::u16string(value.getText16());
            return kResultOk;
        case AttributeVariant::kObject:
            // Keeps the plain pointer and adds no reference, so the object has to outlive its use
            // through this entry.
            m_entries[key] = value.getObject();
            return kResultOk;
        // Kinds without a case above, such as an empty record, are refused and leave the entry
        // unchanged.
        default:
            return kResultFalse;
        }
    }

    ResultCode get(const char* key, AttributeVariant& value) override
    {
        const auto found = m_entries.find(key);
        if (found == m_entries.end())
            return kResultFalse;
        // The stored alternative selects the matching fill overload at compile time, so a new type
        // in the variant needs its own overload.
        std::visit([&](const auto& stored) { fill(value, stored); }, found->second);
        return kResultOk;
    }

    // Set by a test to make writes fail; reading still works.
    bool refusing = false;

private:
    static void fill(AttributeVariant& value, std::int64_t stored) { value.setInt(stored); }
    // The record borrows the characters from the map entry. They stay valid until that entry is
    // overwritten or erased or the set is destroyed, so a reader must copy them before then.
    static void fill(AttributeVariant& value, const std::string& stored) { value.setText(stored.c_str()); }
    static void fill(AttributeVariant& value, const std::u16string& stored) { value.setText(stored.c_str()); }
    static void fill(AttributeVariant& value, FUnknown* stored) { value.setObject(stored); }

    std::map<std::string, std::variant<std::int64_t, std::string, std::u16string, FUnknown*>> m_entries;
};

// A receiver that offers only the 8-bit result interface.
class NarrowReceiver : public FObject, public IStringResult {
public:
    DECLARE_FOBJECT_CLASS(NarrowReceiver, FObject, "NarrowReceiver")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        return answerQuery<IStringResult>(this, iid, object) ? kResultOk : FObject::queryInterface(iid, object);
    }
    // A null text is recorded as a visible marker, which keeps it apart from an empty one.
    void setText(const char* text) override { received = text ? text : "(null)"; }

    std::string received;
};

// Makes a zero-terminated copy with malloc for adoptText, which takes the buffer over. The size
// counts units, not bytes: u"owned" needs 5 + 1 units, that is 12 bytes.
char16_t* ownedCopy(std::u16string_view text)
{
    auto* buffer = static_cast<char16_t*>(std::malloc((text.size() + 1) * sizeof(char16_t)));
    std::copy(text.begin(), text.end(), buffer);
    buffer[text.size()] = 0;
    return buffer;
}

} // namespace

TEST(StringExchange, FromVariant)
{
    AttributeVariant value;
    // Starting in 8-bit form matters: the numbers below take over this width, whereas a text
    // record brings its own.
    String text("old");

    value.setInt(-42);
    EXPECT_TRUE(text.fromVariant(value));
    EXPECT_EQ(narrowOf(text), "-42") << "numbers come in the current width";
    value.setFloat(2.0);
    EXPECT_TRUE(text.fromVariant(value));
    EXPECT_EQ(narrowOf(text), "2.0");

    value.setText(u"\u65E5\u672C");
    EXPECT_TRUE(text.fromVariant(value));
    EXPECT_EQ(wideOf(text), u"\u65E5\u672C");
    value.setText("abc");
    EXPECT_TRUE(text.fromVariant(value));
    EXPECT_EQ(narrowOf(text), "abc");
    value.adoptText(ownedCopy(u"owned"));
    EXPECT_TRUE(text.fromVariant(value));
    EXPECT_EQ(wideOf(text), u"owned");

    // A null text still counts as a text: the call succeeds, and the string becomes empty and
    // takes the record's 8-bit width.
    value.setText(static_cast<const char*>(nullptr));
    EXPECT_TRUE(text.fromVariant(value));
    EXPECT_EQ(text.length(), 0);
    EXPECT_FALSE(text.isWide());

    auto object = makeObject<FObject>();
    value.setObject(object);
    // Filled with 16-bit text first, so the checks can tell that a failed call drops the content
    // but keeps the width.
    text.assign(u"abc");
    EXPECT_FALSE(text.fromVariant(value));
    EXPECT_EQ(text.length(), 0) << "an object empties the string";
    EXPECT_TRUE(text.isWide());
    value.clear();
    text.assign("abc");
    EXPECT_FALSE(text.fromVariant(value));
    EXPECT_EQ(text.length(), 0);

    value.setInt(7);
    EXPECT_EQ(wideOf(String(value)), u"7") << "a string made from a record starts 16-bit";
}

TEST(StringExchange, TakeToVariantHandsTheBufferOver)
{
    String wide(u"\u65E5\u672C");
    // Remembered before the handover, because afterwards the string no longer has the buffer.
    // Finding the same address in the record shows that nothing was copied.
    const void* buffer = wide.rawBuffer();
    AttributeVariant value;
    // The record already owns a text, so the handover has to replace it as well.
    value.adoptText(ownedCopy(u"previous"));
    wide.takeToVariant(value);
    // 0x30 is the 16-bit text type 0x20 with the owned bit 0x10 added; the 8-bit case below gives
    // 0x04 + 0x10 = 0x14 in the same way.
    EXPECT_EQ(value.getType(), 0x30);
    EXPECT_EQ(value.getText16(), buffer);
    EXPECT_EQ(wide.rawBuffer(), nullptr);
    EXPECT_EQ(wide.length(), 0);
    EXPECT_TRUE(wide.isWide());

    String narrow("abc");
    narrow.takeToVariant(value);
    EXPECT_EQ(value.getType(), 0x14);
    EXPECT_STREQ(value.getText8(), "abc");
    EXPECT_FALSE(narrow.isWide());

    String empty;
    empty.takeToVariant(value);
    EXPECT_EQ(value.getType(), 0x20) << "no buffer: a borrowed empty text";
    ASSERT_NE(value.getText16(), nullptr);
    EXPECT_EQ(value.getText16()[0], 0);
}

TEST(StringExchange, AttributesRoundTrip)
{
    auto attributes = makeObject<MemoryAttributes>();
    EXPECT_TRUE(String(u"\u65E5\u672C").writeToAttributes(*attributes, "wide"));
    EXPECT_TRUE(String("narrow").writeToAttributes(*attributes, "narrow"));
    // Writing succeeds because the set receives a non-null pointer to an empty text; a null one
    // would make it erase the key and return kResultFalse.
    EXPECT_TRUE(String().writeToAttributes(*attributes, "empty")) << "an empty string is an empty text";

    String read;
    EXPECT_TRUE(read.readFromAttributes(*attributes, "wide"));
    EXPECT_EQ(wideOf(read), u"\u65E5\u672C");
    EXPECT_TRUE(read.readFromAttributes(*attributes, "narrow"));
    EXPECT_EQ(narrowOf(read), "narrow");
    EXPECT_TRUE(read.readFromAttributes(*attributes, "empty"));
    EXPECT_EQ(read.length(), 0);

    // Gives the string content to lose, so the check after the missing key means something.
    read.assign("kept");
    EXPECT_FALSE(read.readFromAttributes(*attributes, "missing"));
    EXPECT_EQ(narrowOf(read), "kept") << "an absent key changes nothing";

    AttributeVariant number;
    number.setInt(12);
    ASSERT_EQ(attributes->set("number", number), kResultOk);
    EXPECT_TRUE(read.readFromAttributes(*attributes, "number"));
    EXPECT_EQ(narrowOf(read), "12");

    AttributeVariant object;
    // The set is stored in itself as a handy object. The cast names the base through which it is
    // passed, and since the entry is a plain pointer it adds no reference to the set.
    object.setObject(static_cast<IAttributes*>(attributes.get()));
    ASSERT_EQ(attributes->set("object", object), kResultOk);
    // The key exists, but an object has no text form, so reading reports failure just as
    // fromVariant does.
    EXPECT_FALSE(read.readFromAttributes(*attributes, "object"));

    attributes->refusing = true;
    EXPECT_FALSE(String("x").writeToAttributes(*attributes, "refused"));
}

TEST(StringExchange, PassToResult)
{
    auto narrowReceiver = makeObject<NarrowReceiver>();
    String("abc").passToResult(*narrowReceiver);
    EXPECT_EQ(narrowReceiver->received, "abc");
    // The two characters outside the code page become one question mark each, and the plain x
    // survives.
    String(u"\u65E5\u672Cx").passToResult(*narrowReceiver);
    EXPECT_EQ(narrowReceiver->received, "??x") << "converted with the system code page";
    String().passToResult(*narrowReceiver);
    EXPECT_EQ(narrowReceiver->received, "");

    auto holder = makeObject<StringObject>();
    const String wide(u"\u65E5\u672Cx");
    // The holder is passed as a plain IStringResult, so passToResult has to discover by itself
    // that the object also offers IString.
    wide.passToResult(*static_cast<IStringResult*>(holder.get()));
    EXPECT_TRUE(holder->isWide()) << "a receiver with IString gets the 16-bit text";
    EXPECT_EQ(wideOf(*holder), u"\u65E5\u672Cx");
    EXPECT_TRUE(wide.isWide()) << "the source is not converted";
}

TEST(StringExchange, PassToStringAndBack)
{
    auto holder = makeObject<StringObject>();
    // The same holder is used through its IString interface throughout, and its width follows the
    // text passed last.
    IString& view = *holder;
    String("abc").passToString(view);
    EXPECT_FALSE(view.isWide());
    String(u"\u65E5").passToString(view);
    EXPECT_TRUE(view.isWide());
    EXPECT_EQ(std::u16string_view(view.text16()), u"\u65E5");

    // Building a String from the interface copies the text, so the later setText8 on the holder
    // does not affect this copy.
    const String copy(view);
    EXPECT_EQ(wideOf(copy), u"\u65E5");
    view.setText8("narrow");
    EXPECT_EQ(narrowOf(String(view)), "narrow") << "copied in the holder's width";
}
