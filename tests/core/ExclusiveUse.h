#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace TestSupport {

// Several threads allocate, fill each piece with their own mark, give the others time to
// interfere, check that the mark is intact and release the piece again. True when every
// allocation succeeded and no thread ever found its piece changed by another, which fails for an
// allocator that hands one piece out twice or loses its bookkeeping under contention.
template <typename Allocate, typename Release>
bool everyPieceIsExclusive(std::size_t pieceSize, Allocate allocate, Release release)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 250;
    constexpr int kHeld = 8;
    std::atomic<bool> clean { true };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, mark = std::uint8_t(0x10 + t)] {
            for (int round = 0; round < kRounds; ++round) {
                std::vector<void*> held;
                for (int i = 0; i < kHeld; ++i) {
                    void* piece = allocate();
                    if (piece == nullptr) {
                        clean = false;
                        continue;
                    }
                    std::memset(piece, mark, pieceSize);
                    held.push_back(piece);
                }
                std::this_thread::yield();
                for (void* piece : held) {
                    const auto* bytes = static_cast<const std::uint8_t*>(piece);
                    for (std::size_t i = 0; i < pieceSize; ++i)
                        if (bytes[i] != mark)
                            clean = false;
                    release(piece);
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    return clean;
}

} // namespace TestSupport
