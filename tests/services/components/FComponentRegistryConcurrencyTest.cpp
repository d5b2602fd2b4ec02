/*
 * Drives one component registry, and then the process-wide plug-in context, from eight threads at
 * once and checks the totals after the threads have been joined. In the registry test each thread
 * registers classes under IDs of its own, creates them in two ways, looks them up and removes a
 * quarter, while the create function calls back into the registry through g_registry. The threads
 * report only through atomic counters, so the expectations are plain sums made from the two
 * constants.
 */
#include "services/components/FComponentRegistry.h"
#include "services/components/StandardPluginContext.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kThreads = 8;
// Must stay a multiple of 4: the threads remove the classes whose index divides by 4, and the
// expectation uses kClassesPerThread / 4. With 40 these are 0, 4, up to 36, which makes ten.
constexpr int kClassesPerThread = 40;

// Set before the threads start and cleared after they are joined, so the plain pointer is never
// written while makeReentering reads it.
FComponentRegistry* g_registry = nullptr;

// Uses the registry while it is being made, as a create function may: a lock held around the
// creation would deadlock or (being recursive) at least serialise every creation.
FUnknown* makeReentering(FUnknown*, FComponentDescription* description)
{
    static_cast<void>(g_registry->countComponents(description->getCategory())); // only the call matters
    return new FObject;
}

// Each pair of thread and index gives a different ID, so no thread removes a class of another.
FUID idOf(int thread, int index)
{
    return FUID(0xC0C0C0C0, static_cast<std::uint32_t>(thread), static_cast<std::uint32_t>(index), 1);
}

// Counts the notices; told from every registering thread.
class CountingListener : public ComponentRegistry::IListener {
public:
    void componentAdded(FComponentDescription*) override { ++added; }
    void componentRemoved(FComponentDescription*) override { ++removed; }
    void moduleRestored(FModule*) override { }
    void moduleLoading(FModule*) override { }
    void moduleComponentAdded(FModule*, FComponentDescription*) override { }
    std::atomic<int> added { 0 };
    std::atomic<int> removed { 0 };
};

TEST(FComponentRegistryConcurrency, ThreadsRegisterFindCreateAndRemoveAtOnce)
{
    FComponentRegistry registry;
    g_registry = &registry;
    CountingListener listener;
    registry.addListener(&listener);
    std::atomic<int> created { 0 };
    std::atomic<int> mismatches { 0 };

    std::vector<std::thread> threads;
    // The number is captured by value because the loop variable changes while the thread runs; the
    // rest is captured by reference and stays valid until the join.
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back([&, thread] {
            const std::string own = "Own " + std::to_string(thread);
            for (int index = 0; index < kClassesPerThread; ++index) {
                const FUID classId = idOf(thread, index);
                const std::string name = "Class " + std::to_string(thread) + "." + std::to_string(index);
                if (!registry.registerComponent("Shared", name.c_str(), 1, &makeReentering, &classId)
                    || !registry.registerComponent(own.c_str(), name.c_str(), 1, &makeReentering, &classId))
                    ++mismatches;
                // The first of two creations per class; the second goes through the ID written as
                // text. Hence the factor 2 in the expected total.
                if (registry.createInstanceByClassID(nullptr, classId))
                    ++created;
                char text[FUID::kPlainTextSize];
                classId.toString(text);
                if (FUnknown* made = registry.createComponent(FComponentRegistry::kClassIdCategory, text)) {
                    ++created;
                    static_cast<void>(registry.releaseComponent(made)); // the count is not looked at
                }
                const IPtr<FComponentDescription> found = registry.findDescription("Shared", name.c_str());
                if (!found || !(found->getClassID() == classId))
                    ++mismatches;
                // The name is not read, because other threads move the entries and any class may
                // stand at this position.
                static_cast<void>(registry.getComponentName("Shared", index)); // reading while others insert
                if (index % 4 == 0)
                    registry.unregisterComponent(classId);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    // The listener is declared after the registry and so dies before it; it has to be taken out
    // while it still lives.
    registry.removeListener(&listener);

    // With 8 threads and 40 classes, 640 are added and 640 created, 80 are removed, 320 stay under
    // "Shared" and 30 under each thread's own category.
    constexpr int kRemovedPerThread = kClassesPerThread / 4;
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(created.load(), 2 * kThreads * kClassesPerThread);
    EXPECT_EQ(listener.added.load(), 2 * kThreads * kClassesPerThread);
    EXPECT_EQ(listener.removed.load(), kThreads * kRemovedPerThread);
    // Each removal took the first class with the ID in name order: "Own N" sorts before "Shared".
    EXPECT_EQ(registry.countComponents("Shared"), kThreads * kClassesPerThread);
    for (int thread = 0; thread < kThreads; ++thread)
        EXPECT_EQ(
            registry.countComponents(("Own " + std::to_string(thread)).c_str()), kClassesPerThread - kRemovedPerThread);
    // Strictly smaller for each neighbouring pair, which rules out double entries as well as a
    // wrong order.
    for (int index = 1; index < registry.countComponents("Shared"); ++index)
        EXPECT_LT(ConstString(registry.getDescription("Shared", index - 1)->getName())
                      .compare(ConstString(registry.getDescription("Shared", index)->getName())),
            0)
            << "still sorted at " << index;
    g_registry = nullptr;
}

constexpr FUID kOffered { 0xC0C0C0C0, 7, 7, 7 };

// Answers kOffered with itself.
class Offering : public FObject {
public:
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (!iidEqual(iid, kOffered))
            return FObject::queryInterface(iid, object);
        // The caller receives a reference of its own and gives it back with release, as the test
        // loop does.
        addRef();
        *object = static_cast<FUnknown*>(static_cast<FObject*>(this));
        return kResultOk;
    }
};

TEST(FComponentRegistryConcurrency, ThePlugInContextIsQueriedWhileInterfacesComeAndGo)
{
    // Stays registered through all rounds, so a query finds an answer even when no thread has its
    // own object registered at that moment.
    Offering steady;
    StandardPluginContext::addInterface(&steady);
    std::atomic<int> unanswered { 0 };
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back([&] {
            // Lives on the thread's stack, so each round takes it out again before the thread can
            // end.
            Offering own;
            for (int round = 0; round < 200; ++round) {
                StandardPluginContext::addInterface(&own);
                void* answered = nullptr;
                if (StandardPluginContext::getContext()->queryInterface(kOffered, &answered) == kResultOk)
                    static_cast<FUnknown*>(answered)->release();
                else
                    ++unanswered;
                StandardPluginContext::removeInterface(&own);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    StandardPluginContext::removeInterface(&steady);
    EXPECT_EQ(unanswered.load(), 0);
}

} // namespace
