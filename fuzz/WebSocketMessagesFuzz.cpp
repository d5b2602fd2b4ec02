// Feeds arbitrary bytes to what a web client's WebSocket connection reads: the client hello, and
// the texts after it (calls, batches and replies) as one connection receives them, with a
// published object that answers and a filter that refuses one method. Whatever the bytes say,
// nothing may crash, leak or hang, no object of a class outside the allowed ones is made, and every
// text sent back is one complete JSON document.

#include "FuzzSupport.h"

#include "core/text/String.h"
#include "objects/CmUID.h"
#include "objects/CmVariant.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/json/JsonReader.h"
#include "remote/node/LocalNode.h"
#include "remote/node/Node.h"
#include "remote/objects/Object.h"
#include "remote/websocket/CallMessages.h"
#include "remote/websocket/CallReceiver.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// The IDs the seed corpus was written with.
constexpr FUID kNodeID { 0x11111111, 0x22222222, 0x33333333, 0x44444444 };
constexpr FUID kObjectID { 0x55555555, 0x66666666, 0x77777777, 0x88888888 };
constexpr FUID kPeerID { 0x99999999, 0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC };
constexpr FUID kInterface { 0x7E570054, 0x00000000, 0x00000000, 0x00000054 };
// The filter refuses this method; method 2 must run on the main thread.
constexpr std::int32_t kRefusedMethod = 5;
constexpr std::int32_t kMainThreadMethod = 2;

// Answers method 0 with its first argument (a remote object as 0, so that nothing is handed to the
// client), method 1 with nothing; other methods are not handled.
class Echo : public Remote::Object {
    DECLARE_FOBJECT_CLASS(Echo, Remote::Object, "Echo")

    Echo()
        : Object("Echo")
    { }
    [[nodiscard]] bool needsMainThread(const FUID&, std::int32_t dispatchID) const override
    {
        return dispatchID == kMainThreadMethod;
    }
    Remote::DispatchResult invoke(Remote::DispatchMessage& message) override
    {
        if (message.getDispatchID() == 1)
            return Remote::kDispatchOk;
        if (message.getDispatchID() != 0 && message.getDispatchID() != kMainThreadMethod)
            return Remote::kDispatchNotHandled;
        const CmVariant& first = message.getArgument(0);
        auto value = makeObject<CmVariant>();
        if (!castObject<Remote::Object>(first.getObject()))
            value->assign(first);
        message.setReturnValue(value.take(), true);
        return Remote::kDispatchOk;
    }
};

// The published target, made once; the local node keeps it.
void publishTarget()
{
    static const bool published = [] {
        Remote::LocalNode* node = Remote::LocalNode::instance();
        node->setNodeID(kNodeID);
        auto target = makeObject<Echo>();
        target->getReference().setObjectID(kObjectID);
        target->setOwnerNode(kNodeID);
        return target->publish() && node->getRemoteFactory() != nullptr;
    }();
    FuzzSupport::check(published);
}

// The peer going: the proxies made for its objects leave the table, so inputs do not pile them up.
class GoneNode : public Remote::Node {
public:
    Remote::DispatchResult invoke(const Remote::Reference&, Remote::DispatchMessage&) override
    {
        return Remote::kDispatchNoObject;
    }
};

class Connection : public Remote::ICallConnection {
public:
    [[nodiscard]] CmUID getPeerNodeID() const override { return CmUID(kPeerID); }
    [[nodiscard]] bool acceptCall(Remote::Object&, Remote::DispatchMessage& message) override
    {
        FuzzSupport::check(Remote::DispatchMessage::getCurrent() == &message);
        return message.getDispatchID() != kRefusedMethod;
    }
    void postToMainThread(std::vector<Remote::CallData> calls) override
    {
        for (const Remote::CallData& call : calls)
            FuzzSupport::check(call.message != nullptr);
        Remote::runMainThreadCalls(*this, calls);
    }
    [[nodiscard]] bool replyArrived(Remote::ReplyData& reply) override
    {
        return reply.messageID == 1 && reply.returnValue;
    }
    std::int32_t sendText(const char* text) override
    {
        // Every text sent is one whole document that reads back.
        const std::size_t size = std::strlen(text);
        Remote::JSON::AttributesHandler handler;
        const Remote::JSON::ParseResult parsed = Remote::JSON::parse(handler, text, size, 0);
        FuzzSupport::check(parsed.ok && parsed.consumed == size && handler.getRoot() != nullptr);
        return 0;
    }
    [[nodiscard]] bool isDisconnected() const override { return false; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    publishTarget();
    const std::string text(reinterpret_cast<const char*>(data), size); // zero-terminated copy

    Remote::ClientHello hello;
    if (Remote::readClientHello(text.data(), text.size(), hello))
        FuzzSupport::check(hello.nodeID.isValid() && hello.nodeID != CmUID(kNodeID));

    Connection connection;
    static_cast<void>(Remote::receiveText(connection, text.c_str(), text.size()));

    auto gone = makeObject<GoneNode>();
    gone->setNodeID(kPeerID);
    Remote::LocalNode::instance()->removeObjectsOfNode(*gone);
    return 0;
}
