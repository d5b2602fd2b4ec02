// The command list as web clients meet it in the stand-in host, whose command manager logs what it
// runs and every index it refuses.
#include "remote/interfaces/HostInterfaces.h"
#include "tests/plugin/arranger/ServerSession.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace BridgeServerTest;

const FUID kLogin = RemoteVUX::IDuvEVI::iid;
const FUID kCommands = RemoteVUX::IActionManager::iid;

// The command names of a reply, in order.
std::vector<std::string> actionsOf(const std::string& reply)
{
    std::vector<std::string> names;
    const std::string key = R"("action":")";
    // Each round starts behind the key just found, so the search moves on and ends at the last
    // one. A name runs up to the actionTitle key and not to the next quote, because it may hold
    // escaped quotes: Say \"hi\" comes out whole, with its backslashes.
    for (std::size_t at = reply.find(key); at != std::string::npos; at = reply.find(key, at)) {
        at += key.size();
        names.push_back(reply.substr(at, reply.find("\",\"actionTitle\"", at) - at));
    }
    return names;
}

using CommandServer = HostFixture;

TEST_F(CommandServer, ClientsBrowseSearchAndRunTheHostsCommands)
{
    // The position in this list is the number that reply() takes, so a step put in the middle
    // shifts all the later ones.
    const std::vector<std::string> list { createStep(kLogin, "login"), step("login", kLogin, 1),
        createStep(kCommands, "commands"), // 2
        step("commands", kCommands, 3), // 3: categories
        step("commands", kCommands, 4, R"(["Transport"])"), // 4
        step("commands", kCommands, 1, R"(["Transport","nope"])"), // 5
        step("commands", kCommands, 5, R"(["START",0])"), // 6
        step("commands", kCommands, 5, R"(["",0])"), // 7
        step("commands", kCommands, 0, R"(["Transport","Say &quothi&quot"])", R"(,"oneWay":true)"), // 8
        step("commands", kCommands, 4, R"(["nope"])"), // 9
        step("commands", kCommands, 2, R"(["nope"])"), // 10
        step("commands", kCommands, 1, R"(["nope","Start"])"), // 11
        step("commands", kCommands, 5, R"([{"$text":"x","repeat":1048576,"tail":""},0])"), // 12: 1 MB
        step("commands", kCommands, 2, R"(["Navigation"])") }; // 13
    Session session(m_port, FUID(0xC0C0C0C0, 1, 2, 3), steps(list));
    // The replies are read only after the client has run all its steps.
    session.finish();
    EXPECT_EQ(session.reply(3),
        R"([{"category":"Transport","categoryTitle":"Transport","_cID":"ICategoryImpl"},)"
        R"({"category":"Edit","categoryTitle":"Edit","_cID":"ICategoryImpl"},)"
        R"({"category":"Navigation","categoryTitle":"Navigation \"Locate\"","_cID":"ICategoryImpl"}])")
        << session.output();
    EXPECT_EQ(actionsOf(session.reply(4)),
        (std::vector<std::string> { "Start", "Stop", "Restart", "Start Recording", R"(Say \"hi\")" }));
    EXPECT_EQ(session.reply(5), R"([{"s":"Transport","_cID":"CmString"}])");
    // START finds names whatever their case and wherever the word stands, as in Go to Start.
    EXPECT_EQ(actionsOf(session.reply(6)),
        (std::vector<std::string> { "Start", "Restart", "Go to Start", "Start Recording" }));
    // An empty search text finds nothing rather than everything.
    EXPECT_EQ(session.reply(7), "[]");
    EXPECT_EQ(session.reply(9), "[]");
    // An unknown category has no title, hence null, while the list methods answer an empty list
    // for it.
    EXPECT_EQ(session.reply(10), "null");
    EXPECT_EQ(session.reply(11), "[]");
    EXPECT_EQ(session.reply(12), "[]");
    EXPECT_EQ(session.reply(13), R"({"s":"Navigation \"Locate\"","_cID":"CmString"})");
    // Step 8 is one-way and has no reply, so the host's log is the proof that it ran, with each
    // &quot turned into a quote.
    EXPECT_TRUE(m_host->waitForOutput("command run: Transport / Say \"hi\"", 10s)) << m_host->output();
    // Checked last, so that it covers the unknown names of all the steps above.
    EXPECT_EQ(m_host->output().find("refused index"), std::string::npos) << m_host->output();
}

} // namespace
