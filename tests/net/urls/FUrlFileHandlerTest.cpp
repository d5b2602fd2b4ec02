#include "net/urls/FUrlFileHandler.h"

#include "../../support/TemporaryFolder.h"

#include "files/filesystem/FNFileSystem.h"
#include "net/urls/FUrl.h"
#include "tests/files/filesystem/CreatePathCases.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

std::string readAll(FStream& stream, std::int32_t count)
{
    std::string bytes(std::size_t(count), '\0');
    const std::int64_t read = stream.readRaw(bytes.data(), count);
    bytes.resize(std::size_t(std::max<std::int64_t>(0, read)));
    return bytes;
}

class FUrlFileHandlerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        m_filePath = (m_folder.path() / "a b \xC3\xBC.txt").string();
        std::ofstream(m_filePath) << "content";
    }

    TestSupport::TemporaryFolder m_folder;
    std::string m_filePath;
};

// With URLs loaded, the file system makes paths of texts as it does without them.
TEST_F(FUrlFileHandlerTest, CreatePathReadsTextsAsWithoutTheNetworkLayer)
{
    TestSupport::expectCreatePathReadsTexts(*nativeFileSystem().asFileSystem3());
}

TEST_F(FUrlFileHandlerTest, OpensTheFileTheUrlNames)
{
    FUrl url("file://" + FUrl::escape(m_filePath));
    EXPECT_EQ(url.getFile(), m_filePath);
    ASSERT_TRUE(url.findHandler());
    FUrlHandler& handler = *url.getHandler();
    ASSERT_TRUE(handler.openStream());
    EXPECT_EQ(handler.getSize(), 7);
    EXPECT_EQ(readAll(*handler.getStream(), 16), "content");
    EXPECT_TRUE(handler.closeStream());
    EXPECT_EQ(handler.getStream(), nullptr);
    EXPECT_FALSE(handler.closeStream());
}

TEST_F(FUrlFileHandlerTest, FailsForWhatIsNoReadableFile)
{
    for (const std::string& file : { m_filePath + ".missing", m_folder.path().string(), std::string() }) {
        SCOPED_TRACE(file);
        FUrl url("file", "", 0, file);
        ASSERT_TRUE(url.findHandler());
        EXPECT_FALSE(url.getHandler()->openStream());
        EXPECT_EQ(url.getHandler()->getStream(), nullptr);
    }
}

TEST_F(FUrlFileHandlerTest, TheFileLayerOpensUrlsLikeFiles)
{
    FUrl local("file", "", 0, m_filePath);
    FStream* stream = nativeFileSystem().openStream(&local, FFileSystem::kModeRead, nullptr);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(readAll(*stream, 16), "content");
    EXPECT_TRUE(nativeFileSystem().closeStream(stream));

    // A scheme without a handler opens nothing.
    FUrl unknown("gopher", "host1", 70, "x");
    EXPECT_EQ(nativeFileSystem().openStream(&unknown, FFileSystem::kModeRead, nullptr), nullptr);
}

} // namespace
