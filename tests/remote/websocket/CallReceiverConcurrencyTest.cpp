/*
 * Runs the call receiver and the call writer from several threads at once and counts the results
 * afterwards. Four threads pass texts with numbered echo calls to one shared connection, which
 * collects the replies, while two more draw IDs from one shared counter and write call records.
 * Totals are compared only after all threads have been joined, because the vectors read then are
 * not atomic.
 */
#include "remote/websocket/CallReceiver.h"

#include "core/text/String.h"
#include "remote/json/JsonWriter.h"
#include "remote/node/LocalNode.h"
#include "tests/remote/support/RemoteTestSupport.h"
#include "tests/remote/websocket/WebSocketTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

using WebSocketTest::callJson;
using WebSocketTest::FakeConnection;
using WebSocketTest::Recorder;

namespace {

constexpr std::int32_t kThreads = 4;
constexpr std::int32_t kTextsPerThread = 60;
// Also the spacing of the numbers: each text reserves five, even if it holds a single call.
constexpr std::int32_t kCallsPerBatch = 5;

} // namespace

// Several texts of one connection are received at once on different workers, while another thread
// numbers and writes calls to the client: every call runs once and is answered once, and no two
// calls sent get one message ID.
TEST(RemoteCallReceiverConcurrency, TextsOfOneConnectionAtOnce)
{
    // Done by hand because this test has no fixture. The inner block ends before the second
    // deletion, so the recorder and the connection are released first.
    Remote::LocalNode::deleteInstance();
    {
        auto recorder = makeObject<Recorder>();
        ASSERT_TRUE(recorder->publish());
        const CmUID node = Remote::LocalNode::instance()->getNodeID();
        const CmUID object = recorder->getReference().getObjectID();
        FakeConnection connection { RemoteTest::newNodeID() };
        Remote::MessageCounter counter;
        // One list per writer, both created before the threads start, so each writer appends to
        // its own list without a lock.
        std::vector<std::vector<std::int32_t>> numbered(2);

        std::vector<std::thread> threads;
        for (std::int32_t thread = 0; thread < kThreads; ++thread)
            threads.emplace_back([&, thread] {
                for (std::int32_t text = 0; text < kTextsPerThread; ++text) {
                    // Even texts hold one call, odd ones a batch.
                    const std::int32_t first = (thread * kTextsPerThread + text) * kCallsPerBatch;
                    // Numbers are unique over all threads: thread 1, text 3 starts at (1 * 60 + 3)
                    // * 5 = 315 and, being odd, uses 315 to 319. Each number is both message ID
                    // and argument.
                    std::string json;
                    if (text % 2 == 0) {
                        json = R"({"RC":)"
                            + callJson(std::to_string(first), node, object, Recorder::kEcho, 1,
                                "[" + std::to_string(first) + "]")
                            + "}";
                    } else {
                        json = R"({"RCs":[)";
                        for (std::int32_t call = 0; call < kCallsPerBatch; ++call)
                            json += std::string(call ? "," : "") + R"({"RC":)"
                                + callJson(std::to_string(first + call), node, object, Recorder::kEcho, 1,
                                    "[" + std::to_string(first + call) + "]")
                                + "}";
                        json += "]}";
                    }
                    EXPECT_TRUE(Remote::receiveText(connection, json.c_str(), json.size()));
                }
            });
        for (std::int32_t writer = 0; writer < 2; ++writer)
            threads.emplace_back([&, writer] {
                Remote::DispatchMessage message;
                // Each writer has its own message; the writers share only the counter and the
                // recorder's reference.
                message.setInterfaceID(Recorder::kInterface);
                for (std::int32_t call = 0; call < 200; ++call) {
                    const std::int32_t id = counter.next();
                    numbered[static_cast<std::size_t>(writer)].push_back(id);
                    IPtr<Remote::JSON::Attributes> record
                        = Remote::makeCallRecord(id, recorder->getReference(), message);
                    // Inside a thread this leaves only the lambda. The writer then stops short of
                    // 200 IDs, and the count of 400 below fails as well.
                    ASSERT_TRUE(record);
                    String text;
                    // The text is dropped, not sent, so these calls add nothing to the replies
                    // counted below.
                    EXPECT_TRUE(Remote::JSON::writeEnvelope(*record, "RC", text));
                }
            });
        for (std::thread& thread : threads)
            thread.join();

        // One run and one reply per call.
        const std::int32_t singles = kThreads * (kTextsPerThread / 2);
        // 4 * 30 = 120 single calls and 120 batches of five, 600 calls, make 720 runs and 720
        // replies.
        const std::int32_t batched = kThreads * (kTextsPerThread / 2) * kCallsPerBatch;
        EXPECT_EQ(recorder->firstArguments().size(), static_cast<std::size_t>(singles + batched));
        std::size_t replies = 0;
        // Counts "Mid" members instead of texts, so several replies sent in one text are still
        // counted one by one.
        for (const std::string& text : connection.sent)
            for (std::size_t at = text.find(R"("Mid":)"); at != std::string::npos; at = text.find(R"("Mid":)", at + 1))
                ++replies;
        EXPECT_EQ(replies, static_cast<std::size_t>(singles + batched));

        // A set drops duplicates: 400 different IDs with lowest 1 and highest 400 leave neither a
        // repeat nor a gap.
        std::set<std::int32_t> ids(numbered[0].begin(), numbered[0].end());
        ids.insert(numbered[1].begin(), numbered[1].end());
        EXPECT_EQ(ids.size(), 400u);
        EXPECT_EQ(*ids.begin(), 1);
        EXPECT_EQ(*ids.rbegin(), 400);
    }
    Remote::LocalNode::deleteInstance();
}
