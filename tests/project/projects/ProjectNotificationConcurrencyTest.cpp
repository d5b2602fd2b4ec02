#include "tests/project/projects/ProjectsTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace ProjectsTest;
using RemoteVUX::IProjectImpl;
using RemoteVUX::IProjectInformationImpl;
using Notices = std::vector<std::string>;

namespace {

class ProjectNotificationConcurrency : public HostFixture {
protected:
    void SetUp() override
    {
        HostFixture::SetUp();
        m_information = makeInformation();
        ASSERT_NE(m_information, nullptr);
    }
    void TearDown() override
    {
        m_information = nullptr;
        HostFixture::TearDown();
    }

    IProjectInformationImpl& information() { return *m_information.get(); }
    RemoteVUX::ProjectNotification& notification() { return *m_information->getNotification(); }
    // Waits until the notices of all sinks are out.
    void settle() { EXPECT_TRUE(notification().notices().waitIdle(5s)); }

private:
    IPtr<IProjectInformationImpl> m_information;
};

std::string activeName(IProjectInformationImpl& information)
{
    auto project = IPtr<RemoteVUX::IProject>::adopt(information.getActiveProject());
    auto* adapter = castObject<IProjectImpl>(project.get());
    if (!adapter)
        return "none";
    IPtr<IHostProject> host = adapter->hostProject();
    auto* ours = dynamic_cast<HostProject*>(host.get());
    return ours ? ours->getName() : "gone";
}

} // namespace

// The host's notices reach a registered sink in order, with the project's adapter; removing the
// active project deactivates it before the removal, and then no project is active.
TEST_F(ProjectNotificationConcurrency, SinksHearProjectsComeActivateAndGo)
{
    IPtr<RecordingSink> sink = makeSink();
    information().addNotification(sink.get());
    EXPECT_EQ(projects().add("P2"), "project P2 added");
    EXPECT_EQ(projects().activate("P2"), "project P2 activated");
    settle();
    EXPECT_EQ(activeName(information()), "P2");
    IPtr<RemoteVUX::IProject> p2 = sink->lastProject();
    EXPECT_EQ(projects().remove("P2"), "project P2 removed");
    settle();
    EXPECT_EQ(
        sink->notices(), (Notices { "added P2", "deactivated P1", "activated P2", "deactivated gone", "removed gone" }))
        << "the active project is let go of the host before its clients hear of the removal";
    EXPECT_EQ(activeName(information()), "none");
    EXPECT_EQ(sink->lastProject(), p2) << "every notice of P2 carries its one adapter";
    EXPECT_EQ(information().getProjectCount(), 1);
}

// A project removed while not active stays with its host project until every client had its
// notice; then it is let go.
TEST_F(ProjectNotificationConcurrency, AnInactiveProjectGoesAfterItsClientsHeard)
{
    static_cast<void>(projects().add("P2"));
    IPtr<RecordingSink> sink = makeSink();
    information().addNotification(sink.get());
    auto project = IPtr<RemoteVUX::IProject>::adopt(information().getProject(1));
    auto* adapter = castObject<IProjectImpl>(project.get());
    ASSERT_NE(adapter, nullptr);
    sink->holdIn("removed");
    static_cast<void>(projects().remove("P2"));
    ASSERT_TRUE(sink->waitFor(1));
    EXPECT_EQ(sink->notices(), Notices { "removed P2" }) << "the client hears while the project still has its host";
    EXPECT_NE(adapter->getHostProject(), nullptr);
    sink->letGo();
    settle();
    EXPECT_EQ(adapter->getHostProject(), nullptr);
    EXPECT_EQ(activeName(information()), "P1");
}

// A notice about a project the plug-in never saw makes its adapter first.
TEST_F(ProjectNotificationConcurrency, AnUnknownProjectGetsItsAdapterFirst)
{
    IPtr<RecordingSink> sink = makeSink();
    information().addNotification(sink.get());
    auto stranger = HostRef<HostProject>::adopt(new HostProject("P9"));
    const std::size_t before = notification().projectCount();
    notification().projectAdded(stranger.get());
    EXPECT_EQ(notification().projectCount(), before + 1);
    notification().projectRemoved(stranger.get());
    settle();
    EXPECT_EQ(sink->notices(), (Notices { "added P9", "removed P9" }));
    EXPECT_EQ(notification().projectCount(), before);
}

// A sink registered twice hears every notice twice; one removal leaves one registration; the
// host's fifth operation changes nothing.
TEST_F(ProjectNotificationConcurrency, ASinkRegisteredTwiceHearsTwice)
{
    IPtr<RecordingSink> sink = makeSink();
    information().addNotification(sink.get());
    information().addNotification(sink.get());
    static_cast<void>(projects().add("P2"));
    settle();
    EXPECT_EQ(sink->notices(), (Notices { "added P2", "added P2" }));
    information().removeNotification(sink.get());
    EXPECT_EQ(notification().hostOperation5(), 0);
    static_cast<void>(projects().add("P3"));
    settle();
    EXPECT_EQ(sink->notices(), (Notices { "added P2", "added P2", "added P3" }));
    information().removeNotification(sink.get());
    static_cast<void>(projects().add("P4"));
    settle();
    EXPECT_EQ(sink->notices().size(), 3u) << "no registration is left";
}

// A sink that does not answer holds up neither the host's thread nor the other sinks; its own
// notices follow in order once it answers.
TEST_F(ProjectNotificationConcurrency, ASilentSinkStallsNobodyElse)
{
    IPtr<RecordingSink> silent = makeSink();
    IPtr<RecordingSink> other = makeSink();
    information().addNotification(silent.get());
    information().addNotification(other.get());
    silent->holdIn("added");
    const auto start = std::chrono::steady_clock::now();
    static_cast<void>(projects().add("P2"));
    static_cast<void>(projects().activate("P2"));
    static_cast<void>(projects().add("P3"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 1s) << "the host's thread never waits for a client";
    ASSERT_TRUE(other->waitFor(4));
    EXPECT_EQ(other->notices(), (Notices { "added P2", "deactivated P1", "activated P2", "added P3" }));
    ASSERT_TRUE(silent->waitFor(1)); // its own thread may reach the held call after the other's four
    EXPECT_EQ(silent->notices(), Notices { "added P2" });
    EXPECT_EQ(projects().status(), "projects: 3, active P2, sinks 1");
    silent->holdIn("none");
    silent->letGo();
    settle();
    EXPECT_EQ(silent->notices(), other->notices());
}

// Letting the shared object go while a sink is held and host notices keep coming ends every
// notice thread and leaves nothing behind (AddressSanitizer).
TEST_F(ProjectNotificationConcurrency, TerminateWhileNoticesAreDue)
{
    IPtr<RecordingSink> sink = makeSink();
    information().addNotification(sink.get());
    sink->holdIn("added");
    static_cast<void>(projects().add("P2"));
    ASSERT_TRUE(sink->waitFor(1));
    static_cast<void>(projects().add("P3"));
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms);
        sink->letGo();
    });
    IProjectInformationImpl::releaseShared(); // waits for the held call, drops the queued one
    releaser.join();
    EXPECT_EQ(projects().sinkCount(), 0u);
    EXPECT_EQ(sink->notices(), Notices { "added P2" });
    static_cast<void>(projects().add("P4"));
    EXPECT_EQ(sink->notices(), Notices { "added P2" }) << "nothing is told after terminate";
}

// Clients keep calling the shared project information (each call holding it, as a call in flight
// does) while the device terminates and initializes again: every call ends on a live object and
// exactly the references taken are given back (AddressSanitizer).
TEST_F(ProjectNotificationConcurrency, TerminatingWhileClientsCallIsClean)
{
    std::atomic<bool> stop { false };
    std::atomic<int> calls { 0 };
    std::vector<std::thread> clients;
    for (int client = 0; client < 4; ++client)
        clients.emplace_back([&] {
            while (!stop.load()) {
                IPtr<IProjectInformationImpl> held = IProjectInformationImpl::shared();
                if (!held)
                    continue;
                static_cast<void>(held->getProjectCount());
                auto active = IPtr<RemoteVUX::IProject>::adopt(held->getActiveProject());
                auto first = IPtr<RemoteVUX::IProject>::adopt(held->getProject(0));
                if (first)
                    static_cast<void>(first->readInteger());
                ++calls;
            }
        });
    IPtr<RecordingSink> sink = makeSink();
    for (int round = 0; round < 20; ++round) {
        if (IPtr<IProjectInformationImpl> shared = IProjectInformationImpl::shared())
            shared->addNotification(sink.get());
        static_cast<void>(projects().add("R" + std::to_string(round)));
        std::this_thread::sleep_for(2ms);
        IProjectInformationImpl::releaseShared();
        RemoteVUX::IProjectInformationImpl::makeShared(hostClasses());
    }
    stop.store(true);
    for (std::thread& client : clients)
        client.join();
    EXPECT_GT(calls.load(), 0);
    EXPECT_EQ(projects().sinkCount(), 1u) << "only the last instance is registered with the host";
}
