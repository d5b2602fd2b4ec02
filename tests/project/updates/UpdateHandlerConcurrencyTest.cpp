/*
 * Tests how changes of host objects reach dependents that live in client programs. The handler
 * pairs an adapter with a client's proxy; an ordinary change goes into the RemoteUpdater's queue
 * and leaves from the push thread, while a going-away notice is sent at once on the reporting
 * thread and ends the pair. Client and RecordingDependent play the receiving program, so a test
 * sees what arrived and on which thread. The queue tests stop the push thread first and call
 * onTimer() themselves, which makes the number of waiting reports exact. The updater is shared by
 * the tests, so what they leave waiting has to be dropped.
 */
#include "project/updates/UpdateHandlerImpl.h"

#include "core/base/UpdateHandler.h"
#include "plugin/IProjectModel.h"
#include "plugin/TimerThread.h"
#include "project/updates/RemoteUpdater.h"
#include "remote/factory/RemoteFactory.h"
#include "services/MainThreadPass.h"
#include "tests/core/Eventually.h"
#include "tests/project/support/ProjectTestSupport.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace ProjectTest;
using RemoteVUX::IProjectObjectImpl;
using RemoteVUX::IRemoteDependent;
using RemoteVUX::RemoteUpdater;
using RemoteVUX::UpdateHandlerImpl;

namespace {

// A client's dependent as its own program serves it: records every report with the thread it came on.
class RecordingDependent : public Remote::Object, public Remote::SkeletonOf<IRemoteDependent> {
    DECLARE_FOBJECT_CLASS(RecordingDependent, Remote::Object, "RecordingDependent")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    struct Report {
        // A plain pointer that holds no reference: the tests only compare it, and it must not be
        // followed once the adapter may be gone.
        FObject* object;
        std::int32_t message;
        // Tells a report sent by the push thread from one sent within the host's own notice.
        std::thread::id thread;
    };

    // Serves IRemoteDependent::update (the same signature as the dependency notice).
    void update(FUnknown* object, std::int32_t message) override
    {
        // Reports can come from the push thread while the test's thread reads the list.
        std::lock_guard locked(m_lock);
        // The interface pointer is turned back into the object, so the tests can compare it with
        // their adapter whichever interface it was sent as.
        m_reports.push_back({ FObject::fromUnknown(object), message, std::this_thread::get_id() });
    }
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<IRemoteDependent>(this, iid, object))
            return kResultOk;
        return Remote::Object::queryInterface(iid, object);
    }
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override
    {
        // Other interfaces have their own update or first method, so their indexes must not reach
        // this dispatcher.
        if (!(message.getInterfaceID() == IRemoteDependent::iid))
            return Remote::kDispatchNotHandled;
        return dispatch(message);
    }
    // Gives a copy made under the lock; the caller can walk it while further reports arrive.
    [[nodiscard]] std::vector<Report> reports() const
    {
        std::lock_guard locked(m_lock);
        return m_reports;
    }
    [[nodiscard]] std::size_t count() const
    {
        std::lock_guard locked(m_lock);
        return m_reports.size();
    }

private:
    // Mutable because the two const readers lock it as well.
    mutable std::mutex m_lock;
    std::vector<Report> m_reports;
};

// A client program: its node, the dependent it serves and this node's proxy of that dependent.
struct Client {
    // Builds the client in the order a call needs: the node is entered in the directory, it serves
    // the dependent under an object id, and a reference with the same node and object id then
    // gives the proxy. Calls on remote can so find their way back to dependent.
    explicit Client(RemoteTest::TestDirectory& directory)
        : node(makeObject<RemoteTest::PeerNode>(RemoteTest::newNodeID()))
        , dependent(makeObject<RecordingDependent>())
    {
        directory.add(node.get());
        // The same for each Client; the node id in the reference is what tells two clients'
        // dependents apart.
        const CmUID objectID(0xD0D0D0D0, 1, 2, 3);
        node->serve(dependent.get(), objectID);
        auto typeInfo = makeObject<Remote::TypeInfo>();
        // The proxy answers the interfaces its reference lists. Without this entry the query for
        // remote below would come back empty.
        typeInfo->addInterface(IRemoteDependent::iid);
        const Remote::Reference reference(node->getNodeID(), objectID, "dependent", typeInfo.get());
        proxy = Remote::StubFactory::createObjectStub(*Remote::StubFactory::getStubClasses(), reference);
        remote = queryAs<IRemoteDependent>(static_cast<CmObject*>(proxy.get()));
    }

    IPtr<RemoteTest::PeerNode> node;
    IPtr<RecordingDependent> dependent;
    // proxy and remote are two counted references to one object, so both have to be dropped before
    // the proxy can go.
    IPtr<Remote::ObjectStub> proxy;
    IPtr<IRemoteDependent> remote;
};

class UpdateHandlerConcurrency : public RemoteTest::FreshLocalNode {
protected:
    void SetUp() override
    {
        RemoteTest::FreshLocalNode::SetUp();
        ASSERT_TRUE(UpdateHandler::instance(true)); // carries the proxies' going-away notices
        track = hostObject();
        track->kinds = { "audio", "track" };
        adapter = IProjectObjectImpl::createAdapter(track.get());
        ASSERT_TRUE(adapter);
        handler = makeObject<UpdateHandlerImpl>();
    }
    void TearDown() override
    {
        handler = nullptr;
        adapter = nullptr;
        // The thread is only asked to stop here; the passes that follow let it finish. The loop is
        // limited to 50 passes, so a thread that does not stop cannot hang the test run.
        RemoteVUX::TimerThread::stopAll();
        for (int pass = 0; pass < 50 && RemoteVUX::TimerThread::isRunning(); ++pass)
            Services::runMainThreadPass();
        Services::runMainThreadPass(); // joins the released thread
        RemoteTest::FreshLocalNode::TearDown();
    }

    // The host reports a change of the track.
    void hostChanges(std::int32_t message) { adapter->update(track.get(), message); }
    // One place for the cast, so that addDependent and removeDependent are given the same pointer
    // for the adapter.
    [[nodiscard]] FUnknown* adapterUnknown() const { return static_cast<CmObject*>(adapter.get()); }

    RemoteTest::TestDirectory directory;
    HostRef<HostProjectObject> track;
    IPtr<IProjectObjectImpl> adapter;
    IPtr<UpdateHandlerImpl> handler;
};

TEST_F(UpdateHandlerConcurrency, ChangeReachesTheClientOnTheNextTickWithTheAdapter)
{
    Client client(directory);
    handler->addDependent(adapterUnknown(), client.remote.get());
    ASSERT_EQ(handler->countRegistrations(), 1);
    // Adding the dependent is enough to have the updater on the timer; no change has been reported
    // yet.
    EXPECT_TRUE(RemoteUpdater::instance()->isRegistered());

    hostChanges(IDependent::kMessageChanged);
    // The report comes from another thread at its next tick, so the test has to wait for it
    // instead of looking at once.
    ASSERT_TRUE(TestSupport::eventually([&] { return client.dependent->count() == 1; }));
    const auto report = client.dependent->reports().front();
    EXPECT_EQ(report.object, static_cast<FObject*>(adapter.get())) << "the adapter is sent, not the host object";
    EXPECT_EQ(report.message, IDependent::kMessageChanged);
    EXPECT_NE(report.thread, std::this_thread::get_id()) << "ordinary reports leave from the push thread";
    EXPECT_EQ(handler->countRegistrations(), 1) << "a change keeps the registration";
}

// Runs once for each of the two going-away messages, with a new host object, adapter and client
// every time, so the counts start at 0 again.
TEST_F(UpdateHandlerConcurrency, GoingAwayIsSentAtOnceAndEndsTheRegistration)
{
    for (const std::int32_t message : { IDependent::kMessageDestroyed, IDependent::kMessageWillDestroy }) {
        SCOPED_TRACE(message);
        HostRef<HostProjectObject> host = hostObject();
        IPtr<IProjectObjectImpl> followed = IProjectObjectImpl::createAdapter(host.get());
        ASSERT_TRUE(followed);
        Client client(directory);
        FUnknown* object = static_cast<CmObject*>(followed.get());
        handler->addDependent(object, client.remote.get());
        ASSERT_EQ(handler->countRegistrations(), 1);

        followed->update(host.get(), message);
        // No waiting here, on purpose: a report that went through the queue would not have arrived
        // yet, and the size check would fail.
        const auto reports = client.dependent->reports();
        ASSERT_EQ(reports.size(), 1u) << "sent before the host's notice returned";
        EXPECT_EQ(reports[0].message, message);
        EXPECT_EQ(reports[0].object, static_cast<FObject*>(followed.get()));
        EXPECT_EQ(reports[0].thread, std::this_thread::get_id());
        EXPECT_EQ(handler->countRegistrations(), 0);

        // Nothing is left to remove, and the adapter tells the handler nothing any more.
        handler->removeDependent(object, client.remote.get());
        EXPECT_EQ(handler->countRegistrations(), 0);
        followed->update(
            static_cast<FUnknown*>(nullptr), IDependent::kMessageChanged); // matches the adapter without host object
        // That nothing arrives cannot be waited for, so the test gives the push thread time for a
        // wrong report before it looks.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(client.dependent->count(), 1u);
    }
}

// Registrations are counted, not merged. Two of the same pair turn one change into two reports;
// after one removal the next change adds a single report, which takes the total from 2 to 3.
TEST_F(UpdateHandlerConcurrency, APairRegisteredTwiceIsToldTwiceAndRemovedOnceAtATime)
{
    Client client(directory);
    handler->addDependent(adapterUnknown(), client.remote.get());
    handler->addDependent(adapterUnknown(), client.remote.get());
    ASSERT_EQ(handler->countRegistrations(), 2);

    hostChanges(IDependent::kMessageChanged);
    ASSERT_TRUE(TestSupport::eventually([&] { return client.dependent->count() == 2; }));

    handler->removeDependent(adapterUnknown(), client.remote.get());
    EXPECT_EQ(handler->countRegistrations(), 1);
    hostChanges(IDependent::kMessageChanged);
    ASSERT_TRUE(TestSupport::eventually([&] { return client.dependent->count() == 3; }));
    // eventually() returns as soon as the total is 3, so a surplus fourth report would show only
    // after this pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(client.dependent->count(), 3u) << "one registration left: one report";

    // Another pair does not match.
    Client other(directory);
    // The adapter is the registered one but the dependent is not: both halves of a pair have to
    // match.
    handler->removeDependent(adapterUnknown(), other.remote.get());
    EXPECT_EQ(handler->countRegistrations(), 1);
}

// Each case spoils one half of a pair: the first four give an object that is no host object's
// adapter, the last gives no dependent. addDependent returns nothing, so the refusal shows in the
// count alone.
TEST_F(UpdateHandlerConcurrency, OnlyHostObjectAdaptersCanBeFollowed)
{
    Client client(directory);
    auto plain = RemoteTest::publishedObject("plain");
    IPtr<Remote::ObjectStub> clientsObject = clientProxy(RemoteVUX::IProjectObject::iid);
    const struct {
        const char* name;
        FUnknown* object;
        IRemoteDependent* dependent;
    } cases[] = {
        { "the remote factory", static_cast<CmObject*>(Remote::RemoteFactory::instance()), client.remote.get() },
        { "an adapter of no host object", static_cast<CmObject*>(plain.get()), client.remote.get() },
        { "a client's proxy", static_cast<CmObject*>(clientsObject.get()), client.remote.get() },
        { "nothing", nullptr, client.remote.get() },
        { "no dependent", adapterUnknown(), nullptr },
    };
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.name);
        handler->addDependent(entry.object, entry.dependent);
        EXPECT_EQ(handler->countRegistrations(), 0);
    }
    // A real change of the adapter, to show that the refused calls left no hidden link to the
    // client either.
    hostChanges(IDependent::kMessageChanged);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(client.dependent->count(), 0u);
}

TEST_F(UpdateHandlerConcurrency, AClientProxyThatGoesEndsItsRegistrations)
{
    // Held by pointer so that this client can be destroyed in mid-test while the other one stays.
    auto client = std::make_unique<Client>(directory);
    Client staying(directory);
    handler->addDependent(adapterUnknown(), client->remote.get());
    handler->addDependent(adapterUnknown(), staying.remote.get());
    handler->addDependent(adapterUnknown(), client->remote.get());
    ASSERT_EQ(handler->countRegistrations(), 3);
    // One of the client's two registrations ends; the handler still follows its proxy.
    handler->removeDependent(adapterUnknown(), client->remote.get());
    ASSERT_EQ(handler->countRegistrations(), 2);

    client->proxy->changed(IDependent::kMessageWillDestroy); // as when the client's node goes
    EXPECT_EQ(handler->countRegistrations(), 1);

    // The handler is no dependent of the proxy any more, and the proxy may go.
    client->remote = nullptr;
    client->proxy = nullptr;
    client.reset();
    // Both leftovers would show here: the dead client's pair must not be used, and the staying
    // client's pair still has to deliver.
    hostChanges(IDependent::kMessageChanged);
    ASSERT_TRUE(TestSupport::eventually([&] { return staying.dependent->count() == 1; }));
}

// With nothing draining it, the queue takes kCapacity - 1 reports. The next one finds no room and
// is sent directly on the caller's thread, ahead of those already waiting, so a full queue costs
// the order of reports but none of the reports.
TEST_F(UpdateHandlerConcurrency, AFullQueueSendsAtOnceAndLosesNothing)
{
    Client client(directory);
    handler->addDependent(adapterUnknown(), client.remote.get());
    RemoteUpdater* updater = RemoteUpdater::instance();
    // The push thread stops: reports wait in the queue until a drain.
    RemoteVUX::TimerThread::stopAll();
    // The checks below count what waits, so a push thread still running would make them depend on
    // timing.
    ASSERT_FALSE(updater->isRegistered());
    ASSERT_EQ(updater->waiting(), 0u) << "stopping drops what waits";

    for (std::size_t report = 0; report < RemoteUpdater::kCapacity - 1; ++report)
        hostChanges(IDependent::kMessageChanged);
    EXPECT_EQ(updater->waiting(), RemoteUpdater::kCapacity - 1);
    EXPECT_EQ(client.dependent->count(), 0u);

    hostChanges(IDependent::kMessageChanged);
    EXPECT_EQ(client.dependent->count(), 1u) << "the report beyond the queue goes at once";
    EXPECT_EQ(updater->waiting(), RemoteUpdater::kCapacity - 1) << "the queued ones are kept";

    // Does by hand what a tick does. The kCapacity - 1 queued reports join the one sent directly,
    // which gives kCapacity in all.
    updater->onTimer();
    EXPECT_EQ(client.dependent->count(), RemoteUpdater::kCapacity);
    EXPECT_EQ(updater->waiting(), 0u);
    hostChanges(IDependent::kMessageChanged);
    EXPECT_EQ(updater->waiting(), 1u) << "after a drain reports queue again";
    // Drops the report queued last, so that it does not wait in the shared updater, with its
    // pointers, when the next test starts.
    updater->timerStopped();
}

// Four threads push at the same time with no drain between them. Each push has to find its own
// place: two that wrote to the same one would leave fewer than 400 waiting.
TEST_F(UpdateHandlerConcurrency, ProducersOnSeveralThreadsLoseNoReport)
{
    Client client(directory);
    handler->addDependent(adapterUnknown(), client.remote.get());
    RemoteVUX::TimerThread::stopAll();
    RemoteUpdater* updater = RemoteUpdater::instance();
    constexpr int kThreads = 4;
    constexpr int kEach = 100; // 400 fit in the queue
    std::vector<std::thread> producers;
    for (int thread = 0; thread < kThreads; ++thread)
        producers.emplace_back([&] {
            // push() is called directly, without the handler, so its result can be checked: true
            // means the report was queued.
            for (int report = 0; report < kEach; ++report)
                EXPECT_TRUE(updater->push(client.remote.get(), adapterUnknown(), 1));
        });
    // The count is exact only once all producers have ended.
    for (std::thread& producer : producers)
        producer.join();
    EXPECT_EQ(updater->waiting(), static_cast<std::size_t>(kThreads * kEach));
    updater->onTimer();
    EXPECT_EQ(client.dependent->count(), static_cast<std::size_t>(kThreads * kEach));
    // Checks the contents too: the number could be right while an entry was sent before its object
    // had been filled in.
    for (const auto& report : client.dependent->reports())
        EXPECT_EQ(report.object, static_cast<FObject*>(adapter.get()));
}

TEST_F(UpdateHandlerConcurrency, ATickSendsAtMostOneRingsWorth)
{
    // A dependent that queues a new report for every one it is told never ends a tick.
    class Requeuing : public RemoteVUX::IRemoteDependent {
    public:
        ResultCode queryInterface(const TUID&, void**) override { return kNoInterface; }
        // The object lives on the test's stack, so it is not counted: a fixed result keeps a
        // release from ever destroying it.
        std::uint32_t addRef() override { return 1; }
        std::uint32_t release() override { return 1; }
        void update(FUnknown* object, std::int32_t message) override
        {
            // One report is taken out and one put in, so the queue never runs empty by itself;
            // only a limit on the tick can end it.
            ++told;
            static_cast<void>(RemoteUpdater::instance()->push(this, object, message));
        }
        int told = 0;
    } requeuing;
    RemoteVUX::TimerThread::stopAll();
    RemoteUpdater* updater = RemoteUpdater::instance();
    // A single report starts the chain. Its null object is passed on unchanged from one report to
    // the next.
    ASSERT_TRUE(updater->push(&requeuing, nullptr, 1));
    updater->onTimer();
    // The tick stops after kCapacity - 1 reports, as many as the queue can hold, and the one
    // queued by the last of them waits for the next tick. Without the limit onTimer() would not
    // return.
    EXPECT_EQ(requeuing.told, static_cast<int>(RemoteUpdater::kCapacity - 1));
    EXPECT_EQ(updater->waiting(), 1u);
    // Has to come before the end of the test: the waiting report points to requeuing, which goes
    // with this stack frame.
    updater->timerStopped();
    EXPECT_EQ(updater->waiting(), 0u);
}

// Goes the way a client does: it asks the model for a root object by interface id, then asks that
// object for the interface and for further handlers.
TEST_F(UpdateHandlerConcurrency, TheProjectModelMakesTheHandlerAsRootClass)
{
    RemoteVUX::IProjectModel* model = RemoteVUX::projectModel();
    ASSERT_NE(model, nullptr);
    // The object is returned with a reference for the caller, which adopt() takes over; the value
    // update handlers below are handed out in the same way.
    IPtr<FUnknown> made = adopt(model->createRootObject(RemoteVUX::IRemoteUpdateHandler::iid, nullptr));
    ASSERT_TRUE(made);
    // The id names only an interface, so the cast checks which class the model chose for it.
    EXPECT_NE(dynamic_cast<UpdateHandlerImpl*>(FObject::fromUnknown(made.get())), nullptr);
    IPtr<RemoteVUX::IRemoteUpdateHandler> asked = queryAs<RemoteVUX::IRemoteUpdateHandler>(made.get());
    EXPECT_TRUE(asked);
    // Two value update handlers are two objects.
    IPtr<RemoteVUX::IRemoteValueUpdateHandler> first = adopt(asked->createValueUpdateHandler());
    IPtr<RemoteVUX::IRemoteValueUpdateHandler> second = adopt(asked->createValueUpdateHandler());
    ASSERT_TRUE(first && second);
    // Each call makes a new handler: with a shared one, one client's poll would clear the marks
    // another still waits for.
    EXPECT_NE(first.get(), second.get());
}

} // namespace
