/*
 * Stresses the adapter registry with eight threads that create, attach and drop adapters for one
 * shared folder while a ninth thread walks the live adapters. Each attach and detach is counted by
 * a project adapter that the registry walk has to find. After all threads are joined, the counts
 * must balance and the registry must be back at its earlier size.
 */
#include "project/detail/ProjectObjectRegistry.h"
#include "project/objects/IProjectObjectImpl.h"
#include "tests/project/support/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using RemoteVUX::IProjectObjectImpl;

namespace {

// Stands in for the project adapter: counts the adapters that attach and detach through it.
class CountingProject : public IProjectObjectImpl {
    // The type name given is IProjectImpl, not the C++ class name, so a check by type name takes
    // this class for the project adapter.
    DECLARE_FOBJECT_CLASS(CountingProject, IProjectObjectImpl, "IProjectImpl")

    std::atomic<std::int32_t> attached { 0 };
    std::atomic<std::int32_t> detached { 0 };

protected:
    // Called from several threads at once, so the counters are atomic and no other state is
    // touched.
    void attachObject(IProjectObjectImpl&) override { ++attached; }
    void detachObject(IProjectObjectImpl&) override { ++detached; }
};

} // namespace

TEST(ProjectObjectRegistryConcurrency, AdaptersComeAndGoWhileAttachWalksTheRegistry)
{
    constexpr int kThreads = 8;
    constexpr int kAdaptersPerThread = 125;
    Remote::LocalNode::deleteInstance();
    Project::detail::ProjectObjectRegistry* registry = Project::detail::ProjectObjectRegistry::instance();
    ASSERT_NE(registry, nullptr);

    HostRef<HostProjectObject> project = ProjectTest::hostObject();
    project->isProject = true;
    HostRef<HostProjectObject> folder = ProjectTest::hostObject();
    project->addChild(folder.get());
    auto projectAdapter = makeObject<CountingProject>();
    ASSERT_TRUE(projectAdapter->setHostObject(project.get()));
    // Taken after the project adapter has its host object, so it includes that adapter; this is
    // why the last count expects one less.
    const std::size_t before = registry->count();

    // Holds all threads back until the last one exists, so that they overlap instead of running
    // one after another.
    std::atomic<bool> start { false };
    std::atomic<int> creatorsLeft { kThreads };
    std::atomic<int> made { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!start.load())
                std::this_thread::yield();
            for (int i = 0; i < kAdaptersPerThread; ++i) {
                IPtr<IProjectObjectImpl> adapter = IProjectObjectImpl::createAdapter(folder.get());
                // A failed creation is skipped but not forgotten: made then stays below 1000 (8
                // times 125) and the check at the end fails.
                if (!adapter)
                    continue;
                ++made;
                adapter->attachToHost(folder.get()); // walks the registry for the project adapter
                static_cast<void>(adapter->withdraw());
                adapter = nullptr; // leaves the registry, then detaches through another walk
            }
            --creatorsLeft;
        });
    }
    // A walker that meets adapters while they are made and destroyed.
    std::atomic<std::int64_t> walked { 0 };
    threads.emplace_back([&] {
        while (!start.load())
            std::this_thread::yield();
        while (creatorsLeft.load() > 0) {
            // The elements are owning pointers, so an adapter stays alive while it is inspected,
            // even if its creator drops it meanwhile. The last release may then happen on this
            // thread, and the detach with it.
            for (const IPtr<IProjectObjectImpl>& adapter : registry->liveAdapters())
                if (adapter->isTypeOf("IProjectObjectImpl", true))
                    ++walked;
        }
    });
    start = true;
    // The walker is joined as well, because an adapter it still holds would leave the detach count
    // and the registry size unsettled.
    for (std::thread& thread : threads)
        thread.join();

    EXPECT_EQ(made.load(), kThreads * kAdaptersPerThread);
    EXPECT_EQ(projectAdapter->attached.load(), kThreads * kAdaptersPerThread);
    EXPECT_EQ(projectAdapter->detached.load(), kThreads * kAdaptersPerThread);
    EXPECT_EQ(registry->count(), before) << "every adapter left the registry";
    EXPECT_GT(walked.load(), 0);

    static_cast<void>(projectAdapter->withdraw());
    projectAdapter = nullptr;
    EXPECT_EQ(registry->count(), before - 1);
    Remote::LocalNode::deleteInstance();
}
