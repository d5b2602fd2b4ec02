#include "net/websocket/detail/HandshakeKeys.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(HandshakeKeys, AcceptKeyOfThePublishedExample)
{
    EXPECT_EQ(Net::detail::webSocketAcceptKey("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(HandshakeKeys, AcceptKeyWhoseDigestStartsWithAZeroByte)
{
    // SHA-1 of this key and the GUID is 002a8f7e...: a digest handled as text would come out empty.
    EXPECT_EQ(Net::detail::webSocketAcceptKey("a2V5MDAwMDYtLS0tYWJjZA=="), "ACqPfgJfDzw0MZ16rzDxnKZnf7k=");
}

TEST(HandshakeKeys, Draft76KeyNumbers)
{
    struct Case {
        const char* key;
        std::uint32_t number;
    };
    const Case cases[] = {
        { "4 @1  46546xW%0l 1 5", 829309203 }, // the draft's example keys
        { "12998 5 Y3 1  .P00", 259970620 }, { "123456", 0 }, // no space
        { "1 0", 10 }, { "1  1", 0 }, // 11 / 2 leaves a remainder
        { "  ", 0 }, // no digit
        { "99999999999999999999 9", 0 }, // the digits overflow
        { "\t8\n", 4 }, // tab and line feed count as spaces
    };
    for (const Case& c : cases)
        EXPECT_EQ(Net::detail::draft76KeyNumber(c.key), c.number) << c.key;
}

TEST(HandshakeKeys, Draft76AnswerOfThePublishedExample)
{
    const std::array<std::uint8_t, 8> key3 { '^', 'n', ':', 'd', 's', '[', '4', 'U' };
    const auto answer = Net::detail::draft76Answer(829309203, 259970620, key3);
    EXPECT_EQ(0, std::memcmp(answer.data(), "8jKS'y:G*Co,Wxa-", 16));
}

} // namespace
