/*
 * Checks the buffered stream over a real file opened in direct mode, where transfers follow the
 * file stream's block size. One test covers how a requested block size is adjusted, the other that
 * a file written in whole blocks still ends at its exact length. Each test gets its own temporary
 * file from the fixture.
 */
#include "files/streams/FBufferedStream.h"

#include "core/streaming/SeekMode.h"
#include "files/filesystem/FFileSystem.h"
#include "files/streams/FFileStream.h"
#include "files/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// A direct-mode file stream with a block size of its own, over a private temporary file.
class FBufferedStreamFileTest : public ::testing::Test {
protected:
    static constexpr std::int32_t kFileBlockSize = 16384;

    void SetUp() override
    {
        char pattern[] = "/tmp/buffered-file-XXXXXX";
        // mkstemp writes the chosen name into the array, so the pattern must be modifiable and is
        // copied only afterwards.
        const int descriptor = ::mkstemp(pattern);
        ASSERT_GE(descriptor, 0);
        m_path = pattern;
        m_file = makeObject<FFileStream>(FFileSystem::kModeReadWrite | FFileSystem::kModeDirect);
        m_file->attachDescriptor(descriptor, kFileBlockSize);
    }
    void TearDown() override { std::filesystem::remove(m_path); }

    std::string m_path;
    IPtr<FFileStream> m_file;
};

TEST_F(FBufferedStreamFileTest, BlockSizeFollowsTheFileStreamsOwn)
{
    struct Case {
        std::uint32_t requested;
        std::uint32_t expected;
    };
    // Sizes up to 16384 give 16384. 20000 is no multiple of it and also gives 16384, while 32768,
    // twice the size, is kept.
    const Case cases[] = { { 4096, 16384 }, { 16384, 16384 }, { 20000, 16384 }, { 32768, 32768 }, { 0, 16384 } };
    for (const Case& c : cases)
        EXPECT_EQ(FBufferedStream::adjustBlockSize(m_file.get(), c.requested), c.expected) << c.requested;

    FMemoryStream memory;
    EXPECT_EQ(FBufferedStream::adjustBlockSize(&memory, 5000), 5000u);
    EXPECT_EQ(FBufferedStream::adjustBlockSize(nullptr, 5000), 5000u);
    // Opened without direct mode, so the requested size passes unchanged, as it does for a memory
    // stream or null.
    auto buffered = makeObject<FFileStream>(FFileSystem::kModeRead);
    EXPECT_EQ(FBufferedStream::adjustBlockSize(buffered.get(), 5000), 5000u);
}

TEST_F(FBufferedStreamFileTest, CreatedStreamWritesTheFileToItsExactSize)
{
    {
        // The inner scope destroys the stream before the size is checked, since the end of its
        // life is when the last data must reach the file.
        IPtr<FBufferedStream> stream = FBufferedStream::create(m_file.get(), 4096);
        ASSERT_TRUE(stream);
        EXPECT_EQ(stream->getBlockSize(), 16384u);
        EXPECT_EQ(stream->seek(20000, kSeekFromStart), 20000);
        EXPECT_EQ(stream->writeRaw("tail", 4), 4);
        EXPECT_TRUE(stream->isOk());
    }
    // 20000 + 4 bytes; two whole blocks would have left 32768.
    EXPECT_EQ(std::filesystem::file_size(m_path), 20004u);
    static_cast<void>(m_file->close());
}

} // namespace
