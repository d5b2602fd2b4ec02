// Feeds arbitrary bytes to the binary call record readers, as a call's body arrives from another
// node over HTTP: read as a call to an object published here, and as the reply to a call with
// by-reference arguments. A call that reads is answered; its reply must read back. Whatever the
// bytes say, nothing may crash, leak or hang, and a record that names a class outside the allowed
// ones fails.

#include "FuzzSupport.h"

#include "files/streams/FMemoryStream.h"
#include "objects/CmUID.h"
#include "objects/CmVariant.h"
#include "remote/binary/BinaryCallRecord.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/node/LocalNode.h"
#include "remote/node/Node.h"
#include "remote/objects/Object.h"

#include <cstddef>
#include <cstdint>

namespace {

// The IDs the seed corpus was written with.
constexpr FUID kNodeID { 0x11111111, 0x22222222, 0x33333333, 0x44444444 };
constexpr FUID kObjectID { 0x55555555, 0x66666666, 0x77777777, 0x88888888 };
constexpr FUID kPeerID { 0x99999999, 0xAAAAAAAA, 0xBBBBBBBB, 0xCCCCCCCC };

// The published target, made once; the local node keeps it.
void publishTarget()
{
    static const bool published = [] {
        Remote::LocalNode* node = Remote::LocalNode::instance();
        node->setNodeID(kNodeID);
        auto target = makeObject<Remote::Object>("Target");
        target->getReference().setObjectID(kObjectID);
        // Bound to this node, so that no call hands it to the node that sent it.
        target->setOwnerNode(kNodeID);
        return target->publish();
    }();
    FuzzSupport::check(published);
}

// A node that went: nothing reaches it.
class GoneNode : public Remote::Node {
public:
    Remote::DispatchResult invoke(const Remote::Reference& /*target*/, Remote::DispatchMessage& /*message*/) override
    {
        return Remote::kDispatchNoObject;
    }
};

// Withdraws the proxies made for a node's objects, as its going would, so that inputs do not pile
// them up in the table.
void forgetNode(const FUID& nodeID)
{
    if (!nodeID.isValid() || nodeID == kNodeID)
        return;
    auto node = makeObject<GoneNode>();
    node->setNodeID(nodeID);
    Remote::LocalNode::instance()->removeObjectsOfNode(*node);
}

void readAsCall(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::PieceStream stream(const_cast<std::uint8_t*>(data), static_cast<std::int32_t>(size), 7);
    Remote::BinaryCallRecord::IncomingCall call;
    const Remote::DispatchResult result = Remote::BinaryCallRecord::readCall(stream, call);
    forgetNode(call.sender);
    if (result != Remote::kDispatchOk)
        return;
    FuzzSupport::check(call.target && call.message);
    // Answered with its first argument as the result; the by-reference values go back as read.
    Remote::DispatchMessage& message = *call.message;
    if (message.countArguments() > 0) {
        auto result = makeObject<CmVariant>();
        result->assign(message.getArgument(0));
        message.setReturnValue(result.take(), true);
    }
    FMemoryStream reply;
    if (!Remote::BinaryCallRecord::writeReply(reply, message))
        return;
    Remote::DispatchMessage waiting(message);
    FuzzSupport::check(Remote::BinaryCallRecord::readReply(reply, kPeerID, waiting) == Remote::kDispatchOk);
    forgetNode(kPeerID);
}

void readAsReply(const std::uint8_t* data, std::size_t size)
{
    FuzzSupport::PieceStream stream(const_cast<std::uint8_t*>(data), static_cast<std::int32_t>(size), 13);
    Remote::DispatchMessage waiting;
    waiting.setFlags(Remote::DispatchMessage::kReplyWanted);
    waiting.addArgument(makeObject<CmVariant>(std::int64_t(1)).take(), true);
    waiting.addArgument(makeObject<CmVariant>(std::int64_t(2)).take(), false);
    waiting.addArgument(makeObject<CmVariant>(std::int64_t(3)).take(), true);
    const Remote::DispatchResult result = Remote::BinaryCallRecord::readReply(stream, kPeerID, waiting);
    forgetNode(kPeerID);
    if (result != Remote::kDispatchOk)
        FuzzSupport::check(waiting.peekReturnValue() == nullptr && waiting.getArgument(0).getInt() == 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    publishTarget();
    readAsCall(data, size);
    readAsReply(data, size);
    return 0;
}
