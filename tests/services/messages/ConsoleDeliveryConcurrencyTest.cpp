/*
 * Several threads write text to one console, and the tests check that it comes out later, through
 * the process-wide messenger, on the thread that calls dispatchPending. KeepingConsole replaces
 * the real output with a list of texts and thread IDs, so both the order and the delivering thread
 * can be compared. The second test drops the console while its text is still queued and expects
 * the queue to forget it.
 */
#include "files/console/FConsole.h"
#include "services/messages/FMessenger.h"
#include "services/messages/GlobalMessenger.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A console's deferred text travels through the process's messenger: written from any thread,
// shown on the thread that delivers.

namespace {

// Keeps every text written, with the thread that wrote it.
class KeepingConsole : public FConsole {
public:
    std::int32_t write(const char16_t* text) override
    {
        String bytes(text);
        static_cast<void>(bytes.convertTo8Bit(CodePage::UTF8)); // the tests write ASCII only
        const std::lock_guard<std::mutex> guard(m_lock);
        writes.emplace_back(bytes.text8(), std::this_thread::get_id());
        return bytes.length();
    }
    [[nodiscard]] char16_t readChar() override { return 0; }
    [[nodiscard]] IPtr<CmObject> clone() const override { return {}; }

    std::vector<std::pair<std::string, std::thread::id>> writes;

private:
    std::mutex m_lock;
};

} // namespace

TEST(ConsoleDeliveryConcurrency, TextFromManyThreadsIsWrittenInOrderOnTheDeliveringThread)
{
    FMessenger* messenger = globalMessenger();
    ASSERT_NE(messenger, nullptr);
    auto console = makeObject<KeepingConsole>();
    constexpr int kThreads = 4;
    constexpr int kTexts = 50;
    std::vector<std::thread> writers;
    for (int thread = 0; thread < kThreads; ++thread)
        writers.emplace_back([&console, thread] {
            for (int index = 0; index < kTexts; ++index)
                console->write8((std::to_string(thread) + ":" + std::to_string(index)).c_str());
        });
    for (std::thread& writer : writers)
        writer.join();
    // The writers have been joined by now, so the list can be read here without the lock.
    EXPECT_TRUE(console->writes.empty()) << "nothing before delivery";

    messenger->dispatchPending();
    ASSERT_EQ(console->writes.size(), std::size_t(kThreads * kTexts));
    std::map<int, int> next;
    for (const auto& [text, writer] : console->writes) {
        EXPECT_EQ(writer, std::this_thread::get_id());
        const int thread = std::stoi(text.substr(0, text.find(':')));
        // A missing map entry starts at 0, so thread 2 must deliver "2:0", then "2:1" and so on.
        // Texts of different threads may interleave freely.
        EXPECT_EQ(text, std::to_string(thread) + ":" + std::to_string(next[thread]++)) << "each thread's order is kept";
    }
}

TEST(ConsoleDeliveryConcurrency, AConsoleGoneBeforeDeliveryGetsNothing)
{
    FMessenger* messenger = globalMessenger();
    ASSERT_NE(messenger, nullptr);
    auto console = makeObject<KeepingConsole>();
    std::thread([&console] { console->write8("late"); }).join();
    EXPECT_TRUE(messenger->hasPending(console));
    // The plain address holds no reference. After the next line destroys the console, it serves
    // just as a key to look up in the queue.
    KeepingConsole* gone = console.get();
    console = nullptr;
    EXPECT_FALSE(messenger->hasPending(gone));
    messenger->dispatchPending(); // would touch the freed console if anything were left
}
