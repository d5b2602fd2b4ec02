/*
 * Puts the local node's object table under load from several threads, with no more order between
 * them than the final join. One case publishes, resolves and withdraws objects side by side, then
 * checks the table from the main thread. The other keeps calling a peer's object through a proxy
 * while the main thread removes that peer's objects, so calls must end in either an answer or
 * zero.
 */
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/node/LocalNode.h"
#include "remote/stubs/ObjectStub.h"
#include "tests/remote/stubs/TestMeter.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using RemoteLocalNodeConcurrency = RemoteTest::FreshLocalNode;

TEST_F(RemoteLocalNodeConcurrency, PublishResolveAndWithdrawFromManyThreads)
{
    constexpr int kThreads = 4;
    constexpr int kObjectsPerThread = 100;
    const CmUID peer = RemoteTest::newNodeID();
    auto typeInfo = makeObject<Remote::TypeInfo>();
    typeInfo->addInterface(Remote::IRemoteFactory::iid);
    const Remote::Reference foreign(peer, CmUID(0xF0, 0x0, 0x0, 0x1), "shared", typeInfo.get());
    Remote::LocalNode* node = Remote::LocalNode::instance();
    ASSERT_NE(node, nullptr);

    // Each thread writes to its own slot only, so neither vector needs a lock; both have their
    // full size before the first thread starts.
    std::vector<std::vector<IPtr<Remote::Object>>> made(kThreads);
    std::vector<IPtr<Remote::Object>> resolved(kThreads);
    std::vector<std::thread> threads;
    for (int index = 0; index < kThreads; ++index)
        threads.emplace_back([&, index] {
            for (int count = 0; count < kObjectsPerThread; ++count) {
                auto object = makeObject<Remote::Object>("worker");
                if (object->publish())
                    made[index].push_back(object);
            }
            // The threads race to resolve one reference, and whoever loses must still get an
            // object equal to the one in the table.
            resolved[index] = node->resolve(foreign, peer);
            // Even positions are withdrawn, so of 100 objects 0, 2 up to 98 go and the 50 odd ones
            // stay published.
            for (std::size_t count = 0; count < made[index].size(); count += 2)
                static_cast<void>(made[index][count]->withdraw());
        });
    for (std::thread& thread : threads)
        thread.join();

    IPtr<Remote::Object> entered = node->findObject(foreign);
    ASSERT_NE(entered, nullptr);
    for (int index = 0; index < kThreads; ++index) {
        ASSERT_EQ(made[index].size(), static_cast<std::size_t>(kObjectsPerThread));
        ASSERT_NE(resolved[index], nullptr);
        EXPECT_TRUE(resolved[index]->isEqual(entered.get()));
        for (std::size_t count = 0; count < made[index].size(); ++count)
            EXPECT_EQ(made[index][count]->isPublished(), count % 2 == 1) << index << " " << count;
    }
}

TEST_F(RemoteLocalNodeConcurrency, ProxyCallsFromManyThreadsWhileTheNodeGoes)
{
    RemoteTest::TestDirectory directory;
    auto peer = makeObject<RemoteTest::PeerNode>(RemoteTest::newNodeID());
    directory.add(peer.get());
    auto adapter = makeObject<MeterAdapter>();
    const CmUID objectID(0x3E7E0000, 0x9, 0x9, 0x9);
    peer->serve(adapter.get(), objectID);
    // The stub class is entered in a copy of the list, which leaves the shared one as it was.
    Remote::StubFactory::StubClassList classes = *Remote::StubFactory::getStubClasses();
    Remote::enterStubClass<IMeterStub>(classes);
    auto typeInfo = makeObject<Remote::TypeInfo>();
    typeInfo->addInterface(IMeter::iid);
    IPtr<Remote::ObjectStub> stub = Remote::StubFactory::createObjectStub(
        classes, Remote::Reference(CmUID(peer->getNodeID()), objectID, "meter", typeInfo.get()));
    stub->setOwnerNode(peer->getNodeID());
    ASSERT_TRUE(localNode().addObject(stub.get()));
    IPtr<IMeter> meter = queryAs<IMeter>(static_cast<CmObject*>(stub.get()));
    ASSERT_NE(meter, nullptr);
    // From here the test reaches the stub through meter alone, which must stay usable after the
    // table has let go of the stub.
    stub = nullptr;

    std::atomic<int> answered { 0 };
    std::vector<std::thread> threads;
    for (int index = 0; index < 4; ++index)
        threads.emplace_back([&] {
            for (int count = 0; count < 200; ++count) {
                const std::int32_t result = meter->scale(2, false);
                if (result == 20)
                    ++answered;
                else
                    EXPECT_EQ(result, 0);
            }
        });
    // Runs while the threads may still be calling. The proxies go first and the directory entry
    // second, so a call can meet either stage.
    localNode().removeObjectsOfNode(*peer);
    directory.remove(peer->getNodeID());
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(meter->scale(2, false), 0) << "detached once its node went";
}
