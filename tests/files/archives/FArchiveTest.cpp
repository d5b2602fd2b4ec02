/*
 * Checks how FArchive keeps a status, a list of errors and an error handler in step, and how
 * checkStream turns a failed stream into a status. The first tests run on an archive over a null
 * stream, where errors enter through reportError alone. The last one makes a real memory stream
 * fail under an FSimpleArchive. ErrorLog sits at the far end and records what the handler is told.
 */
#include "files/archives/FArchive.h"

#include "files/archives/FSimpleArchive.h"
#include "files/streams/FMemoryStream.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Keeps every code in order of arrival, repeats included, so it can be compared with the archive's
// own list, which drops repeats.
class ErrorLog : public IArchiveErrorHandler {
public:
    void report(std::int32_t code, std::int32_t detail) override
    {
        codes.push_back(code);
        EXPECT_EQ(detail, 0);
    }
    std::vector<std::int32_t> codes;
};

// An archive over no stream: only the error bookkeeping is there to use.
class StreamlessArchive : public FArchive {
public:
    explicit StreamlessArchive(IArchiveErrorHandler* log)
        : FArchive(nullptr, kReading, log)
    { }
    // The signature demands a reference, so a spare stream is returned although the base was given
    // nullptr.
    FStreamer& getStreamer() override { return m_unused; }
    bool writeObject(const CmObject*, bool) override { return false; }
    IPtr<CmObject> readObject(const char*, bool) override { return {}; }
    bool writeClass(const MetaClass&) override { return false; }
    const MetaClass* readClass(std::int32_t&, std::int16_t&) override { return nullptr; }

private:
    FMemoryStream m_unused;
};

struct ReportCase {
    std::vector<std::int32_t> reported;
    std::int32_t status;
    std::vector<std::int32_t> errors;
};

TEST(FArchive, ReportedCodesSetTheStatusListOnceAndTellTheHandlerEachTime)
{
    // In the third row -99 arrives twice: the list holds it once, at its first place, while the
    // handler hears three calls. In the last row the status stays -100 although -99 comes later.
    const ReportCase cases[] = {
        { { -97, -97 }, -97, { -97 } },
        { { -100, -97 }, -100, { -100, -97 } },
        { { -99, -97, -99 }, -99, { -99, -97 } },
        { { -97, -100, -99 }, -100, { -97, -100, -99 } },
    };
    for (const auto& testCase : cases) {
        ErrorLog log;
        StreamlessArchive archive(&log);
        for (std::int32_t code : testCase.reported)
            archive.reportError(code);
        EXPECT_EQ(archive.getStatus(), testCase.status);
        EXPECT_EQ(archive.getErrors(), testCase.errors);
        EXPECT_EQ(log.codes, testCase.reported);
    }
}

TEST(FArchive, ClearStatusNeverClearsAStreamFailure)
{
    StreamlessArchive archive(nullptr);
    archive.reportError(FArchive::kBadValue);
    archive.clearStatus();
    EXPECT_EQ(archive.getStatus(), 0);
    archive.reportError(FArchive::kStreamFailure);
    archive.clearStatus();
    EXPECT_EQ(archive.getStatus(), FArchive::kStreamFailure);
}

TEST(FArchive, CheckStreamWithoutAStreamKeepsTheStatus)
{
    ErrorLog log;
    StreamlessArchive archive(&log);
    EXPECT_EQ(archive.checkStream(), 0);
    archive.reportError(FArchive::kWrongObject);
    EXPECT_EQ(archive.checkStream(), FArchive::kWrongObject);
    EXPECT_EQ(log.codes, std::vector<std::int32_t> { FArchive::kWrongObject });
}

TEST(FArchive, AFailedStreamIsReportedOnce)
{
    // Memory that cannot grow: a write past its end fails the stream.
    char memory[2] {};
    FMemoryStream stream(memory, sizeof memory);
    ErrorLog log;
    FSimpleArchive archive(stream, FArchive::kWriting, {}, &log);
    EXPECT_EQ(archive.checkStream(), 0);
    // Eight bytes do not fit into two, so this write puts the stream into its failed state.
    EXPECT_FALSE(stream.writeInt64(1));
    ASSERT_FALSE(stream.isOk());
    EXPECT_EQ(archive.checkStream(), FArchive::kStreamFailure);
    // Asking again gives the same status but must not call the handler a second time.
    EXPECT_EQ(archive.checkStream(), FArchive::kStreamFailure);
    EXPECT_EQ(log.codes, std::vector<std::int32_t> { FArchive::kStreamFailure });
}

} // namespace
