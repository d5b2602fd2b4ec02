/*
 * Checks FStreamProxy, which shows a window of an inner stream as a stream of its own, with
 * positions counted from the window's start. Reads, writes and seeks are held inside the window,
 * and a proxy keeps its own position although several may share one inner stream. The fixture
 * supplies that inner stream and a separate copy of its bytes to compare with.
 */
#include "files/streams/FStreamProxy.h"

#include "core/base/ClassFactory.h"
#include "core/streaming/SeekMode.h"

#include "tests/files/StreamTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using TestSupport::contentOf;
using TestSupport::fillStream;
using TestSupport::readBytes;

namespace {

// 251 is prime, so the values repeat only after 251 bytes, and windows at 0, 100, 300 and 500
// begin with different ones: 0, 198, 92 and 237.
std::string numbered(std::size_t count)
{
    std::string bytes(count, '\0');
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(i * 7 % 251);
    return bytes;
}

// GoogleTest builds a new fixture for each test, so bytes written through a window in one test do
// not reach the next.
class FStreamProxyTest : public ::testing::Test {
protected:
    void SetUp() override { fillStream(m_inner, m_bytes); }

    std::string m_bytes = numbered(1000);
    FMemoryStream m_inner;
};

TEST_F(FStreamProxyTest, ACloneShowsTheSameWindowFromTheSamePosition)
{
    FStreamProxy proxy(&m_inner, 100, 50);
    EXPECT_EQ(readBytes(proxy, 10), m_bytes.substr(100, 10));
    const IPtr<CmObject> made = proxy.clone();
    ASSERT_TRUE(made && made->isA(FStreamProxy::kClassName));
    auto& clone = static_cast<FStreamProxy&>(*made);
    EXPECT_EQ(clone.tell(), 10);
    // The clone stands at 10 of 50, so a request for 80 yields the 40 bytes left, from inner
    // position 110 on.
    EXPECT_EQ(readBytes(clone, 80), m_bytes.substr(110, 40));
    // Each keeps its own position on the shared inner stream.
    EXPECT_EQ(readBytes(proxy, 5), m_bytes.substr(110, 5));
    std::int64_t size = 0;
    ASSERT_EQ(clone.getStreamSize(&size), kResultOk);
    EXPECT_EQ(size, 50);
    EXPECT_EQ(clone.getMetaClass(), &FStreamProxy::kMetaClass);
}

TEST_F(FStreamProxyTest, SizedWindowKeepsToItsBytes)
{
    FStreamProxy proxy(&m_inner, 100, 50);
    EXPECT_EQ(readBytes(proxy, 80), m_bytes.substr(100, 50));
    EXPECT_EQ(readBytes(proxy, 80), "");
    EXPECT_EQ(proxy.tell(), 50);
    // Targets are clamped to the range from 0 to the window's size, and the offset from the end is
    // added: 50 + 10 is held at 50, 50 - 10 gives 40.
    EXPECT_EQ(proxy.seek(10, kSeekFromEnd), 50);
    EXPECT_EQ(proxy.seek(-5, kSeekFromStart), 0);
    EXPECT_EQ(proxy.seek(-10, kSeekFromEnd), 40);
    EXPECT_EQ(readBytes(proxy, 80), m_bytes.substr(140, 10));
    EXPECT_EQ(proxy.seek(20, kSeekFromStart), 20);
    EXPECT_EQ(proxy.seek(5, kSeekFromCurrent), 25);
    // An unknown mode answers 0 here, not -1 as in FStreamCounter.
    EXPECT_EQ(proxy.seek(5, 9), 0);
    proxy.seek(30, kSeekFromStart);
    proxy.rewind();
    EXPECT_EQ(proxy.tell(), 0);

    std::int64_t size = 0;
    EXPECT_EQ(proxy.getStreamSize(&size), kResultOk);
    EXPECT_EQ(size, 50);
    EXPECT_EQ(proxy.setStreamSize(10), kNotImplemented);
}

TEST_F(FStreamProxyTest, UnsizedWindowRunsToTheInnerEnd)
{
    // Size 0 sets no fixed length: the window covers the 1000 - 300 = 700 bytes up to the inner
    // end.
    FStreamProxy proxy(&m_inner, 300, 0);
    EXPECT_EQ(proxy.seek(0, kSeekFromEnd), 700);
    EXPECT_EQ(proxy.seek(-10, kSeekFromEnd), 690);
    EXPECT_EQ(readBytes(proxy, 100), m_bytes.substr(990));
    proxy.rewind();
    EXPECT_EQ(readBytes(proxy, 1000), m_bytes.substr(300));
    std::int64_t size = 0;
    EXPECT_EQ(proxy.getStreamSize(&size), kResultOk);
    EXPECT_EQ(size, 700);
}

TEST_F(FStreamProxyTest, WindowsSharingAStreamKeepTheirPlaces)
{
    FStreamProxy first(&m_inner, 0, 500);
    FStreamProxy second(&m_inner, 500, 500);
    std::string fromFirst;
    std::string fromSecond;
    // The alternating reads pull the one inner stream back and forth, so a proxy that trusted the
    // inner position would return the other window's bytes.
    for (int i = 0; i < 50; ++i) {
        fromFirst += readBytes(first, 10);
        fromSecond += readBytes(second, 10);
    }
    EXPECT_EQ(fromFirst, m_bytes.substr(0, 500));
    EXPECT_EQ(fromSecond, m_bytes.substr(500, 500));
}

TEST_F(FStreamProxyTest, WritesStayInsideTheWindow)
{
    FStreamProxy proxy(&m_inner, 10, 5);
    // Five of the eight bytes fit; after that a full window answers 0, which is not the -1 of a
    // failure.
    EXPECT_EQ(proxy.writeRaw("ABCDEFGH", 8), 5);
    EXPECT_EQ(proxy.writeRaw("Z", 1), 0);
    std::string expected = m_bytes;
    expected.replace(10, 5, "ABCDE");
    EXPECT_EQ(contentOf(m_inner), expected);
}

TEST(FStreamProxy, WithoutInnerStreamEverythingFails)
{
    // Created by name, the proxy has no inner stream. The smart pointer holds the object that the
    // plain pointer below refers to.
    IPtr<FUnknown> made = ClassFactory::instance(true)->createByName("FStreamProxy");
    auto* proxy = castObject<FStreamProxy>(made);
    ASSERT_NE(proxy, nullptr);
    char byte = 0;
    EXPECT_EQ(proxy->readRaw(&byte, 1), -1);
    EXPECT_EQ(proxy->writeRaw(&byte, 1), -1);
    EXPECT_EQ(proxy->seek(0, kSeekFromStart), -1);
    EXPECT_EQ(proxy->tell(), -1);
    std::int64_t size = 0;
    EXPECT_EQ(proxy->getStreamSize(&size), kOperationFailed);
    EXPECT_TRUE(queryAs<ISizeableStream>(made));
    // With the second argument left out, isTypeOf also asks the base classes.
    EXPECT_TRUE(proxy->isTypeOf("FStream"));
}

} // namespace
