/*
 * Tests the parts of FNMonitor that need no real file events: the pattern lists that filter paths,
 * the choice of listeners for a change, and the end of the shared instance. Changes are made up as
 * messages and handed straight to handleMessage, and listeners are entered directly through
 * getListenerEntry, so the paths need not exist. Apart from the last test, each works on a monitor
 * of its own. The last one ends the shared instance for the whole process.
 */
#include "files/filesystem/FNMonitor.h"

#include "files/filesystem/FileSystemChange.h"
#include "tests/files/filesystem/MonitorTestSupport.h"

#include "core/text/String.h"

#include <gtest/gtest.h>

namespace {

using TestSupport::MonitorNotice;
using Kind = FileSystemChange::Kind;

// Builds the notice that handleMessage expects: the message ID marks it as a file system change,
// and the attribute carries the change object. The subject is given as a file even where a test
// passes a folder's path, so listeners are matched by path here.
IPtr<TestSupport::StandInMessage> changeMessage(Kind kind, const char16_t* subject)
{
    auto path = makeObject<FNPath>(subject, FPath::kFile);
    auto change = makeObject<FileSystemChange>(kind, path.get(), path.get(), nullptr);
    auto message = makeObject<TestSupport::StandInMessage>();
    static_cast<void>(message->setMessageID(FileSystemChange::kMessageID));
    static_cast<void>(message->setUnknown(FileSystemChange::kAttribute, static_cast<FObject*>(change.get())));
    return message;
}

TEST(FNMonitor, IgnorePatternsExceptionsAndTheirOrder)
{
    auto monitor = makeObject<FNMonitor>();
    EXPECT_TRUE(monitor->addIgnorePattern(u"*.tmp", true));
    EXPECT_TRUE(monitor->addIgnorePattern(u"*.log", false));
    EXPECT_TRUE(monitor->addExceptionPattern(u"*.tmp"));
    EXPECT_TRUE(monitor->addExceptionPattern(u"*keep*"));
    const struct {
        const char16_t* path;
        bool filtered;
    } cases[] = {
        { u"/a/b.tmp", true }, // a first ignore pattern wins over an exception
        { u"/a/B.TMP", true }, // patterns ignore case
        { u"/a/drop.log", true },
        { u"/a/keep.log", false }, // an exception wins over a second ignore pattern
        { u"/a/keep.txt", false },
        { u"/a/b.txt", false },
    };
    for (const auto& entry : cases)
        EXPECT_EQ(monitor->isFiltered(entry.path), entry.filtered) << String(entry.path).text8();
}

TEST(FNMonitor, APatternIsHeldOnceWhateverItsCase)
{
    auto monitor = makeObject<FNMonitor>();
    EXPECT_TRUE(monitor->addIgnorePattern(u"*.Tmp", true));
    // Adding and removing ignore case, while asking does not. The two lists are also separate:
    // *.TMP is refused here but accepted by the second list below, and removing *.tmp from the
    // first leaves that one in place.
    EXPECT_FALSE(monitor->addIgnorePattern(u"*.TMP", true));
    EXPECT_TRUE(monitor->hasIgnorePattern(u"*.Tmp", true));
    EXPECT_FALSE(monitor->hasIgnorePattern(u"*.TMP", true)) << "asking compares exactly";
    EXPECT_FALSE(monitor->hasIgnorePattern(u"*.Tmp", false)) << "the other list";
    EXPECT_TRUE(monitor->addIgnorePattern(u"*.TMP", false));
    monitor->removeIgnorePattern(u"*.tmp", true);
    EXPECT_FALSE(monitor->hasIgnorePattern(u"*.Tmp", true));
    EXPECT_TRUE(monitor->hasIgnorePattern(u"*.TMP", false));

    EXPECT_TRUE(monitor->addExceptionPattern(u"*Keep*"));
    EXPECT_FALSE(monitor->addExceptionPattern(u"*keep*"));
    EXPECT_TRUE(monitor->hasExceptionPattern(u"*Keep*"));
    monitor->removeExceptionPattern(u"*KEEP*");
    EXPECT_FALSE(monitor->hasExceptionPattern(u"*Keep*"));
    EXPECT_FALSE(monitor->addIgnorePattern(nullptr, true));
}

TEST(FNMonitor, PathPatternsMatchThePathLiterallyOrWhatLiesBelowIt)
{
    auto monitor = makeObject<FNMonitor>();
    String literal;
    // The name holds a star, a question mark and one backslash, all of which mean something in a
    // pattern. makePathPattern has to escape them, or aXXbYc would match as well.
    FNMonitor::makePathPattern(FPath(u"a*b?\\c", u"/music/", FPath::kFolder), false, literal);
    ASSERT_TRUE(monitor->addIgnorePattern(literal.text16(), true));
    EXPECT_TRUE(monitor->isFiltered(u"/music/a*b?\\c"));
    EXPECT_FALSE(monitor->isFiltered(u"/music/aXXbYc")) << "wildcard characters of the path stand for themselves";
    EXPECT_FALSE(monitor->isFiltered(u"/music/a*b?\\c/x"));

    String below;
    FNMonitor::makePathPattern(FNPath(u"/music/takes", FPath::kFolder), true, below);
    ASSERT_TRUE(monitor->addIgnorePattern(below.text16(), false));
    EXPECT_TRUE(monitor->isFiltered(u"/music/takes/one.wav"));
    EXPECT_TRUE(monitor->isFiltered(u"/music/takes/deep/two.wav"));
    // The folder's name is only a prefix of takes2, so the pattern must include the separator
    // after it.
    EXPECT_FALSE(monitor->isFiltered(u"/music/takes2/one.wav"));
}

TEST(FNMonitor, AFolderListenerIsToldOfWhatLiesInsideAFileListenerOfItsFile)
{
    auto monitor = makeObject<FNMonitor>();
    TestSupport::RecordingMonitorListener folderListener;
    TestSupport::RecordingMonitorListener fileListener;
    monitor->getListenerEntry(&folderListener, true)->addPath(FNPath(u"/A", FPath::kFolder));
    monitor->getListenerEntry(&fileListener, true)->addPath(FNPath(u"/A/x", FPath::kFile));

    // Only the first subject lies inside /A. The second is the folder itself, the third is
    // elsewhere, and /AB merely begins with the same letters. The result is true each time,
    // because it says that the message was a change notice, not that a listener was told.
    for (const char16_t* subject : { u"/A/x", u"/A", u"/B/y", u"/AB" })
        EXPECT_TRUE(monitor->handleMessage(*changeMessage(Kind::Modified, subject)));
    EXPECT_EQ(folderListener.told, (std::vector<MonitorNotice> { { Kind::Modified, "/A/x" } }));
    EXPECT_EQ(fileListener.told, (std::vector<MonitorNotice> { { Kind::Modified, "/A/x" } }));

    auto other = makeObject<TestSupport::StandInMessage>();
    static_cast<void>(other->setMessageID("Other"));
    EXPECT_FALSE(monitor->handleMessage(*other));
    auto empty = makeObject<TestSupport::StandInMessage>();
    static_cast<void>(empty->setMessageID(FileSystemChange::kMessageID));
    EXPECT_TRUE(monitor->handleMessage(*empty)) << "a notice without a change is taken";
}

// Removes another listener when it is told.
class RemovingListener : public FNMonitorListener {
public:
    RemovingListener(FNMonitor& monitor, FNMonitorListener& victim)
        : m_monitor(monitor)
        , m_victim(victim)
    { }
    void pathChanged(const FileSystemChange&) override
    {
        ++calls;
        // Runs in the middle of a delivery, while the monitor is going through its listeners. It
        // succeeds only once, as the victim has no entry after that, so a remover serves for a
        // single notice.
        EXPECT_TRUE(m_monitor.removeListener(&m_victim, nullptr));
    }
    int calls = 0;

private:
    FNMonitor& m_monitor;
    FNMonitorListener& m_victim;
};

TEST(FNMonitor, AListenerRemovedDuringADeliveryIsNotCalled)
{
    auto monitor = makeObject<FNMonitor>();
    TestSupport::RecordingMonitorListener victim;
    RemovingListener remover(*monitor, victim);
    // The remover must be entered before the victim. It is then told first, and the victim is gone
    // by the time its turn would come.
    monitor->getListenerEntry(&remover, true)->addPath(FNPath(u"/A", FPath::kFolder));
    monitor->getListenerEntry(&victim, true)->addPath(FNPath(u"/A", FPath::kFolder));
    EXPECT_TRUE(monitor->handleMessage(*changeMessage(Kind::Created, u"/A/new")));
    EXPECT_EQ(remover.calls, 1);
    EXPECT_TRUE(victim.told.empty());
    // With false the entry is only looked up and not created, so asking does not bring the
    // listener back.
    EXPECT_FALSE(monitor->getListenerEntry(&victim, false));
    EXPECT_FALSE(monitor->removeListener(&victim, nullptr)) << "it has no entry any more";
}

TEST(FNMonitor, NoMonitorIsMadeAfterTheTermProcedure)
{
    // Ending the shared instance cannot be undone within the process. When the tests are repeated
    // in one run, instance() already gives null here and the test is skipped.
    FNMonitor* first = FNMonitor::instance();
    if (!first)
        GTEST_SKIP() << "the term procedure ran before in this process (a repeated run)";
    EXPECT_EQ(FNMonitor::instance(), first);
    EXPECT_TRUE(FNMonitor::terminate());
    EXPECT_EQ(FNMonitor::instance(), nullptr);
}

} // namespace
