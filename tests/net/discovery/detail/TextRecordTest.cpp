#include "net/discovery/detail/TextRecord.h"

#include <gtest/gtest.h>

#include <string>

using namespace Net::detail;

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text)
{
    return { text.begin(), text.end() };
}

} // namespace

TEST(TextRecord, BuildsLengthPrefixedItemsInOrder)
{
    const std::string uid = "0123456789ABCDEF0123456789ABCDEF";
    const auto built = buildTextRecord({ { "Protocol Version", "1.0" }, { "UID", uid } });
    ASSERT_TRUE(built);
    EXPECT_EQ(built->size(), 2u + 16 + 3 + 2 + 3 + 32) << "each item: a length byte and '=' beside key and value";
    EXPECT_EQ(*built, bytesOf("\x14Protocol Version=1.0\x24UID=" + uid));
}

TEST(TextRecord, EmptyListIsEmptyAndUnfitItemsAreRefused)
{
    const auto empty = buildTextRecord({});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    EXPECT_EQ(*buildTextRecord({ { "flag", "" } }),
        bytesOf("\x05"
                "flag="));

    const std::vector<std::vector<TextRecordItem>> refused = {
        { { "", "value" } },
        { { "a=b", "c" } },
        { { "key", std::string(252, 'v') } },
        { { "UID", "1" }, { "uid", "2" } },
    };
    for (const auto& items : refused)
        EXPECT_FALSE(buildTextRecord(items)) << items[0].first;
    EXPECT_TRUE(buildTextRecord({ { "key", std::string(251, 'v') } })) << "255 bytes in all fit";
}

TEST(TextRecord, ParseKeepsItemsWithKeyAndValue)
{
    struct Case {
        std::string bytes;
        std::vector<TextRecordItem> items;
    };
    const Case cases[] = {
        { "\x03"
          "a=1\x04"
          "flag\x02=x\x02"
          "b=",
            { { "a", "1" }, { "b", "" } } },
        { "\x09"
          "k=v=w x y",
            { { "k", "v=w x y" } } },
        { "", {} },
        { std::string("\x00\x03"
                      "c=3",
              5),
            { { "c", "3" } } },
        { "\x09"
          "short",
            {} },
        { "\x03"
          "b=1\x03"
          "B=2\x03"
          "c=3",
            { { "b", "1" }, { "c", "3" } } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(testing::PrintToString(test.bytes));
        const auto bytes = bytesOf(test.bytes);
        EXPECT_EQ(parseTextRecord(bytes), test.items);
    }
}

TEST(TextRecord, RegistrationTypeBothWays)
{
    EXPECT_EQ(makeRegistrationType("qadrot", "tcp"), "_qadrot._tcp.");
    struct Case {
        const char* text;
        const char* type;
        const char* protocol;
    };
    const Case cases[] = {
        { "_qadrot._tcp.", "qadrot", "tcp" },
        { "_qadrot._udp", "qadrot", "udp" },
        { "_http._tcp.local.", "http", "tcp" },
        { "", "", "" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        const auto [type, protocol] = parseRegistrationType(test.text);
        EXPECT_EQ(type, test.type);
        EXPECT_EQ(protocol, test.protocol);
    }
}
