/*
 * Checks that values survive being saved and read back, once through binary archives and once
 * through attribute sets. A table gives for each kind a filled value, a fresh one to read into and
 * the exact bytes expected, and the tests run the whole table, comparing values by the text they
 * show. Further cases cover archives cut off at every length, impossible counts, integers beyond
 * 32 bits and missing attributes. A failed archive read has to leave the shown text as it was.
 */
#include "services/values/UFloatValue.h"
#include "services/values/UIntValue.h"
#include "services/values/URecentStringListValue.h"
#include "services/values/UStringListValue.h"
#include "services/values/UStringValue.h"

#include "attributes/FAttributes.h"
#include "files/archives/FSimpleArchive.h"
#include "files/streams/FMemoryStream.h"
#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using TestSupport::contentOf;
using TestSupport::fillStream;

// Writes the value to a memory stream and returns the raw bytes. A failed write marks the test as
// failed but does not stop it.
std::string bytesOf(const UValue& value)
{
    FMemoryStream stream;
    FSimpleArchive archive(stream, FArchive::kWriting);
    EXPECT_TRUE(value.writeTo(archive));
    return contentOf(stream);
}

// Hands back the result of readFrom unchecked, because callers test for success as well as for
// failure.
bool readInto(UValue& value, const std::string& bytes)
{
    FMemoryStream stream;
    fillStream(stream, bytes);
    FSimpleArchive archive(stream, FArchive::kReading);
    return value.readFrom(archive);
}

// Text is a form that all the kinds can give, so one comparison serves numbers, texts and lists.
std::u16string shown(UValue& value)
{
    String text;
    value.toString(text);
    return text.text16();
}

// A value in a state of its own, and a fresh one of the same kind to read it into.
struct Kind {
    const char* name;
    // Both are factories, so each round gets an object that no earlier read has touched.
    std::function<IPtr<UValue>()> filled;
    std::function<IPtr<UValue>()> fresh;
    std::string bytes; // the binary form of the filled value (UTF-16 texts go as UTF-8 with a mark)
};

// The null entry marks the end and is not stored: the list is written with a count of 2.
const char16_t* const kTexts[] = { u"Low", u"High", nullptr };

std::vector<Kind> kinds()
{
    // Numbers are four bytes, lowest first: 258 is 0x0102 and gives 02 01 00 00, and 2.5f is
    // 0x40200000. A text has its byte length in front: "Take 2" counts 6 characters, a zero and
    // the 3-byte mark, so 10. The list puts its count before texts of 7 and 8 bytes, 27 bytes in
    // all. The explicit string sizes are needed because a plain literal would end at its first
    // zero byte.
    return {
        { "integer",
            [] {
                auto value = makeObject<UIntValue>(-5, 300);
                value->setValue(258);
                return IPtr<UValue>(value);
            },
            [] { return IPtr<UValue>(makeObject<UIntValue>(-5, 300)); }, std::string("\x02\x01\x00\x00", 4) },
        { "float",
            [] {
                auto value = makeObject<UFloatValue>(0.0f, 10.0f);
                value->setFloat(2.5f);
                return IPtr<UValue>(value);
            },
            [] { return IPtr<UValue>(makeObject<UFloatValue>(0.0f, 10.0f)); }, std::string("\x00\x00\x20\x40", 4) },
        { "text", [] { return IPtr<UValue>(makeObject<UStringValue>(u"Take 2")); },
            [] { return IPtr<UValue>(makeObject<UStringValue>()); },
            std::string("\x0A\x00\x00\x00Take 2\x00\xEF\xBB\xBF", 14) },
        { "list",
            [] {
                auto value = makeObject<UStringListValue>(kTexts);
                return IPtr<UValue>(value);
            },
            [] { return IPtr<UValue>(makeObject<UStringListValue>()); },
            std::string(
                "\x02\x00\x00\x00\x07\x00\x00\x00Low\x00\xEF\xBB\xBF\x08\x00\x00\x00High\x00\xEF\xBB\xBF", 27) },
    };
}

TEST(ValuePersistence, ArchivesWriteTheKindsOwnFormAndReadItBack)
{
    for (const Kind& kind : kinds()) {
        IPtr<UValue> filled = kind.filled();
        const std::string bytes = bytesOf(*filled);
        // Comparing with fixed bytes pins the stored form; a round trip alone would still pass if
        // writing and reading changed together.
        EXPECT_EQ(bytes, kind.bytes) << kind.name;
        IPtr<UValue> read = kind.fresh();
        EXPECT_TRUE(readInto(*read, bytes)) << kind.name;
        EXPECT_EQ(shown(*read), shown(*filled)) << kind.name;
    }
}

TEST(ValuePersistence, AShortArchiveIsAFailureThatKeepsTheValue)
{
    for (const Kind& kind : kinds()) {
        const std::string bytes = bytesOf(*kind.filled());
        // Tries every proper prefix, from no bytes to all but one. With 26 of its 27 bytes the
        // list has "Low" complete and "High" almost so, and the read must still fail without
        // changing the shown text.
        for (std::size_t length = 0; length < bytes.size(); ++length) {
            IPtr<UValue> read = kind.fresh();
            const std::u16string before = shown(*read);
            EXPECT_FALSE(readInto(*read, bytes.substr(0, length))) << kind.name << " " << length;
            EXPECT_EQ(shown(*read), before) << kind.name << " " << length;
        }
    }
    // A count the stream cannot hold is refused before anything is read.
    auto list = makeObject<UStringListValue>();
    // The first count is 0x7FFFFFFF with only four bytes behind it; the second has all bits set,
    // which is -1 as a signed 32-bit number.
    EXPECT_FALSE(readInto(*list, std::string("\xFF\xFF\xFF\x7F\x00\x00\x00\x00", 8)));
    EXPECT_FALSE(readInto(*list, std::string("\xFF\xFF\xFF\xFF", 4)));
    EXPECT_EQ(list->getCount(), 0);
}

TEST(ValuePersistence, AttributeSetsKeepEveryKind)
{
    for (const Kind& kind : kinds()) {
        IPtr<UValue> filled = kind.filled();
        auto attributes = makeObject<FAttributes>();
        EXPECT_TRUE(filled->storeAttributes(*attributes)) << kind.name;
        IPtr<UValue> read = kind.fresh();
        EXPECT_TRUE(read->restoreAttributes(*attributes)) << kind.name;
        EXPECT_EQ(shown(*read), shown(*filled)) << kind.name;
        // The numeric value is compared too, since equal text need not mean an equal number.
        EXPECT_EQ(read->getValue(), filled->getValue()) << kind.name;
    }

    auto value = makeObject<UIntValue>(-5, 300);
    value->setValue(7);
    auto attributes = makeObject<FAttributes>();
    EXPECT_TRUE(value->storeAttributes(*attributes));
    EXPECT_EQ(attributes->getIntValue("Value"), 7);
    EXPECT_EQ(attributes->getIntValue("Min"), -5);
    EXPECT_EQ(attributes->getIntValue("Max"), 300);

    // Out-of-range integers saturate on the way in.
    EXPECT_TRUE(attributes->setInt("Max", std::int64_t(1) << 40));
    EXPECT_TRUE(attributes->setInt("Value", std::int64_t(1) << 40));
    EXPECT_TRUE(value->restoreAttributes(*attributes));
    EXPECT_EQ(value->getMax(), INT32_MAX);
    EXPECT_EQ(value->getValue(), INT32_MAX);

    auto text = makeObject<UStringValue>(u"kept");
    auto none = makeObject<FAttributes>();
    // With no entry for the text in the set, restoring reports failure.
    EXPECT_FALSE(text->restoreAttributes(*none));

    auto recent = makeObject<URecentStringListValue>(2);
    recent->addString(u"one");
    EXPECT_TRUE(recent->storeAttributes(*attributes));
    // Built without naming a limit, so the restore has to bring back the limit of 2 as well as the
    // one entry.
    auto back = makeObject<URecentStringListValue>();
    EXPECT_TRUE(back->restoreAttributes(*attributes));
    EXPECT_EQ(back->getMaxRecent(), 2);
    EXPECT_EQ(back->getCount(), 1);
}

} // namespace
