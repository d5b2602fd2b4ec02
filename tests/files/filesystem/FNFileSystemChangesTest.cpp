/*
 * Checks how the native file system passes path changes on to its listeners. A change travels as
 * an object inside a message; handleMessage unpacks it and calls the listeners in the order they
 * were added, and returns false for a message it cannot use. The tests build such messages by hand
 * and hand them over directly, so no messenger is needed. The later ones alter the listener list
 * or send another message from within a callback, which a delivery must withstand.
 */
#include "files/filesystem/FNFileSystem.h"

#include "files/filesystem/FileSystemChange.h"
#include "files/paths/FNPath.h"

#include "core/text/String.h"
#include "tests/files/MessagingStandIns.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ChangeListener = FNFileSystem::ChangeListener;

// Keeps one entry per call in each of four parallel vectors, so the same index describes the same
// change. onChange runs last, so a callback already sees the current call counted in kinds.
class Recorder : public ChangeListener {
public:
    void changed(const DuoMedia::FileSysChange& change) override
    {
        kinds.push_back(change.kind);
        paths.push_back(textOf(change.path.get()));
        others.push_back(textOf(change.otherPath.get()));
        subjects.push_back(textOf(change.subject.get()));
        if (onChange)
            onChange();
    }
    // A missing path is kept as an empty string, which lets the vectors stay the same length.
    static std::string textOf(IPath2* path) { return path ? FNPath(path).getPosixText() : std::string(); }

    std::vector<std::int32_t> kinds;
    std::vector<std::string> paths;
    std::vector<std::string> others;
    std::vector<std::string> subjects;
    std::function<void()> onChange;
};

using TestSupport::StandInMessage;

IPtr<StandInMessage> messageWithID(const char* id)
{
    auto message = makeObject<StandInMessage>();
    static_cast<void>(message->setMessageID(id));
    return message;
}

IPtr<StandInMessage> changeMessage(std::int32_t kind, const char16_t* path, const char16_t* other)
{
    // The first path is given twice, as the path and as the subject of the change, so tests expect
    // both to read the same. The second stays null when there is no other path.
    auto first = adopt(new FNPath(path, FPath::kFile));
    auto second = other ? adopt(new FNPath(other, FPath::kFile)) : IPtr<FNPath>();
    auto change = adopt(new FileSystemChange(kind, first.get(), first.get(), second.get()));
    auto message = messageWithID(FileSystemChange::kMessageID);
    static_cast<void>(message->setUnknown(FileSystemChange::kAttribute, static_cast<FObject*>(change.get())));
    return message;
}

// A file system of the test's own, so that listeners never leak into the process-wide one.
class ChangeListeners : public ::testing::Test {
protected:
    IPtr<FNFileSystem> fileSystem = adopt(new FNFileSystem);
};

TEST_F(ChangeListeners, APathChangedMessageReachesEveryListenerInOrderWithItsPaths)
{
    Recorder first;
    Recorder second;
    std::vector<int> order;
    first.onChange = [&] { order.push_back(1); };
    second.onChange = [&] { order.push_back(2); };
    fileSystem->addChangeListener(&first);
    fileSystem->addChangeListener(&second);
    // Adding the first listener again neither calls it twice nor moves it behind the second.
    fileSystem->addChangeListener(&first);

    EXPECT_TRUE(fileSystem->handleMessage(*changeMessage(FileSystemChange::kRenamed, u"/new.txt", u"/old.txt")));
    EXPECT_EQ(order, (std::vector<int> { 1, 2 })) << "a listener added twice is called once";
    ASSERT_EQ(first.kinds.size(), 1u);
    EXPECT_EQ(first.kinds[0], FileSystemChange::kRenamed);
    EXPECT_EQ(first.paths[0], "/new.txt");
    EXPECT_EQ(first.others[0], "/old.txt");
    EXPECT_EQ(first.subjects[0], "/new.txt");
}

TEST_F(ChangeListeners, UnknownKindsArriveAsZeroAndOtherMessagesAreNotHandled)
{
    Recorder listener;
    fileSystem->addChangeListener(&listener);
    // 17 is not a kind the file system knows. The change is still delivered, with its kind turned
    // into 0.
    EXPECT_TRUE(fileSystem->handleMessage(*changeMessage(17, u"/a", nullptr)));
    ASSERT_EQ(listener.kinds.size(), 1u);
    EXPECT_EQ(listener.kinds[0], 0);
    EXPECT_EQ(listener.others[0], "");

    EXPECT_FALSE(fileSystem->handleMessage(*messageWithID("SomethingElse")));
    // The ID is right but no change object is attached, so the message counts as not handled and
    // no listener is called.
    EXPECT_FALSE(fileSystem->handleMessage(*messageWithID(FileSystemChange::kMessageID)));
    EXPECT_EQ(listener.kinds.size(), 1u);
}

TEST_F(ChangeListeners, AListenerRemovedDuringADeliveryIsNotCalledAgainAndIsFreedAfterwards)
{
    Recorder remover;
    Recorder removed;
    remover.onChange = [&] {
        // Removes only on the first call. On the second delivery kinds already holds 2 entries, so
        // the listener that was added again stays and is called.
        if (remover.kinds.size() == 1)
            fileSystem->removeChangeListener(&removed);
    };
    fileSystem->addChangeListener(&remover);
    fileSystem->addChangeListener(&removed);
    EXPECT_TRUE(fileSystem->handleMessage(*changeMessage(FileSystemChange::kCreated, u"/a", nullptr)));
    // The remover was added first, so the other listener was still waiting for its turn in this
    // very delivery when it was taken out.
    EXPECT_TRUE(removed.kinds.empty());

    // Freed: adding it again makes it a listener once more.
    fileSystem->addChangeListener(&removed);
    EXPECT_TRUE(fileSystem->handleMessage(*changeMessage(FileSystemChange::kCreated, u"/a", nullptr)));
    EXPECT_EQ(removed.kinds.size(), 1u);
    EXPECT_EQ(remover.kinds.size(), 2u);
}

TEST_F(ChangeListeners, ANoticeCausedDuringADeliveryIsNotDeliveredInsideIt)
{
    Recorder listener;
    int nested = 0;
    listener.onChange = [&] {
        // The counter lets only the first call send another message. Without it, a file system
        // that did deliver inside a delivery would call this function without end.
        if (nested++ == 0)
            (void)fileSystem->handleMessage(*changeMessage(FileSystemChange::kDeleted, u"/b", nullptr));
    };
    fileSystem->addChangeListener(&listener);
    EXPECT_TRUE(fileSystem->handleMessage(*changeMessage(FileSystemChange::kCreated, u"/a", nullptr)));
    // Only the outer change has arrived, even after the outer handleMessage has returned.
    EXPECT_EQ(listener.kinds, (std::vector<std::int32_t> { FileSystemChange::kCreated }));
}

TEST_F(ChangeListeners, WithoutAMessengerNothingIsPostedAndNothingFails)
{
    Recorder listener;
    fileSystem->addChangeListener(&listener);
    FNPath path(u"/nowhere/x", FPath::kFile);
    // notifyChange does not call listeners directly: they hear of a change only when a message
    // comes back through handleMessage.
    fileSystem->notifyChange(FileSystemChange::kCreated, &path, nullptr);
    EXPECT_TRUE(listener.kinds.empty());
}

} // namespace
