/*
 * Checks how FBlockAllocator cuts pieces from larger blocks and reuses them. Each piece sits
 * behind a 12-byte header, so the tests infer splitting, joining and reuse from the distances
 * between returned addresses. The sizes are chosen around the header and the split threshold, and
 * changing one shifts the expected numbers. The last test runs allocation and release from several
 * threads.
 */
#include "core/memory/FBlockAllocator.h"

#include "tests/core/ExclusiveUse.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>

namespace {

// Subtracts integers because subtracting pointers is only defined within one array; the signed
// result also allows a target that lies lower.
std::intptr_t distance(const void* from, const void* to)
{
    return std::intptr_t(reinterpret_cast<std::uintptr_t>(to) - reinterpret_cast<std::uintptr_t>(from));
}

} // namespace

TEST(FBlockAllocator, PiecesFollowEachOtherBehindTheirHeaders)
{
    FBlockAllocator allocator(1024);
    EXPECT_EQ(allocator.blockCount(), 0u);
    void* first = allocator.allocate(100);
    void* second = allocator.allocate(100);
    EXPECT_EQ(allocator.blockCount(), 1u);
    EXPECT_EQ(distance(first, second), 112) << "100 bytes and a 12-byte header";
    std::memset(first, 0xAA, 100);
    std::memset(second, 0xBB, 100);

    allocator.free(first);
    EXPECT_EQ(allocator.allocate(50), first) << "a freed piece is reused";
    // The piece reused for 50 bytes keeps its full 100, so the new one has to go behind the second
    // piece.
    void* third = allocator.allocate(50);
    EXPECT_EQ(distance(second, third), 112) << "no split: 100 is not above 2 x 50 + 24";
}

TEST(FBlockAllocator, ALargeRequestDoublesTheBlockSize)
{
    FBlockAllocator allocator(1024);
    ASSERT_NE(allocator.allocate(100), nullptr);
    ASSERT_NE(allocator.allocate(100), nullptr);
    ASSERT_NE(allocator.allocate(600), nullptr);
    EXPECT_EQ(allocator.blockCount(), 1u) << "still room: 224 + 612 bytes";
    // With 836 of 1024 bytes taken, another 612 no longer fit and a second block is needed.
    void* large = allocator.allocate(600);
    ASSERT_NE(large, nullptr);
    EXPECT_EQ(allocator.blockCount(), 2u);
    EXPECT_EQ(allocator.nextBlockSize(), 2048u) << "half of 1024 is below 600";
    std::memset(large, 0x11, 600);
    for (int i = 0; i < 3; ++i)
        ASSERT_NE(allocator.allocate(500), nullptr);
    // The 2048-byte block has 1436 bytes left after the large piece. Two requests of 512 with
    // headers fit there, and the third opens another block.
    EXPECT_EQ(allocator.blockCount(), 3u);
    EXPECT_EQ(allocator.nextBlockSize(), 2048u) << "later blocks keep the new size";
}

TEST(FBlockAllocator, SplitsALargeFreePiece)
{
    FBlockAllocator allocator(4096);
    void* big = allocator.allocate(300);
    void* after = allocator.allocate(10);
    allocator.free(big);
    EXPECT_EQ(allocator.allocate(100), big) << "300 is above 2 x 100 + 24: the piece is split";
    // 300 - 100 - 12 leaves 188. That is below 2 x 150 + 24, so this request takes the whole
    // remainder and the next piece starts 188 + 12 = 200 bytes on.
    void* rest = allocator.allocate(150);
    EXPECT_EQ(distance(big, rest), 112) << "the remainder (188 bytes) follows the 100 taken";
    EXPECT_EQ(distance(rest, after), 200) << "the remainder reaches up to the next header";
}

TEST(FBlockAllocator, JoinsTwoNeighbouringFreePieces)
{
    FBlockAllocator allocator(4096);
    void* a = allocator.allocate(40);
    void* b = allocator.allocate(40);
    void* c = allocator.allocate(40);
    ASSERT_NE(c, nullptr);
    allocator.free(a);
    allocator.free(b);
    void* joined = allocator.allocate(80);
    // The second header becomes usable space in the joined piece, giving 92 bytes.
    EXPECT_EQ(joined, a) << "40 + 12 + 40 bytes hold 80";
    std::memset(joined, 0x33, 80);

    FBlockAllocator separated(4096);
    void* x = separated.allocate(40);
    void* y = separated.allocate(40);
    void* z = separated.allocate(40);
    separated.free(x);
    separated.free(z);
    EXPECT_NE(separated.allocate(80), x) << "a piece in use between them prevents the join";
    ASSERT_NE(y, nullptr);
}

TEST(FBlockAllocator, RefusesBadSizesAndIgnoresForeignPointers)
{
    FBlockAllocator allocator(64);
    EXPECT_EQ(allocator.allocate(0), nullptr);
    // This size plus the 12-byte header is exactly 2^32, which would wrap to 0 in 32 bits and look
    // like a tiny request.
    EXPECT_EQ(allocator.allocate(std::numeric_limits<std::uint32_t>::max() - 11), nullptr);

    void* piece = allocator.allocate(16);
    std::memset(piece, 0x44, 16);
    allocator.free(nullptr);
    const auto foreign = std::make_unique<std::uint8_t[]>(64);
    // Pointing to the middle leaves room within the array for the 12 bytes where a header would
    // be.
    allocator.free(foreign.get() + 32);
    int onStack = 0;
    allocator.free(&onStack);
    allocator.free(static_cast<std::uint8_t*>(piece) + 4); // inside a piece: no header there
    allocator.free(piece);
    allocator.free(piece); // freeing twice is harmless
    EXPECT_EQ(allocator.allocate(16), piece);
}

TEST(FBlockAllocator, TinyBlocksStillHoldAPieceAndItsHeader)
{
    FBlockAllocator allocator(1);
    void* piece = allocator.allocate(1);
    ASSERT_NE(piece, nullptr);
    static_cast<std::uint8_t*>(piece)[0] = 1;
    void* other = allocator.allocate(8);
    ASSERT_NE(other, nullptr);
    std::memset(other, 2, 8);
    // The 8-byte request needs 20 bytes with its header, so the block size of 1 cannot have been
    // kept.
    EXPECT_GE(allocator.nextBlockSize(), 20u);
}

TEST(FBlockAllocatorConcurrency, NoPieceIsHandedToTwoThreads)
{
    FBlockAllocator allocator(2048);
    // Both lambdas use the same allocator and take no lock, so keeping the pieces apart is up to
    // the allocator itself.
    EXPECT_TRUE(TestSupport::everyPieceIsExclusive(
        48, [&] { return allocator.allocate(48); }, [&](void* piece) { allocator.free(piece); }));
}
