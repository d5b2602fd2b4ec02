/*
 * Pins the byte layout of a delivery by building the expected bytes by hand and comparing them
 * with what writeDelivery puts into a memory stream. The helpers join byte vectors, so an expected
 * delivery reads field by field in wire order: name length, name, reserved word, message id
 * length, id, entry count. Reading is checked the other way round: a written message must come
 * back with its values, while altered or shortened bytes must give no message.
 */
#include "net/messenger/detail/DeliveryFormat.h"

#include "files/streams/FMemoryStream.h"
#include "net/urls/detail/Utf8Text.h"
#include "objects/CmString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Net::detail;

namespace {

std::vector<char> le32(std::int32_t value)
{
    const auto bits = static_cast<std::uint32_t>(value);
    // The low byte goes first: 60001 is 0xEA61 and gives 61 EA 00 00. The last shift needs no mask
    // because bits is unsigned and only eight bits remain.
    return { char(bits & 0xFF), char((bits >> 8) & 0xFF), char((bits >> 16) & 0xFF), char(bits >> 24) };
}

std::vector<char> operator+(std::vector<char> first, const std::vector<char>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

std::vector<char> bytesOf(const std::string& text)
{
    // No terminator is added, so callers append '\0' themselves and count it in the length: "Ping"
    // is preceded by 5.
    return { text.begin(), text.end() };
}

std::vector<char> written(const std::string& name, const FMessage& message)
{
    FMemoryStream stream;
    EXPECT_TRUE(writeDelivery(stream, name, message));
    const auto* data = reinterpret_cast<const char*>(stream.getData());
    return { data, data + stream.getSize() };
}

// The wire form of "Ping" without values to "kNetMessengerName".
const std::vector<char> kPingDelivery = le32(18) + bytesOf(std::string("kNetMessengerName") + '\0') + le32(0) + le32(5)
    + bytesOf(std::string("Ping") + '\0') + le32(0);

TEST(DeliveryFormat, PingIsNameReservedWordAndMessage)
{
    EXPECT_EQ(written("kNetMessengerName", FMessage("Ping")), kPingDelivery);
    EXPECT_EQ(
        written("", FMessage("Ping")), le32(0) + le32(0) + le32(5) + bytesOf(std::string("Ping") + '\0') + le32(0))
        << "an empty name is the length 0 alone";
}

TEST(DeliveryFormat, ReadsBackNameAndValues)
{
    FMessage message("kSendHalloMsg");
    message.setInt("msgPort", 6991);
    message.setString("note", "hi");
    // The temporary pointer is gone after this statement, so the message needs a reference of its
    // own for the object to be there when it is written.
    message.setObject("text", makeObject<CmString>("obj").get(), Ownership::Share);
    std::string name;
    const IPtr<FMessage> back = readDelivery(written("probe", message), name);
    ASSERT_TRUE(back);
    EXPECT_EQ(name, "probe");
    EXPECT_TRUE(back->isMessageID("kSendHalloMsg"));
    EXPECT_EQ(back->getInt("msgPort"), 6991);
    EXPECT_STREQ(back->getString("note"), "hi");
    const auto* text = dynamic_cast<const CmString*>(back->getObject("text"));
    ASSERT_TRUE(text);
    EXPECT_EQ(utf8Of(String(*text)), "obj");
}

TEST(DeliveryFormat, CraftedDeliveriesAreRefused)
{
    // The length counts the terminator, 60000 + 1, and the rest of that case is well formed, which
    // leaves the size of the name as the ground for refusal.
    const std::vector<char> longName = le32(60001) + std::vector<char>(60000, 'n') + std::vector<char>(1, '\0');
    std::vector<char> reservedSet = kPingDelivery;
    reservedSet[22] = 1; // the reserved word after the 4 + 18 bytes of the name
    const std::vector<std::pair<const char*, std::vector<char>>> cases {
        { "reserved word set", reservedSet },
        { "60 000-byte name", longName + le32(0) + le32(5) + bytesOf(std::string("Ping") + '\0') + le32(0) },
        { "entry count without entries",
            le32(2) + bytesOf("p") + std::vector<char>(1, '\0') + le32(0) + le32(5)
                + bytesOf(std::string("Ping") + '\0') + le32(3) },
        { "nothing", {} },
    };
    for (const auto& [what, bytes] : cases) {
        SCOPED_TRACE(what);
        std::string name = "unchanged";
        EXPECT_FALSE(readDelivery(bytes, name));
    }
}

TEST(DeliveryFormat, EveryTruncationIsRefused)
{
    FMessage message("Ping");
    message.setInt("n", 1);
    message.setString("s", "text");
    const std::vector<char> whole = written("probe", message);
    std::string name;
    ASSERT_TRUE(readDelivery(whole, name));
    // Tries each strict prefix, from no bytes to one byte short. The full length was accepted just
    // above, so a refusal here comes from the cut alone.
    for (std::size_t length = 0; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        EXPECT_FALSE(readDelivery(std::vector<char>(whole.begin(), whole.begin() + std::ptrdiff_t(length)), name));
    }
}

} // namespace
