#pragma once

#include "files/filesystem/FNFileSystem.h"
#include "files/filesystem/FileSystemChange.h"
#include "files/messages/FMessage.h"
#include "files/messages/Messenger.h"
#include "files/paths/FNPath.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace TestSupport {

// One posted "PathChanged" notice, as texts.
struct Notice {
    FileSystemChange::Kind kind;
    std::string path;
    std::string otherPath;
};

// Records what is posted instead of delivering it.
class RecordingMessenger : public IMessenger {
public:
    void post(CmObject&, IPtr<FMessage> message, bool, std::int32_t) override
    {
        auto* change = static_cast<FileSystemChange*>(message->getObject(FileSystemChange::kAttribute));
        if (!message->isMessageID(FileSystemChange::kMessageID) || !change)
            return;
        notices.push_back({ change->getKind(), textOf(change->getPath()), textOf(change->getOtherPath()) });
    }
    static std::string textOf(const FNPath* path) { return path ? path->getPosixText() : std::string(); }

    std::vector<Notice> notices;
};

// A private folder made for the test and removed after it, with the messenger installed meanwhile.
class NativeFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_folder.path().empty());
        root = m_folder.path().string();
        installGlobalMessenger(&messenger);
    }
    void TearDown() override { installGlobalMessenger(nullptr); }
    // A native path below the folder.
    [[nodiscard]] FNPath pathTo(const std::string& relative, std::int16_t kind = FPath::kFile) const
    {
        FNPath path(kind);
        path.setPosixPath((root + "/" + relative).c_str());
        return path;
    }
    [[nodiscard]] std::string at(const std::string& relative) const { return root + "/" + relative; }

    std::string root;
    RecordingMessenger messenger;
    FNFileSystem& fileSystem = nativeFileSystem();

private:
    TestSupport::TemporaryFolder m_folder;
};

} // namespace TestSupport
