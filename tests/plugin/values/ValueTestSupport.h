#pragma once

#include "core/base/IPtr.h"
#include "core/text/String.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmString.h"
#include "objects/CmVariant.h"
#include "plugin/HostServices.h"
#include "plugin/values/IValue2Impl.h"
#include "remote/binary/BinaryCallRecord.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/interfaces/HostInterfaces.h"
#include "remote/node/LocalNode.h"
#include "tests/plugin/support/FakeHost.h"
#include "tests/plugin/support/FakeHostValue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

namespace ValueTest {

// One argument of a call as the tests write it.
inline IPtr<CmVariant> arg(std::int64_t value)
{
    return makeObject<CmVariant>(value);
}
inline IPtr<CmVariant> arg(double value)
{
    return makeObject<CmVariant>(value);
}
inline IPtr<CmVariant> arg(CmObject* object)
{
    auto variant = makeObject<CmVariant>();
    variant->setObject(object);
    return variant;
}

inline std::string narrow(CmString* text)
{
    if (!text)
        return "<null>";
    String copy(static_cast<const String&>(*text));
    return copy.convertTo8Bit(CodePage::UTF8) && copy.text8() ? copy.text8() : "";
}

// A result as the tests compare it: "" (none), "int:N", "float:G", "text:T".
inline std::string describe(const CmVariant* value)
{
    if (!value || value->isEmpty())
        return "";
    if (CmObject* object = value->getObjectOfClass(CmString::kClassName))
        return "text:" + narrow(static_cast<CmString*>(object));
    char text[64];
    if (value->getKind() == CmVariant::kFloat) {
        std::snprintf(text, sizeof text, "float:%g", value->getFloat());
        return text;
    }
    return "int:" + std::to_string(value->getInt());
}

// A call of the remote value interface on a published object, written as a binary call record
// and read back as the node reads what arrives: the message the adapter then runs. The sender is a
// new node unless given (references of the sender's objects resolve to its proxies).
inline IPtr<Remote::DispatchMessage> wireCall(Remote::Object& target, std::int32_t method,
    std::vector<IPtr<CmVariant>> arguments, bool reply = true, const FUID& iid = RemoteVUX::IValue2::iid,
    const FUID& senderNode = FUID())
{
    auto message = makeObject<Remote::DispatchMessage>();
    message->setInterfaceID(iid);
    message->setDispatchID(method);
    for (IPtr<CmVariant>& argument : arguments)
        message->addArgument(argument.take(), false);
    message->setFlags(reply ? Remote::DispatchMessage::kReplyWanted : 0);
    auto stream = makeObject<FMemoryStream>();
    CmUID sender(senderNode);
    if (!sender.isValid()) {
        EXPECT_TRUE(sender.generate());
    }
    EXPECT_TRUE(Remote::BinaryCallRecord::writeCall(*stream, sender, target.getReference(), *message));
    Remote::BinaryCallRecord::IncomingCall call;
    EXPECT_EQ(Remote::BinaryCallRecord::readCall(*stream, call), Remote::kDispatchOk);
    EXPECT_EQ(call.target.get(), &target);
    return call.message;
}

// The result of a call of the method without arguments, described.
inline std::string resultOf(Remote::Object& target, std::int32_t method)
{
    IPtr<Remote::DispatchMessage> message = wireCall(target, method, {});
    EXPECT_EQ(target.invoke(*message), Remote::kDispatchOk);
    return describe(message->peekReturnValue());
}

// What a client's update target was told, in order.
struct Push {
    void* value = nullptr;
    double normalized = 0.0;
    std::string text;
    std::int64_t enabled = 0;
    std::int64_t editing = 0;
};

// A client's update target: a remote object that keeps what it is told.
class UpdateTarget : public Remote::Object, public Remote::SkeletonOf<RemoteVUX::IRemoteValueUpdate> {
    DECLARE_FOBJECT_CLASS(UpdateTarget, Remote::Object, "UpdateTarget")
    DECLARE_FOBJECT_REFCOUNT(Remote::Object)

    UpdateTarget()
        : Object("target")
    { }

    void valueChanged(
        FUnknown* value, double normalized, CmString* text, std::int64_t enabled, std::int64_t editing) override
    {
        std::unique_lock locked(m_lock);
        // A held push keeps the push thread here until the test lets it go.
        m_entered = true;
        m_changed.notify_all();
        m_changed.wait(locked, [&] { return !m_holding; });
        m_pushes.push_back(Push { identity(value), normalized, narrow(text), enabled, editing });
    }
    void valueRemoved(FUnknown* value) override
    {
        std::lock_guard locked(m_lock);
        m_removed.push_back(identity(value));
    }
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (answerQuery<RemoteVUX::IRemoteValueUpdate>(this, iid, object))
            return kResultOk;
        return Object::queryInterface(iid, object);
    }
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override
    {
        if (!(message.getInterfaceID() == RemoteVUX::IRemoteValueUpdate::iid))
            return Remote::kDispatchNotHandled;
        return dispatch(message);
    }

    [[nodiscard]] std::vector<Push> pushes() const
    {
        std::lock_guard locked(m_lock);
        return m_pushes;
    }
    [[nodiscard]] std::vector<void*> removed() const
    {
        std::lock_guard locked(m_lock);
        return m_removed;
    }
    // Pushes wait in valueChanged from now until letGo.
    void hold()
    {
        std::lock_guard locked(m_lock);
        m_holding = true;
        m_entered = false;
    }
    // Waits until a push is held (at most ten seconds); whether one is.
    [[nodiscard]] bool waitUntilHeld()
    {
        std::unique_lock locked(m_lock);
        return m_changed.wait_for(locked, std::chrono::seconds(10), [&] { return m_entered; });
    }
    void letGo()
    {
        std::lock_guard locked(m_lock);
        m_holding = false;
        m_changed.notify_all();
    }

private:
    // The FObject behind an interface pointer, for comparing with the adapter.
    static void* identity(FUnknown* value) { return FObject::fromUnknown(value); }

    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_holding = false;
    bool m_entered = false;
    std::vector<Push> m_pushes;
    std::vector<void*> m_removed;
};

// A fresh local node and the fake host's update handler installed for the test's life.
class ValueFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        Remote::LocalNode::deleteInstance();
        RemoteVUX::setHostUpdateHandler(&m_host.updateHandler());
        RemoteVUX::setHostClasses(static_cast<IHostClasses*>(&m_host));
    }
    void TearDown() override
    {
        RemoteVUX::IValue2Impl::setMainThreadMethodsEnabled(false);
        Remote::LocalNode::deleteInstance();
        RemoteVUX::setHostClasses(nullptr);
        RemoteVUX::setHostUpdateHandler(nullptr);
    }

    // A host value of the kind and an adapter made for it as a bridge makes one (published,
    // following the value); the value ranges 0 to 10 and holds 2.5.
    IPtr<RemoteVUX::IValue2Impl> adapterOf(PluginTest::FakeHostValue::Kind kind, IPtr<PluginTest::FakeHostValue>* value)
    {
        auto hostValue = IPtr<PluginTest::FakeHostValue>::adopt(new PluginTest::FakeHostValue(kind));
        hostValue->hostSetsRange(0.0f, 10.0f);
        hostValue->hostSets(2.5f);
        auto adapter = makeObject<RemoteVUX::IValue2Impl>(static_cast<IParameter*>(hostValue.get()));
        if (value)
            *value = hostValue;
        return adapter;
    }

    PluginTest::FakeHost m_host;
};

} // namespace ValueTest
