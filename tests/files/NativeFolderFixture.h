#pragma once

#include "files/filesystem/FNFileSystem.h"
#include "files/filesystem/FileSystemChange.h"
#include "files/paths/FNPath.h"
#include "tests/files/MessagingStandIns.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

// One posted "PathChanged" notice, as texts.
struct Notice {
    std::int32_t kind;
    std::string path;
    std::string otherPath;
};

// Records the posted "PathChanged" notices instead of delivering them.
class NoticeRecorder {
public:
    std::vector<Notice> notices;

    void record(IMessage2& message)
    {
        const auto* change = castObject<FileSystemChange>(message.getUnknown(FileSystemChange::kAttribute));
        if (message.isMessageID(FileSystemChange::kMessageID) && change)
            notices.push_back({ change->getKind(), textOf(change->getPath()), textOf(change->getOtherPath()) });
    }

private:
    static std::string textOf(const FNPath* path) { return path ? path->getPosixText() : std::string(); }
};

// A private folder made for the test and removed after it, with the messenger installed meanwhile.
class NativeFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        root = m_folder.path().string();
    }
    // A native path below the folder.
    [[nodiscard]] FNPath pathTo(const std::string& relative, std::int16_t kind = FPath::kFile) const
    {
        FNPath path(kind);
        path.setPosixPath((root + "/" + relative).c_str());
        return path;
    }
    [[nodiscard]] std::string at(const std::string& relative) const { return root + "/" + relative; }

    std::string root;
    NoticeRecorder messenger;
    FNFileSystem& fileSystem = nativeFileSystem();

private:
    TestSupport::TemporaryFolder m_folder;
    RecordingMessenger m_recordingMessenger { [this](CmObject*, IMessage2& message) { messenger.record(message); } };
    MessagingScope m_messaging { m_recordingMessenger };
};

} // namespace TestSupport
