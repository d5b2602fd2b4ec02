#pragma once

#include "core/base/FObject.h"
#include "host/HostContext.h"
#include "host/HostProjects.h"
#include "objects/CmObject.h"
#include "plugin/FHostClassWrapper.h"
#include "plugin/HostServices.h"
#include "plugin/TimerThread.h"
#include "project/projects/IProjectImpl.h"
#include "project/projects/IProjectInformationImpl.h"
#include "project/projects/ProjectNotification.h"
#include "services/MainThreadPass.h"
#include "tests/project/support/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ProjectsTest {

using namespace std::chrono_literals;

// The stand-in host's context as the device would hold it: its class maker and update handler are
// the plug-in's host services for the test's life, and the shared project information is made
// with it. Every test starts with a fresh local node.
class HostFixture : public RemoteTest::FreshLocalNode {
protected:
    void SetUp() override
    {
        RemoteTest::FreshLocalNode::SetUp();
        m_context = HostRef<HostContext>::adopt(new HostContext(nullptr, [](void*) { return std::string(); }));
        RemoteVUX::setHostClasses(static_cast<IHostClasses*>(m_context.get()));
        RemoteVUX::setHostUpdateHandler(&m_context->getUpdateHandler());
    }

    void TearDown() override
    {
        RemoteVUX::IProjectInformationImpl::releaseShared();
        RemoteVUX::FHostClassWrapper::detachAll();
        RemoteVUX::TimerThread::stopAll();
        passUntilNoTimer();
        RemoteVUX::setHostUpdateHandler(nullptr);
        RemoteVUX::setHostClasses(nullptr);
        m_context = {};
        RemoteTest::FreshLocalNode::TearDown();
    }

    // Main-thread passes until the timer thread is gone (its release is a posted message).
    static void passUntilNoTimer()
    {
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (std::chrono::steady_clock::now() < deadline) {
            Services::runMainThreadPass();
            if (!RemoteVUX::TimerThread::isRunning())
                break;
            std::this_thread::sleep_for(5ms);
        }
        for (int pass = 0; pass < 3; ++pass) {
            Services::runMainThreadPass();
            std::this_thread::sleep_for(2ms);
        }
    }

    HostContext& host() { return *m_context.get(); }
    HostProjectInformation& projects() { return m_context->getProjects(); }
    IHostClasses* hostClasses() { return static_cast<IHostClasses*>(m_context.get()); }

    // The shared project information, made now.
    IPtr<RemoteVUX::IProjectInformationImpl> makeInformation()
    {
        RemoteVUX::IProjectInformationImpl::makeShared(hostClasses());
        return RemoteVUX::IProjectInformationImpl::shared();
    }

    // The host project of the name (the fixture keeps the reference).
    HostProject* hostProject(const std::string& name)
    {
        HostRef<HostProject> found = projects().find(name);
        EXPECT_TRUE(found) << name;
        return found.get();
    }

private:
    HostRef<HostContext> m_context;
};

// A client's sink in this process: notes every notice as "added P2" (the project's host name, or
// "null"), and can hold a method until released (a client that does not answer).
class RecordingSink final : public CmObject, public RemoteVUX::IProjectNotification {
    DECLARE_FOBJECT_CLASS(RecordingSink, CmObject, "RecordingSink")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<RemoteVUX::IProjectNotification>(this, iid, object))
            return kResultOk;
        return CmObject::queryInterface(iid, object);
    }

    void projectActivated(RemoteVUX::IProject* project) override { note("activated", project); }
    void projectDeactivated(RemoteVUX::IProject* project) override { note("deactivated", project); }
    void projectAdded(RemoteVUX::IProject* project) override { note("added", project); }
    void projectRemoved(RemoteVUX::IProject* project) override { note("removed", project); }

    // From now on the named method waits in the sink until release (the notice is noted first).
    void holdIn(const std::string& method)
    {
        std::lock_guard locked(m_lock);
        m_holdIn = method;
        m_held = true;
    }
    void letGo()
    {
        std::lock_guard locked(m_lock);
        m_held = false;
        m_changed.notify_all();
    }

    [[nodiscard]] std::vector<std::string> notices() const
    {
        std::lock_guard locked(m_lock);
        return m_notices;
    }
    // Waits until at least count notices came; whether they did within the time.
    bool waitFor(std::size_t count, std::chrono::milliseconds timeout = 5s)
    {
        std::unique_lock locked(m_lock);
        return m_changed.wait_for(locked, timeout, [&] { return m_notices.size() >= count; });
    }
    // The project the last notice carried (a reference held by the sink).
    [[nodiscard]] IPtr<RemoteVUX::IProject> lastProject() const
    {
        std::lock_guard locked(m_lock);
        return m_lastProject;
    }

private:
    void note(const char* method, RemoteVUX::IProject* project)
    {
        std::string name = "null";
        if (auto* adapter = castObject<RemoteVUX::IProjectImpl>(project)) {
            IPtr<IHostProject> host = adapter->hostProject();
            auto* ours = dynamic_cast<HostProject*>(host.get());
            name = ours ? ours->getName() : std::string("gone");
        }
        std::unique_lock locked(m_lock);
        m_notices.push_back(std::string(method) + " " + name);
        m_lastProject = project;
        m_changed.notify_all();
        if (m_held && m_holdIn == method)
            m_changed.wait(locked, [&] { return !m_held; });
    }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_notices;
    IPtr<RemoteVUX::IProject> m_lastProject;
    std::string m_holdIn;
    bool m_held = false;
};

inline IPtr<RecordingSink> makeSink()
{
    return makeObject<RecordingSink>();
}

} // namespace ProjectsTest
