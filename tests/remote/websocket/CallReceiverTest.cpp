/*
 * Feeds JSON texts to Remote::receiveText over a fake connection and checks three things: which
 * calls reach a published recorder object, which reply texts go out, and whether the text is taken
 * (true) or refused (false). The fixture publishes the recorder on the local node, call() builds a
 * record addressed to it, and receive() passes the finished text on. Results are then read from
 * the recorder's lists and from the connection's sent, posted and replies. Those lists grow over a
 * test, so sent is cleared before a second exact comparison. Settings such as refused, waitingID
 * and disconnected must be in place before the step they are meant to affect.
 */
#include "remote/websocket/CallReceiver.h"

#include "remote/factory/RemoteFactory.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/json/JsonReader.h"
#include "remote/node/LocalNode.h"
#include "tests/remote/support/RemoteTestSupport.h"
#include "tests/remote/websocket/WebSocketTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

using WebSocketTest::callJson;
using WebSocketTest::FakeConnection;
using WebSocketTest::hexOf;
using WebSocketTest::Recorder;

namespace {

std::size_t countOf(const std::string& text, const std::string& piece)
{
    std::size_t count = 0;
    // The search goes on behind the whole match, so matches do not overlap: "aa" is found once in
    // "aaa". The piece must not be empty, because the position would then never advance.
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + piece.size()))
        ++count;
    return count;
}

class RemoteCallReceiver : public RemoteTest::FreshLocalNode {
protected:
    void SetUp() override
    {
        // The base goes first, so that the recorder is published on the node that call()
        // addresses.
        FreshLocalNode::SetUp();
        recorder = makeObject<Recorder>();
        ASSERT_TRUE(recorder->publish());
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the test's reference to the recorder is dropped before the base
        // takes its part down.
        recorder = nullptr;
        FreshLocalNode::TearDown();
    }

    // A call to the recorder with the first argument tag.
    std::string call(std::int32_t mid, std::int32_t dispatchID, std::int64_t tag, std::int32_t flags = 1) const
    {
        // The "S" field keeps callJson's fixed default, which is not the ID of the connection's
        // peer. With flags 1 the caller expects a reply, with 0 the call is one-way.
        return callJson(std::to_string(mid), localNode().getNodeID(), recorder->getReference().getObjectID(),
            dispatchID, flags, "[" + std::to_string(tag) + "]");
    }
    bool receive(const std::string& text) { return Remote::receiveText(connection, text.c_str(), text.size()); }

    // GoogleTest builds a new fixture object per test, so the lists start empty and the filter
    // refuses nothing.
    FakeConnection connection { RemoteTest::newNodeID() };
    IPtr<Recorder> recorder;
};

} // namespace

TEST_F(RemoteCallReceiver, ASingleCallIsAnsweredAsRP)
{
    ASSERT_TRUE(receive(R"({"RC":)" + call(41, Recorder::kEcho, 5) + "}"));
    EXPECT_EQ(connection.sent, std::vector<std::string> { R"({"RP":{"ReturnValue":1005,"Mid":41}})" });
    // The recorder sees the peer ID of the connection, not the different ID that the record gives
    // in "S".
    EXPECT_EQ(recorder->senders(), std::vector<CmUID> { connection.getPeerNodeID() });
    EXPECT_EQ(connection.filterCalls.load(), 1);

    // No return value: only "Mid"; one-way: nothing.
    connection.sent.clear();
    ASSERT_TRUE(receive(R"({"RC":)" + call(42, Recorder::kNoResult, 0) + "}"));
    // Echo does produce a value here, but flags 0 keeps it from being sent.
    ASSERT_TRUE(receive(R"({"RC":)" + call(43, Recorder::kEcho, 0, 0) + "}"));
    EXPECT_EQ(connection.sent, std::vector<std::string> { R"({"RP":{"Mid":42}})" });
    // A "Mid" that is no integer is answered with 0.
    connection.sent.clear();
    // callJson is used directly because call() takes an integer "Mid". The call itself still runs
    // with argument 1, hence 1001; 7.5 is not cut to 7.
    ASSERT_TRUE(receive(R"({"RC":)"
        + callJson("7.5", localNode().getNodeID(), recorder->getReference().getObjectID(), Recorder::kEcho, 1, "[1]")
        + "}"));
    EXPECT_EQ(connection.sent, std::vector<std::string> { R"({"RP":{"ReturnValue":1001,"Mid":0}})" });
}

TEST_F(RemoteCallReceiver, AnUnknownTargetIsAnsweredWithZero)
{
    // An unknown object is no reason to refuse the text: with flags 1 the caller gets a 0, with
    // flags 0 (Mid 9) nothing is sent.
    ASSERT_TRUE(receive(R"({"RC":)" + callJson("8", localNode().getNodeID(), RemoteTest::newNodeID(), 0, 1) + "}"));
    ASSERT_TRUE(receive(R"({"RC":)" + callJson("9", localNode().getNodeID(), RemoteTest::newNodeID(), 0, 0) + "}"));
    EXPECT_EQ(connection.sent, std::vector<std::string> { R"({"RP":{"ReturnValue":0,"Mid":8}})" });
    // Without a target object there is nothing to put before the filter.
    EXPECT_EQ(connection.filterCalls.load(), 0);
}

TEST_F(RemoteCallReceiver, AProxyOfAnotherNodeIsNeverCalledThrough)
{
    // The client hands us one of its objects: the local node holds a proxy for it.
    RemoteTest::TestDirectory directory;
    auto peer = makeObject<RemoteTest::PeerNode>(connection.getPeerNodeID());
    directory.add(peer.get());
    const CmUID objectID = RemoteTest::newNodeID();
    auto served = makeObject<Remote::Object>("client object");
    peer->serve(served.get(), objectID);
    const Remote::Reference reference(connection.getPeerNodeID(), objectID, "client object", nullptr);
    IPtr<Remote::Object> proxy = localNode().resolve(reference, connection.getPeerNodeID());
    // Both checks matter: if the node held no proxy, the call below would get its 0 merely as an
    // unknown target, and the test would prove nothing.
    ASSERT_TRUE(proxy);
    ASSERT_TRUE(localNode().findObject(reference));

    ASSERT_TRUE(receive(R"({"RC":)" + callJson("3", connection.getPeerNodeID(), objectID, 0, 1) + "}"));
    // The peer's count shows that the call was not forwarded through the proxy; the sender gets
    // the same answer as for an unknown object.
    EXPECT_EQ(peer->callCount(), 0);
    EXPECT_EQ(connection.sent, std::vector<std::string> { R"({"RP":{"ReturnValue":0,"Mid":3}})" });
}

TEST_F(RemoteCallReceiver, ARefusedOrFailingSingleCallClosesWithoutReply)
{
    connection.refused = { Recorder::kEcho };
    EXPECT_FALSE(receive(R"({"RC":)" + call(1, Recorder::kEcho, 1) + "}"));
    // This check has to come before the failing call, since invoke() records the first argument
    // even of a call that it then does not handle.
    EXPECT_TRUE(recorder->firstArguments().empty());
    // kFailing passes the filter and does run, but ends as not handled, which closes just as a
    // refusal does.
    EXPECT_FALSE(receive(R"({"RC":)" + call(2, Recorder::kFailing, 1) + "}"));
    EXPECT_TRUE(connection.sent.empty());
    // Two documents, the first refused and the second taken: the connection stays.
    EXPECT_TRUE(receive(
        R"({"RC":)" + call(3, Recorder::kEcho, 1) + "}\n" + R"({"RC":)" + call(4, Recorder::kNoResult, 2) + "}"));
    // Echo is still on the refused list, so call 3 leaves no trace, and call 4 returns no value
    // and is answered with its "Mid" alone.
    EXPECT_EQ(connection.sent, std::vector<std::string> { R"({"RP":{"Mid":4}})" });
}

TEST_F(RemoteCallReceiver, AClassTagOffTheListClosesWithoutRunning)
{
    // Target, method and flags are valid, so the class tag inside the argument is what causes the
    // refusal.
    for (const char* tag : { "X", "RemoteFactory", "6CAC338F10CE4B7BA2782F2BFA803E56" }) {
        const std::string text = R"({"RC":)"
            + callJson("1", localNode().getNodeID(), recorder->getReference().getObjectID(), Recorder::kEcho, 1,
                std::string(R"([{"_cID":")") + tag + R"("}])")
            + "}";
        EXPECT_FALSE(receive(text)) << tag;
    }
    // Echo would have recorded its argument had it run, so an empty list shows that the refusal
    // comes before the call.
    EXPECT_TRUE(recorder->firstArguments().empty());
    EXPECT_TRUE(connection.sent.empty());
}

TEST_F(RemoteCallReceiver, TwoDocumentsInOneTextBothRun)
{
    // Blanks between the documents and a line end after the last are allowed. Separate documents
    // get separate "RP" texts, not one "RPs" group.
    ASSERT_TRUE(receive(
        R"({"RC":)" + call(1, Recorder::kEcho, 1) + "}  " + R"({"RC":)" + call(2, Recorder::kEcho, 2) + "}\r\n"));
    EXPECT_EQ(connection.sent,
        (std::vector<std::string> {
            R"({"RP":{"ReturnValue":1001,"Mid":1}})", R"({"RP":{"ReturnValue":1002,"Mid":2}})" }));
}

TEST_F(RemoteCallReceiver, BatchRepliesTravelInGroupsOf600)
{
    std::string batch = R"({"RCs":[)";
    // Mid is index + 1 and the argument is index, so the reply to Mid n carries 999 + n: 1000 for
    // Mid 1 and 2299 for Mid 1300.
    for (std::int32_t index = 0; index < 1300; ++index)
        batch += (index ? "," : "") + std::string(R"({"RC":)") + call(index + 1, Recorder::kEcho, index) + "}";
    batch += "]}";
    ASSERT_TRUE(receive(batch));
    ASSERT_EQ(connection.sent.size(), 3u);
    // 1300 replies split into 600 + 600 + 100; the last group is sent although it is not full.
    const std::size_t sizes[] = { 600, 600, 100 };
    for (std::size_t text = 0; text < 3; ++text) {
        // rfind with position 0 looks at the start of the text alone, so this is a prefix test.
        EXPECT_EQ(connection.sent[text].rfind(R"({"RPs":[)", 0), 0u);
        EXPECT_EQ(countOf(connection.sent[text], R"("Mid":)"), sizes[text]) << text;
    }
    // In order: the first group starts with Mid 1, the last ends with Mid 1300.
    EXPECT_NE(connection.sent[0].find(R"({"RPs":[{"ReturnValue":1000,"Mid":1},)"), std::string::npos);
    EXPECT_NE(connection.sent[2].find(R"({"ReturnValue":2299,"Mid":1300}]})"), std::string::npos);
    const std::vector<std::int64_t> order = recorder->firstArguments();
    ASSERT_EQ(order.size(), 1300u);
    // The arguments were numbered upwards, so a sorted list means the calls ran in batch order.
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(RemoteCallReceiver, ABatchWithOneRefusedCallRunsNone)
{
    // The refused call stands in the middle: call 1 may not run before the filter has seen call 2,
    // so the batch has to be checked as a whole before anything starts.
    connection.refused = { Recorder::kNoResult };
    const std::string batch = R"({"RCs":[{"RC":)" + call(1, Recorder::kEcho, 1) + R"(},{"RC":)"
        + call(2, Recorder::kNoResult, 2) + R"(},{"RC":)" + call(3, Recorder::kEcho, 3) + "}]}";
    EXPECT_FALSE(receive(batch));
    EXPECT_TRUE(recorder->firstArguments().empty());
    EXPECT_TRUE(connection.sent.empty());
    EXPECT_TRUE(connection.posted.empty());
}

TEST_F(RemoteCallReceiver, BatchElementsThatAreNoCallsArePassedOverButANonObjectFailsAll)
{
    // The second element has no "RC" and the third has an "RC" without target or message. Both are
    // skipped without a reply, even though the third names a Mid, and the calls around them share
    // one "RPs".
    const std::string passedOver = R"({"RCs":[{"RC":)" + call(1, Recorder::kEcho, 1) + R"(},{"x":1},{"RC":{"Mid":2}},)"
        + R"({"RC":)" + call(3, Recorder::kEcho, 3) + "}]}";
    ASSERT_TRUE(receive(passedOver));
    EXPECT_EQ(connection.sent,
        std::vector<std::string> { R"({"RPs":[{"ReturnValue":1001,"Mid":1},{"ReturnValue":1003,"Mid":3}]})" });
    EXPECT_EQ(recorder->firstArguments(), (std::vector<std::int64_t> { 1, 3 }));

    connection.sent.clear();
    // The bare 5 comes after a valid call, yet call 4 does not run. The recorder is not cleared,
    // so its size stays at the 2 from the first batch.
    EXPECT_FALSE(receive(R"({"RCs":[{"RC":)" + call(4, Recorder::kEcho, 4) + "},5]}"));
    EXPECT_EQ(recorder->firstArguments().size(), 2u);
    EXPECT_TRUE(connection.sent.empty());
}

TEST_F(RemoteCallReceiver, OneMainThreadCallTakesTheWholeBatchThere)
{
    const std::string batch = R"({"RCs":[{"RC":)" + call(1, Recorder::kEcho, 1) + R"(},{"RC":)"
        + call(2, Recorder::kOnMainThread, 2) + R"(},{"RC":)" + call(3, Recorder::kEcho, 3) + "}]}";
    ASSERT_TRUE(receive(batch));
    // Not even the first echo has run: running it here would separate it from the calls that have
    // to wait.
    EXPECT_TRUE(recorder->firstArguments().empty());
    ASSERT_EQ(connection.posted.size(), 1u);
    ASSERT_EQ(connection.posted[0].size(), 3u);

    // The main thread runs them in order and answers in one "RPs".
    std::vector<Remote::CallData> calls = connection.posted[0];
    // The test plays the main thread itself; until this call the batch just lies in posted.
    Remote::runMainThreadCalls(connection, calls);
    EXPECT_EQ(recorder->firstArguments(), (std::vector<std::int64_t> { 1, 2, 3 }));
    EXPECT_EQ(connection.sent,
        std::vector<std::string> {
            R"({"RPs":[{"ReturnValue":1001,"Mid":1},{"ReturnValue":33,"Mid":2},{"ReturnValue":1003,"Mid":3}]})" });
}

TEST_F(RemoteCallReceiver, MainThreadCallsRefusedThereGetNoReplyAndStopWhenTheNodeWent)
{
    ASSERT_TRUE(receive(R"({"RC":)" + call(1, Recorder::kOnMainThread, 1) + "}"));
    ASSERT_EQ(connection.posted.size(), 1u);
    EXPECT_EQ(connection.filterCalls.load(), 0); // a single call meets the filter when it runs

    connection.refused = { Recorder::kOnMainThread };
    // The refusal is set after the call was posted and still counts, because the filter is asked
    // when the call runs.
    Remote::runMainThreadCalls(connection, connection.posted[0]);
    EXPECT_TRUE(connection.sent.empty());
    EXPECT_TRUE(recorder->firstArguments().empty());

    // The filter is cleared so that it cannot be the reason why nothing runs once the connection
    // is marked as disconnected.
    connection.refused.clear();
    connection.disconnected = true;
    Remote::runMainThreadCalls(connection, connection.posted[0]);
    EXPECT_TRUE(recorder->firstArguments().empty());
}

TEST_F(RemoteCallReceiver, RepliesGoToTheWaitingCall)
{
    // FakeConnection accepts a reply if it has a value and this ID, so the four texts below differ
    // in one point or the other.
    connection.waitingID = 6;
    EXPECT_TRUE(receive(R"({"RP":{"Mid":6,"returnValue":"done"}})"));
    EXPECT_FALSE(receive(R"({"RP":{"Mid":7,"returnValue":1}})")); // nobody waits for 7
    EXPECT_FALSE(receive(R"({"RP":{"Mid":6,"returnValue":[1]}})")); // no value: the waiter wakes empty
    EXPECT_FALSE(receive(R"({"RP":{"Mid":6.5,"returnValue":1}})")); // no ID: nobody is told
    // The 6.5 reply is missing because it never reached replyArrived; the other two refused ones
    // did, and were turned down there.
    EXPECT_EQ(connection.replies, (std::vector<std::int32_t> { 6, 7, 6 }));
    ASSERT_TRUE(connection.values[0]);
    EXPECT_EQ(std::u16string(connection.values[0]->getWideString()), u"done");
    // values runs parallel to replies, so index 2 is the array reply, which arrived without a
    // value.
    EXPECT_FALSE(connection.values[2]);
}

TEST_F(RemoteCallReceiver, TheReaderBoundsEndInACleanRefusal)
{
    const std::string deepArrays = R"({"RC":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    std::string manyDocuments;
    manyDocuments.reserve(2000000);
    for (std::int32_t index = 0; index < 1000000; ++index)
        manyDocuments += "{}";
    // The string value alone is kMaxTextBytes long; the 9 characters around it push the text over
    // the bound.
    std::string oversized = R"({"RC":")" + std::string(Remote::JSON::kMaxTextBytes, 'a') + R"("})";
    struct Case {
        const char* what;
        // A reference, so the large texts are not copied; the strings outlive the loop that uses
        // them.
        const std::string& text;
    };
    // None of these begins with a complete object. Note that blanks alone are refused, while the
    // empty text further down is taken.
    const std::string cases[] = { "5", R"("RC")", "[1,2]", "null", "   ", "{", R"({"RC":1)", "}{}" };
    for (const std::string& text : cases)
        EXPECT_FALSE(receive(text)) << text;
    for (const Case& c : { Case { "100 000 nested arrays", deepArrays }, Case { "10^6 documents", manyDocuments },
             Case { "oversized", oversized } })
        EXPECT_FALSE(receive(c.text)) << c.what;
    EXPECT_TRUE(connection.sent.empty());

    // What is taken: an empty text, an object without calls, a server-only "RPs".
    EXPECT_TRUE(receive(""));
    EXPECT_TRUE(receive("{}"));
    EXPECT_TRUE(receive(R"({"RPs":[{"Mid":1}]})"));
    // The zero byte is added as a std::string because a literal would be cut off there; receive()
    // passes the full length, with the part behind it.
    EXPECT_TRUE(receive("{}" + std::string(1, '\0') + "garbage"));
    // A syntax error after a taken document ends the reading, not the connection.
    EXPECT_TRUE(receive("{}}"));
    EXPECT_TRUE(connection.replies.empty());
}

TEST_F(RemoteCallReceiver, TheFactoryListsItsClassesToAWebClient)
{
    Remote::RemoteFactory* factory = localNode().getRemoteFactory();
    ASSERT_NE(factory, nullptr);
    const FUID classID(0x7E570054, 0x0000C1A5, 0x00000000, 0x00000001);
    // The creator can return null because the test asks for the list of classes and creates no
    // object.
    factory->addClass([](const FUID&) -> FUnknown* { return nullptr; }, classID);
    // Written out by hand, since callJson would put in the recorder's interface ID instead of the
    // factory's.
    const std::string record = R"({"Mid":77,"S":")" + hexOf(connection.getPeerNodeID()) + R"(","Ref":{"nodeID":")"
        + hexOf(localNode().getNodeID()) + R"(","objectID":")" + hexOf(Remote::RemoteFactory::kObjectID)
        + R"(","objectName":"RemoteFactory"},"Message":{"iid":")" + hexOf(Remote::IRemoteFactory::iid)
        + R"(","dispatchID":0,"flags":1},"Args":[],"RefArgs":[]})";
    ASSERT_TRUE(receive(R"({"RC":)" + record + "}"));
    ASSERT_EQ(connection.sent.size(), 1u);
    // The entry is searched for rather than the whole text compared, so other registered classes
    // do not disturb the test.
    EXPECT_NE(connection.sent[0].find(R"({"GUID":")" + hexOf(classID) + R"(","_cID":"CmUID"})"), std::string::npos)
        << connection.sent[0];
    EXPECT_EQ(connection.sent[0].rfind(R"({"RP":{"ReturnValue":[)", 0), 0u) << connection.sent[0];
    EXPECT_NE(connection.sent[0].find(R"(],"Mid":77}})"), std::string::npos) << connection.sent[0];
}
