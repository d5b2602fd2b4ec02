/*
 * Checks the text datagrams by which programs announce themselves and sign off. presenceBody
 * builds the text after the prefix, parsePresence turns a received datagram into an announcement
 * or nothing, and presenceMessages and isOwnAnnouncement work on that parsed result. The texts are
 * written out literally, so their spacing counts: two spaces after the port open an address list,
 * one space leads to a single host token.
 */
#include "net/messenger/detail/PresenceText.h"

#include "net/urls/detail/Utf8Text.h"
#include "objects/CmString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Net::detail;

namespace {

const std::string kMyAppHello = "pock...pock...TRESSVALE My_App 1.0_beta 6991  10.0.0.5 192.168.1.7";

std::string textOf(FMessage& message, const char* name)
{
    if (const auto* object = dynamic_cast<const CmString*>(message.getObject(name)))
        return utf8Of(String(*object));
    const char* text = message.getString(name);
    return text ? text : "<none>";
}

TEST(PresenceText, BodyListsTheAddressesAfterTwoSpacesOrSaysUnknown)
{
    // Spaces inside the name and version become underscores because a space separates the fields.
    // The parser turns them back, as the message tests below show.
    EXPECT_EQ(std::string(kHelloPrefix) + presenceBody("My App", "1.0 beta", 6991, { "10.0.0.5", "192.168.1.7" }),
        kMyAppHello);
    EXPECT_EQ(presenceBody("My App", "1.0 beta", 6991, {}), "My_App 1.0_beta 6991 unknown");
    EXPECT_EQ(presenceBody("A", "B", -1, {}), "A B 65535 unknown") << "a failed listener prints as 16 bits";
}

TEST(PresenceText, ParsingTakesHellosAndByesAndDropsTheRest)
{
    struct Case {
        std::string datagram;
        bool parsed;
        PresenceAnnouncement::Kind kind;
        std::int32_t port;
        std::vector<std::string> addresses;
    };
    using Kind = PresenceAnnouncement::Kind;
    // The trailing NUL is added as std::string(1, '\0') because a literal "\0" would append
    // nothing. Ports 0, -5 and 70000 are refused as out of range, and 12ab is refused rather than
    // read as 12. In the last case a host name stands among the listed addresses: it is left out
    // and the addresses around it stay.
    const Case cases[] = {
        { kMyAppHello + std::string(1, '\0'), true, Kind::Available, 6991, { "10.0.0.5", "192.168.1.7" } },
        { "  bye byeMy_App 1.0 7000 unknown\n", true, Kind::ByeBye, 7000, {} },
        { "pock...pock...TRESSVALE a b 7 host", true, Kind::Available, 7, {} },
        { "pock...pock...TRESSVALE a b 0 x", false, Kind::Available, 0, {} },
        { "pock...pock...TRESSVALE a b -5 x", false, Kind::Available, 0, {} },
        { "pock...pock...TRESSVALE a b 70000 x", false, Kind::Available, 0, {} },
        { "pock...pock...TRESSVALE a b 12ab x", false, Kind::Available, 0, {} },
        { "pock...pock...TRESSVALE a b 7", false, Kind::Available, 0, {} },
        { "POCK...pock...TRESSVALE a b 7 x", false, Kind::Available, 0, {} },
        { "hello a b 7 x", false, Kind::Available, 0, {} },
        { "", false, Kind::Available, 0, {} },
        { "pock...pock...TRESSVALE a b 7  10.0.0.1 evil.example.com  10.0.0.2", true, Kind::Available, 7,
            { "10.0.0.1", "10.0.0.2" } },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.datagram);
        const auto parsed = parsePresence(test.datagram, "DESK");
        ASSERT_EQ(parsed.has_value(), test.parsed);
        // Refused cases end here, so the kind, port and addresses in their rows are mere fillers.
        if (!parsed)
            continue;
        EXPECT_EQ(parsed->kind, test.kind);
        EXPECT_EQ(parsed->port, test.port);
        EXPECT_EQ(parsed->addresses, test.addresses);
    }
}

TEST(PresenceText, TheOwnNameAsHostTokenIsIgnoredInAnyCase)
{
    EXPECT_FALSE(parsePresence("pock...pock...TRESSVALE a b 7 desk", "DESK"));
    // An empty own name switches the comparison off. The desk2 case shows that the whole token is
    // compared, not just its start.
    EXPECT_TRUE(parsePresence("pock...pock...TRESSVALE a b 7 desk", ""));
    EXPECT_TRUE(parsePresence("pock...pock...TRESSVALE a b 7 desk2", "DESK"));
}

TEST(PresenceText, AHelloGivesOneMessagePerAddress)
{
    const auto parsed = parsePresence(kMyAppHello, "DESK");
    ASSERT_TRUE(parsed);
    const auto messages = presenceMessages(*parsed, "10.0.0.99");
    ASSERT_EQ(messages.size(), 2u);
    FMessage& first = *messages[0];
    EXPECT_TRUE(first.isMessageID("kNetAvailableMessage"));
    EXPECT_TRUE(dynamic_cast<const CmString*>(first.getObject("kNetProgramName"))) << "a string object";
    EXPECT_EQ(textOf(first, "kNetProgramName"), "My App");
    EXPECT_EQ(textOf(first, "kNetProgramVersion"), "1.0 beta");
    EXPECT_EQ(first.getInt("kMsgRemotePort"), 6991);
    EXPECT_EQ(textOf(first, "Sender"), "");
    EXPECT_EQ(textOf(first, "kMsgRemoteIPAddr"), "10.0.0.5");

    FMessage& further = *messages[1];
    EXPECT_TRUE(further.isMessageID("kNetAvailableMessage"));
    EXPECT_EQ(further.getObject("kNetProgramName"), nullptr) << "plain text in the further messages";
    EXPECT_EQ(textOf(further, "kNetProgramName"), "My App");
    EXPECT_EQ(textOf(further, "kMsgRemoteIPAddr"), "192.168.1.7");
    EXPECT_FALSE(further.hasAttribute("Sender"));
}

TEST(PresenceText, WithoutAddressesThePeerIsTheHostTokenOrTheSender)
{
    // A host token that is an IP address names the peer. For the word unknown or a host name, the
    // address the datagram came from is used instead.
    const std::pair<const char*, const char*> cases[] = {
        { "bye byeA B 9 unknown", "10.0.0.99" },
        { "bye byeA B 9 10.0.0.7", "10.0.0.7" },
        { "bye byeA B 9 some.host.name", "10.0.0.99" },
    };
    for (const auto& [datagram, address] : cases) {
        SCOPED_TRACE(datagram);
        const auto parsed = parsePresence(datagram, "");
        ASSERT_TRUE(parsed);
        const auto messages = presenceMessages(*parsed, "10.0.0.99");
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages[0]->isMessageID("kNetByeByeMessage"));
        EXPECT_EQ(textOf(*messages[0], "kMsgRemoteIPAddr"), address);
    }
}

TEST(PresenceText, OwnAnnouncementsAreKnownByTheirAddresses)
{
    const std::vector<std::string> own { "10.0.0.5", "192.168.1.7" };
    struct Case {
        const char* datagram;
        const char* sender;
        bool own;
    };
    // Listed addresses decide alone: the second case is foreign although its sender is an own
    // address, and the third although it came from loopback. The sender counts when nothing is
    // listed, and then loopback is taken as own too.
    const Case cases[] = {
        { "pock...pock...TRESSVALE a b 7  192.168.1.7", "10.0.0.5", true },
        { "pock...pock...TRESSVALE a b 7  10.0.0.9", "10.0.0.5", false },
        { "pock...pock...TRESSVALE a b 7  127.0.0.2", "127.0.0.1", false },
        { "pock...pock...TRESSVALE a b 7 unknown", "127.0.0.1", true },
        { "pock...pock...TRESSVALE a b 7 unknown", "10.0.0.5", true },
        { "pock...pock...TRESSVALE a b 7 unknown", "10.0.0.9", false },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.datagram + std::string(" from ") + test.sender);
        const auto parsed = parsePresence(test.datagram, "");
        ASSERT_TRUE(parsed);
        EXPECT_EQ(isOwnAnnouncement(*parsed, test.sender, own), test.own);
    }
}

} // namespace
