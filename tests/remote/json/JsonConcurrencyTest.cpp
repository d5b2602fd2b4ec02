/*
 * Starts four threads that each build, parse and rewrite 500 texts, and counts the rounds whose
 * output differs from the input. The counter is the one test variable the threads share, and it is
 * judged after they are joined.
 */
#include "attributes/FAttributes.h"
#include "core/text/String.h"
#include "remote/json/JsonReader.h"
#include "remote/json/JsonWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// Each thread parses and writes with its own scratch memory: texts read and written on several
// threads at once come out as they do on one.
TEST(RemoteJsonConcurrency, ThreadsParseAndWriteAtTheSameTime)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 500;
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // The thread number is captured by value because the loop goes on changing it; the counter
        // is captured by reference and outlives the joins.
        threads.emplace_back([thread, &mismatches] {
            for (int round = 0; round < kRounds; ++round) {
                // Written without spaces, as the writer lays it out, so input and output can be
                // compared byte for byte. The string length runs from 0 to 299 and then starts
                // again.
                const std::string text = "{\"t\":" + std::to_string(thread) + ",\"r\":" + std::to_string(round)
                    + ",\"l\":[\"x\",{\"n\":1.5}],\"s\":\"" + std::string(static_cast<std::size_t>(round % 300), 'a')
                    + "\"}";
                Remote::JSON::AttributesHandler handler;
                const Remote::JSON::ParseResult result = Remote::JSON::parse(handler, text.c_str(), text.size(), 0);
                IPtr<Remote::JSON::Attributes> root = handler.takeRoot();
                String written;
                // The order matters: root is checked before it is dereferenced, and written is
                // filled before it is compared.
                if (!result.ok || !root || !Remote::JSON::writeObject(*root, written) || text != written.text8())
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
