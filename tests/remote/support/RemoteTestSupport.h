#pragma once

#include "core/base/IDependent.h"
#include "core/base/UpdateHandler.h"
#include "objects/CmUID.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/node/LocalNode.h"
#include "remote/node/Node.h"
#include "remote/objects/Object.h"
#include "remote/objects/Reference.h"
#include "remote/stubs/StubFactory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

namespace RemoteTest {

// Every test starts with a new local node and leaves none behind.
class FreshLocalNode : public testing::Test {
protected:
    void SetUp() override { Remote::LocalNode::deleteInstance(); }
    void TearDown() override { Remote::LocalNode::deleteInstance(); }

    static Remote::LocalNode& localNode() { return *Remote::LocalNode::instance(); }
};

// A node ID that no test uses twice.
inline CmUID newNodeID()
{
    CmUID id;
    EXPECT_TRUE(id.generate());
    return id;
}

// A peer stand-in: serves its own objects by object ID, as the peer's local node would, and hands
// results back the way the reply would arrive: a returned Remote::Object as a proxy of this node.
class PeerNode : public Remote::Node {
public:
    explicit PeerNode(const FUID& nodeID) { setNodeID(nodeID); }

    // Publishes an object of the peer under an object ID of its own.
    void serve(Remote::Object* object, const FUID& objectID)
    {
        object->getReference().setNodeID(getNodeID());
        object->getReference().setObjectID(objectID);
        std::lock_guard locked(m_lock);
        m_objects[objectID] = object;
    }
    void forget(const FUID& objectID)
    {
        std::lock_guard locked(m_lock);
        m_objects.erase(objectID);
    }
    [[nodiscard]] std::int32_t callCount() const { return m_calls.load(); }

    Remote::DispatchResult invoke(const Remote::Reference& target, Remote::DispatchMessage& message) override
    {
        ++m_calls;
        IPtr<Remote::Object> object;
        {
            std::lock_guard locked(m_lock);
            auto found = m_objects.find(target.getObjectID());
            if (found != m_objects.end())
                object = found->second;
        }
        if (!object)
            return Remote::kDispatchNoObject;
        message.setSenderNodeID(Remote::LocalNode::instance()->getNodeID());
        const Remote::DispatchResult result = object->invoke(message);
        if (result != Remote::kDispatchOk || !message.isReplyWanted())
            return result;
        // The reply as it arrives here: a returned object of the peer becomes its proxy.
        CmVariant& value = message.getReturnValue();
        if (auto* returned = castObject<Remote::Object>(value.getObject())) {
            serve(returned,
                returned->getReference().getObjectID().isValid() ? FUID(returned->getReference().getObjectID())
                                                                 : generated());
            if (!returned->getReference().getTypeInfo())
                returned->getReference().setTypeInfo(typeInfoOf(*returned).get());
            IPtr<CmObject> wire = Remote::Reference::marshal(&value);
            IPtr<CmVariant> arrived = Remote::Reference::unmarshal(wire.get(), getNodeID());
            message.setReturnValue(arrived.take(), true);
        }
        return result;
    }

private:
    // What the peer's publishing would list: the registered interfaces the object answers.
    static IPtr<Remote::TypeInfo> typeInfoOf(Remote::Object& object)
    {
        auto typeInfo = makeObject<Remote::TypeInfo>();
        for (const Remote::StubFactory::StubClass& stubClass : *Remote::StubFactory::getStubClasses()) {
            void* answered = nullptr;
            if (static_cast<CmObject&>(object).queryInterface(stubClass.iid, &answered) == kResultOk) {
                static_cast<FUnknown*>(answered)->release();
                typeInfo->addInterface(stubClass.iid);
            }
        }
        return typeInfo;
    }

    static FUID generated()
    {
        FUID id;
        EXPECT_TRUE(id.generate());
        return id;
    }

    std::mutex m_lock;
    std::map<FUID, IPtr<Remote::Object>> m_objects;
    std::atomic<std::int32_t> m_calls { 0 };
};

// The connected nodes, installed as the directory for the test's life.
class TestDirectory : public Remote::INodeDirectory {
public:
    TestDirectory() { Remote::installNodeDirectory(this); }
    ~TestDirectory() { Remote::uninstallNodeDirectory(this); }
    TestDirectory(const TestDirectory&) = delete;
    TestDirectory& operator=(const TestDirectory&) = delete;

    void add(Remote::Node* node)
    {
        std::lock_guard locked(m_lock);
        m_nodes[node->getNodeID()] = node;
    }
    void remove(const FUID& nodeID)
    {
        std::lock_guard locked(m_lock);
        m_nodes.erase(nodeID);
    }
    IPtr<Remote::Node> findNode(const FUID& nodeID) override
    {
        std::lock_guard locked(m_lock);
        auto found = m_nodes.find(nodeID);
        return found == m_nodes.end() ? IPtr<Remote::Node>() : found->second;
    }

private:
    std::mutex m_lock;
    std::map<FUID, IPtr<Remote::Node>> m_nodes;
};

// Records the messages an object tells its dependents.
class MessageLog : public FObject {
public:
    void update(FUnknown* /*changed*/, std::int32_t message) override
    {
        std::lock_guard locked(m_lock);
        m_messages.push_back(message);
    }
    [[nodiscard]] std::vector<std::int32_t> messages() const
    {
        std::lock_guard locked(m_lock);
        return m_messages;
    }

private:
    mutable std::mutex m_lock;
    std::vector<std::int32_t> m_messages;
};

// A published-object stand-in with a name.
inline IPtr<Remote::Object> publishedObject(const char* name)
{
    auto object = makeObject<Remote::Object>(name);
    EXPECT_TRUE(object->publish());
    return object;
}

} // namespace RemoteTest
