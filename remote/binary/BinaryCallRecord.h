#pragma once

#include "core/base/IPtr.h"
#include "objects/CmUID.h"
#include "remote/dispatch/DispatchResult.h"
#include "remote/objects/Reference.h"

#include <cstdint>
#include <functional>
#include <vector>

class FStream;

namespace Remote {

class DispatchMessage;
class Object;

// How a call between two nodes of this system travels, and its answer: the int32 kMagic, then one
// binary attribute body (FBinArchive), nothing after it; little-endian throughout.
//
// A call holds "Sender" (the calling node's ID), "Reference" (the target's IDs and name, never
// its type info), "Message" (interface, method index, flags), "Arguments" (an owning list of the
// arguments' wire forms: a Reference for a remote object, the CmVariant itself otherwise) and
// "ReferenceArguments" (an owning list of one integer CmVariant per argument: 1 by reference, 0
// by value; optional when read). A reply holds "returnValue" (the result's wire form) and, when
// the call has by-reference arguments, "ReferenceArguments" (a list of their CmVariants after the
// call).
//
// Reading takes bytes from another node: objects are made only of allowedClasses(), and a record
// that names any other class fails before anything is made. References read resolve only to this
// node's objects and the sending node's.
//
// The writers leave the stream rewound and tagged as "XML File", as the transports send it.
//
// Threads: each operation runs on one thread over streams the caller holds.
class BinaryCallRecord {
public:
    static constexpr std::int32_t kMagic = 0x726f7420;

    // The value classes a record may make objects of: texts, IDs, values, buffers, dates,
    // attribute sets, lists, references and the records the remote interfaces pass.
    [[nodiscard]] static const std::vector<const char*>& allowedClasses();

    // A call as read: who sent it, the published object it is for, and the message with its
    // arguments and the sender set.
    struct IncomingCall {
        CmUID sender;
        Reference reference;
        IPtr<Object> target;
        IPtr<DispatchMessage> message;
    };

    // The call record for the target's node (IDs and name of the reference) into the stream, from
    // its position. False when a part cannot be written.
    [[nodiscard]] static bool writeCall(
        FStream& stream, const FUID& senderNodeID, const Reference& target, DispatchMessage& message);

    // Reads a call record from the stream's position; the target is looked up among the objects
    // published here (nothing is made for an unknown one). kDispatchOk with the call filled, or:
    // kDispatchNoObject for another magic or an unknown target, kDispatchFailed for a body that
    // cannot be read or names a class that may not be made, kDispatchWrongArguments for a missing
    // or unreadable part (an argument included). The sender is filled as soon as it was read,
    // also when a later part fails. A call whose sender is empty resolves references to this
    // node's objects only.
    //
    // With a sender check, nothing of the call is made before the check accepted the sender
    // (kDispatchNotHandled when it refuses), and only an object this node serves itself is a
    // target (a proxy of another node's object is kDispatchNoObject: calls are never relayed).
    using SenderCheck = std::function<bool(const CmUID& sender)>;
    [[nodiscard]] static DispatchResult readCall(
        FStream& stream, IncomingCall& call, const SenderCheck& acceptSender = {});

    // The reply record of an executed call into the stream: its return value (bound to the
    // sender node, DispatchMessage::getReturnValue) and its by-reference values.
    [[nodiscard]] static bool writeReply(FStream& stream, DispatchMessage& message);

    // Reads the reply of the node the call went to into the message: kDispatchOk with the return
    // value and by-reference values stored; otherwise the message is unchanged and the result is
    // kDispatchNoObject for another magic, kDispatchFailed for a body that cannot be read or names
    // a class that may not be made, kDispatchWrongArguments for a reply without "returnValue" or
    // without a CmVariant for each by-reference argument.
    [[nodiscard]] static DispatchResult readReply(FStream& stream, const FUID& peerNodeID, DispatchMessage& message);
};

} // namespace Remote
