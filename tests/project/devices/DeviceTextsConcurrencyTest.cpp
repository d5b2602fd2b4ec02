#include "host/HostContext.h"
#include "host/HostDevices.h"
#include "plugin/HostServices.h"
#include "project/devices/IDevice2Impl.h"
#include "tests/project/support/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using RemoteVUX::IDevice2Impl;

namespace {

constexpr int kThreads = 8;
constexpr int kRounds = 150;

// Takes over the caller's reference, so the text a getter returned is released on leaving. The
// conversion runs on a copy because the held text is read as const. Null and a failed conversion
// become marker words, so a missing text can't pass for an empty one.
std::string narrow(CmString* text)
{
    if (!text)
        return "<null>";
    auto held = IPtr<CmString>::adopt(text);
    String copy(static_cast<const String&>(*held));
    return copy.convertTo8Bit() && copy.text8() ? std::string(copy.text8()) : std::string("<unreadable>");
}

class DeviceTextsConcurrency : public ::testing::Test {
protected:
    void SetUp() override { RemoteVUX::setHostUpdateHandler(&m_host->getUpdateHandler()); }
    // The wrappers are detached while the handler is still set and m_host still lives; the
    // fixture's members are destroyed after this.
    void TearDown() override
    {
        RemoteVUX::FHostClassWrapper::detachAll();
        RemoteVUX::setHostUpdateHandler(nullptr);
    }

    HostDevice* hostDevice(std::int32_t top, std::int32_t child = -1)
    {
        auto* device = static_cast<HostDevice*>(static_cast<IHostDevice*>(m_tree->topLevel().at(top).get()));
        return child < 0 ? device : static_cast<HostDevice*>(static_cast<IHostDevice*>(device->getChild(child)));
    }

    HostRef<HostContext> m_host = HostRef<HostContext>::adopt(new HostContext(nullptr, {}));
    std::shared_ptr<HostDeviceTree> m_tree = m_host->getDevices();
};

} // namespace

// The host's title, text, path and text-pair getters share one buffer: called through the
// adapters from eight threads at once, they never run together, and every text is whole.
TEST_F(DeviceTextsConcurrency, SharedBufferCallsNeverOverlapInTheHost)
{
    std::vector<IPtr<IDevice2Impl>> adapters;
    for (int at = 0; at < kThreads; ++at)
        adapters.push_back(makeObject<IDevice2Impl>(
            static_cast<IHostDevice*>(at % 2 ? hostDevice(0) : hostDevice(1, 0)))); // two devices, four adapters each
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (int at = 0; at < kThreads; ++at) {
        // The thread number is captured by value because the loop goes on changing it; what is
        // captured by reference outlives the threads, which are joined below.
        threads.emplace_back([&, at] {
            IDevice2Impl& device = *adapters[static_cast<std::size_t>(at)];
            const bool mixer = at % 2 != 0;
            for (int round = 0; round < kRounds; ++round) {
                const std::string title = narrow(device.getTitle());
                const std::string text = narrow(device.getTextAt(0));
                const std::string path = narrow(device.getPath());
                // Round and thread number make this text unique: thread 3 in round 10 expects
                // "Mixer 10,3", so a text from another call shows as a mismatch.
                const std::string pair = narrow(device.getTextAtPair(round, at));
                const std::string name = mixer ? "Mixer" : "x\\y";
                if (title != (mixer ? "Main Mixer" : "x\\y") || text != (mixer ? "Left" : "")
                    || path != (mixer ? "Mixer" : "a&backslashb/x&backslashy")
                    || pair != name + " " + std::to_string(round) + "," + std::to_string(at))
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0) << "a text was mixed with another call's";
    EXPECT_EQ(m_tree->overlapCount(), 0);
    for (const std::string& line : m_tree->logLines())
        ADD_FAILURE() << line;
}

// The detector itself: two threads calling the host's shared-buffer getters directly, without the
// adapters' lock, are seen overlapping.
TEST_F(DeviceTextsConcurrency, TheHostSeesUnguardedCallsOverlap)
{
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the unguarded calls race on the host's buffer on purpose";
#else
    HostDevice* mixer = hostDevice(0);
    std::atomic<bool> seen { false };
    auto hammer = [&](bool path) {
        // Overlap depends on scheduling, so both threads keep calling until one sees it, or give
        // up after 20 seconds and let the checks below fail.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!seen.load() && std::chrono::steady_clock::now() < deadline) {
            if (path)
                static_cast<void>(mixer->getPath());
            else
                static_cast<void>(mixer->getTitle());
            seen = m_tree->overlapCount() > 0;
        }
    };
    std::thread first(hammer, false);
    std::thread second(hammer, true);
    first.join();
    second.join();
    EXPECT_GT(m_tree->overlapCount(), 0);
    ASSERT_FALSE(m_tree->logLines().empty());
    EXPECT_NE(m_tree->logLines().front().find("host: overlapping calls"), std::string::npos);
#endif
}

// A device the host removes while calls run on its adapters: each call answers the device's text
// or, once the going-away notice came, null; nothing reads a freed device.
TEST_F(DeviceTextsConcurrency, RemovalDuringCallsLeavesEmptyAnswers)
{
    std::vector<IPtr<IDevice2Impl>> adapters;
    for (int at = 0; at < 4; ++at)
        adapters.push_back(makeObject<IDevice2Impl>(static_cast<IHostDevice*>(hostDevice(0, 0))));
    std::atomic<int> wrong { 0 };
    std::vector<std::thread> threads;
    for (IPtr<IDevice2Impl>& adapter : adapters) {
        // The thread gets a plain pointer; the adapters vector holds the reference until after the
        // join.
        threads.emplace_back([&, device = adapter.get()] {
            for (int round = 0; round < kRounds * 4; ++round) {
                const std::string name = narrow(device->getName());
                const std::string path = narrow(device->getPath());
                // A call that began before the notice may see the device already out of the tree.
                if ((name != "Channel 1" && name != "<null>")
                    || (path != "Mixer/Channel 1" && path != "Channel 1" && path != "<null>"))
                    ++wrong;
            }
        });
    }
    // The pause makes it likely that calls are under way at the removal. The checks don't depend
    // on it, since the answers from before and after are both accepted.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(m_tree->remove("Mixer/Channel 1"));
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    // With the removal finished and the threads joined, null is the one right answer.
    for (IPtr<IDevice2Impl>& adapter : adapters)
        EXPECT_EQ(narrow(adapter->getName()), "<null>");
}
