/*
 * Compares encodeFrameHeader with expected bytes around the lengths where the header changes its
 * form.
 */
#include "net/websocket/detail/FrameHeader.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Net::detail::Opcode;

TEST(FrameHeader, LengthFormsAtTheirBoundaries)
{
    struct Case {
        Opcode opcode;
        std::uint64_t length;
        std::vector<std::uint8_t> bytes;
    };
    // A second byte of 126 announces two length bytes and 127 announces eight, most significant
    // first: 65536 is five zeros, then 01 00 00.
    const Case cases[] = {
        { Opcode::Text, 0, { 0x81, 0x00 } },
        { Opcode::Text, 125, { 0x81, 0x7D } },
        { Opcode::Text, 126, { 0x81, 0x7E, 0x00, 0x7E } },
        { Opcode::Binary, 65535, { 0x82, 0x7E, 0xFF, 0xFF } },
        { Opcode::Text, 65536, { 0x81, 0x7F, 0, 0, 0, 0, 0, 0x01, 0x00, 0x00 } },
        { Opcode::Close, 2, { 0x88, 0x02 } },
        { Opcode::Pong, 5, { 0x8A, 0x05 } },
    };
    for (const Case& c : cases) {
        const auto header = Net::detail::encodeFrameHeader(c.opcode, c.length);
        // Only the first header.size bytes belong to the header.
        EXPECT_EQ(std::vector<std::uint8_t>(header.bytes.begin(), header.bytes.begin() + header.size), c.bytes)
            << c.length;
    }
}

} // namespace
