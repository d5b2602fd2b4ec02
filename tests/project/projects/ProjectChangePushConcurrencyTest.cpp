#include "core/threads/SystemTime.h"
#include "project/tracks/ITempoTrackImpl.h"
#include "tests/project/projects/ProjectsTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using namespace ProjectsTest;
using RemoteVUX::IProjectImpl;
using RemoteVUX::IProjectObjectImpl;
using Clock = std::chrono::steady_clock;

namespace {

// A host dependent of an adapter (as a client's remote dependent is): notes when it is told.
class RecordingDependent final : public FObject {
    DECLARE_FOBJECT_CLASS(RecordingDependent, FObject, "RecordingDependent")
    DECLARE_FOBJECT_REFCOUNT(FObject)

    using FObject::update;
    void update(FUnknown*, std::int32_t message) override
    {
        if (message != kMessageChanged)
            return;
        std::lock_guard locked(m_lock);
        m_times.push_back(Clock::now());
    }
    [[nodiscard]] std::size_t count() const
    {
        std::lock_guard locked(m_lock);
        return m_times.size();
    }
    [[nodiscard]] std::vector<Clock::time_point> times() const
    {
        std::lock_guard locked(m_lock);
        return m_times;
    }

private:
    mutable std::mutex m_lock;
    std::vector<Clock::time_point> m_times;
};

class ProjectChangePushConcurrency : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        m_project = IProjectImpl::create(hostProject("P1"), hostClasses());
        // The two plain tracks; the tempo track's adapter comes from the project.
        for (std::size_t index = 0; index < 2; ++index)
            m_tracks.push_back(IProjectObjectImpl::createAdapter(hostProject("P1")->object().children()[index].get()));
    }
    void TearDown() override
    {
        for (std::size_t index = 0; index < m_tracks.size() && index < m_dependents.size(); ++index)
            m_tracks[index]->removeHostDependent(m_dependents[index].get());
        if (m_projectDependent)
            m_project->removeHostDependent(m_projectDependent.get());
        if (m_tempo)
            m_tempo->removeHostDependent(m_tempoDependent.get());
        m_tempo = nullptr;
        m_tracks.clear();
        m_project->prepareRemoval();
        Services::runMainThreadPass();
        m_project = nullptr;
        HostFixture::TearDown();
    }

    // Each track followed by a dependent of its own (attaching it through the project).
    void followTracks()
    {
        for (IPtr<IProjectObjectImpl>& track : m_tracks) {
            m_dependents.push_back(makeObject<RecordingDependent>());
            track->addHostDependent(m_dependents.back().get());
        }
        Services::runMainThreadPass(); // the push is registered on the main thread
    }
    RecordingDependent& followProject()
    {
        m_projectDependent = makeObject<RecordingDependent>();
        m_project->addHostDependent(m_projectDependent.get());
        Services::runMainThreadPass();
        return *m_projectDependent.get();
    }
    // Sets the host's change flags of the project and its tracks, then tells the project's change.
    void change(std::uint32_t project, std::uint32_t firstTrack, std::uint32_t secondTrack = 0)
    {
        HostProjectObject& object = hostProject("P1")->object();
        object.changeFlags = project;
        object.children()[0]->changeFlags = firstTrack;
        object.children()[1]->changeFlags = secondTrack;
        static_cast<void>(host().getUpdateHandler().triggerUpdates(static_cast<IHostProject*>(hostProject("P1")), 1));
    }
    // Waits until the dependent was told count times; whether it was within the time.
    static bool waitForCount(
        const RecordingDependent& dependent, std::size_t count, std::chrono::milliseconds within = 3s)
    {
        const auto deadline = Clock::now() + within;
        while (Clock::now() < deadline) {
            if (dependent.count() >= count)
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return dependent.count() >= count;
    }

    IPtr<IProjectImpl> m_project;
    std::vector<IPtr<IProjectObjectImpl>> m_tracks;
    std::vector<IPtr<RecordingDependent>> m_dependents;
    IPtr<RecordingDependent> m_projectDependent;
    IPtr<RemoteVUX::ITempoTrackImpl> m_tempo;
    IPtr<RecordingDependent> m_tempoDependent;
};

} // namespace

// Following a track attaches it to its project, which alone follows the host project and pushes;
// when the last track lets go, the push goes too.
TEST_F(ProjectChangePushConcurrency, TracksAttachThroughTheirProject)
{
    EXPECT_FALSE(m_project->isTimerRegistered());
    followTracks();
    EXPECT_EQ(m_project->attachedCount(), 2u);
    EXPECT_TRUE(m_project->isTimerRegistered());
    EXPECT_TRUE(m_project->isAttached());
    EXPECT_FALSE(m_tracks[0]->isAttached()) << "a track does not follow the host itself";
    EXPECT_EQ(host().getUpdateHandler().countDependents(), 1u) << "one host registration for the whole project";
    for (IPtr<IProjectObjectImpl>& track : m_tracks)
        track->detachFromHost();
    EXPECT_EQ(m_project->attachedCount(), 0u);
    Services::runMainThreadPass();
    EXPECT_FALSE(m_project->isTimerRegistered());
    m_tracks[0]->attachToHost(nullptr);
    Services::runMainThreadPass();
    EXPECT_TRUE(m_project->isTimerRegistered()) << "the next attach registers the push again";
}

// Notices every 100 ms for a second deliver nothing during the burst and the change exactly once
// after it, not before 250 ms after the last notice; each changed track once, the unchanged none.
TEST_F(ProjectChangePushConcurrency, ABurstOfNoticesIsDeliveredOnceAfterIt)
{
    followTracks();
    const auto start = Clock::now();
    Clock::time_point lastNotice;
    for (int notice = 0; notice <= 10; ++notice) {
        std::this_thread::sleep_until(start + notice * 100ms);
        EXPECT_EQ(m_dependents[0]->count(), 0u) << "delivered during the burst, before notice " << notice;
        change(0, 1);
        lastNotice = Clock::now();
    }
    ASSERT_TRUE(waitForCount(*m_dependents[0], 1));
    std::this_thread::sleep_for(600ms); // two more push intervals: nothing further comes
    const auto times = m_dependents[0]->times();
    ASSERT_EQ(times.size(), 1u);
    EXPECT_GE(times[0] - lastNotice, 250ms);
    EXPECT_EQ(m_dependents[1]->count(), 0u) << "an unchanged track is not delivered";
}

// A track flagged "changed, not content" is delivered, and the project's own flags are still read;
// a content change leaves them unread.
TEST_F(ProjectChangePushConcurrency, ChangedButNotContentStillReadsTheProject)
{
    followTracks();
    RecordingDependent& project = followProject();
    change(1, IProjectImpl::kNotContentFlag);
    ASSERT_TRUE(waitForCount(*m_dependents[0], 1));
    ASSERT_TRUE(waitForCount(project, 1)) << "the project's own change is delivered";

    change(1, 1, IProjectImpl::kNotContentFlag);
    ASSERT_TRUE(waitForCount(*m_dependents[0], 2));
    ASSERT_TRUE(waitForCount(*m_dependents[1], 1));
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(project.count(), 1u) << "after a content change the project's own flags are not read";
}

// A change notice of another object moves the push but starts no scan.
TEST_F(ProjectChangePushConcurrency, AnotherObjectsNoticeMarksNothing)
{
    followTracks();
    hostProject("P1")->object().children()[0]->changeFlags = 1;
    m_project->update(static_cast<IHostProjectObject*>(hostProject("P1")->object().children()[0].get()), 1);
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(m_dependents[0]->count(), 0u);
    EXPECT_FALSE(m_tracks[0]->isDirty());
}

// A tempo track whose host reports a tempo change is delivered and counts as a content change:
// the project's own flags are then not read.
TEST_F(ProjectChangePushConcurrency, AChangedTempoTrackCounts)
{
    auto tempo = IPtr<RemoteVUX::ITempoTrack>::adopt(m_project->getTempoTrack());
    m_tempo = IPtr<RemoteVUX::ITempoTrackImpl>(castObject<RemoteVUX::ITempoTrackImpl>(tempo.get()));
    ASSERT_NE(m_tempo, nullptr);
    m_tempoDependent = makeObject<RecordingDependent>();
    m_tempo->addHostDependent(m_tempoDependent.get());
    Services::runMainThreadPass();
    EXPECT_EQ(m_project->attachedCount(), 1u);
    RecordingDependent& project = followProject();

    hostProject("P1")->tempoTrack().changeTempo(90.0);
    change(1, 0);
    ASSERT_TRUE(waitForCount(*m_tempoDependent, 1));
    std::this_thread::sleep_for(600ms);
    EXPECT_EQ(project.count(), 0u) << "a tempo change is a content change";

    hostProject("P1")->tempoTrack().clearTempoChanged();
    change(1, 0);
    ASSERT_TRUE(waitForCount(project, 1)) << "without it the project's own change is delivered";
    EXPECT_EQ(m_tempoDependent->count(), 1u);
}
