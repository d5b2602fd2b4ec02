#pragma once

#include "core/base/IPtr.h"
#include "objects/CmUID.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/json/JsonReader.h"
#include "remote/objects/Object.h"
#include "remote/objects/TypeInfo.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CmObject;
class CmVariant;
class FAttributes;

// The records a web client's WebSocket connection carries: the hello of each side, calls and
// replies in both directions, and the objects a client may name by "_cID".
//
// Client hello: the first text, two lines: the client's node ID (32 hexadecimal digits) and its
// display name; lines end with CR, LF or CR LF, and nothing may follow the second line's end.
// Server hello: {"uid": local node ID (32 upper-case digits), "name": local node name}.
//
// After the hellos every text holds one or more JSON objects: {"RC": call}, {"RP": reply},
// {"RCs": [{"RC": call}, ...]} from the client, {"RCs": [call, ...]} and {"RPs": [reply, ...]}
// from the server.
//
// A call the server writes: "Mid", "S" (the local node ID), "Ref" (the target's JSRef form without
// type info), "Message" ("iid" as {"GUID": ...}, "dispatchID", "flags"), "Args" (numbers, strings,
// null, JSRef forms of remote objects and references, other objects in the JSON writer's forms)
// and "RefArgs" (1 for a by-reference argument, else 0).
//
// A call the server reads: "S" and "Mid" required ("Mid" that is not a 32-bit integer counts as 0),
// "Ref" an object with "nodeID", "objectID" (32 digits; others leave the ID empty), optional
// "objectName" and "typeInfo" (a list of 32-digit texts; one bad entry drops the list), "Message"
// an object with "iid" (32 digits), "dispatchID" and "flags" (0 when not 32-bit integers), optional
// "Args" and "RefArgs" (missing flags: by value). An argument is a number, true/false/null (1/0/0),
// a string (passed as a CmString object), an object with "_cID" (a new object of an allowed value
// class restored from the members), or an object with "reference" (the object it names, resolved
// among this node's objects and the sending node's). Anything else makes the call unreadable.
//
// The sender of a call read is the connection's node, never what "S" claims.
//
// A reply the server writes: "ReturnValue" (left out when empty; a remote object as its Reference
// form with "_cID" "Reference") then "Mid". A reply it reads: "Mid" (a 32-bit integer) and
// "returnValue" (a number, string, true/false/null, or an object whose "_cID" names an allowed
// value class, passed through Reference::unmarshal).
//
// Threads: no shared state; every operation works on the records it is given.
namespace Remote {

class Reference;

// The server hello: "uid" and "name" of the local node; false when the set cannot take them.
[[nodiscard]] bool makeHello(FAttributes& hello);

struct ClientHello {
    CmUID nodeID;
    // The second line's bytes.
    std::string name;
};

// Reads a client hello of size bytes. False for a first line that is not 32 hexadecimal digits,
// an all-zero ID or the local node's own, a missing second line, anything after the second line's
// end, or a zero byte.
[[nodiscard]] bool readClientHello(const char* text, std::size_t size, ClientHello& hello);

// The value classes "_cID" may name: texts, IDs, values, buffers, dates, attribute sets, lists,
// references, type infos and the records the remote interfaces pass. Nothing else is ever made
// from a client's text (no class ID, no component, node, binding or stub class).
[[nodiscard]] const std::vector<const char*>& taggedClasses();

// A new object of the class "_cID" names, restored from the attribute set; null (nothing made)
// when the class is not one of taggedClasses() or its restore fails.
[[nodiscard]] IPtr<CmObject> createTaggedObject(const char* className, FAttributes& attributes);

// The reference members of a JSRef-form set.
struct ReferenceFields {
    CmUID nodeID;
    CmUID objectID;
    // 8-bit text in the system code page (empty when absent or not convertible).
    std::string name;
    IPtr<TypeInfo> typeInfo;
};

// Reads "nodeID", then "objectID" (false, the rest unread, at the first that is not 32 digits),
// then "objectName" and "typeInfo" (every entry 32 digits, else no type info at all).
[[nodiscard]] bool readReference(FAttributes& attributes, ReferenceFields& fields);

// One decoded incoming call. Copying copies the IDs and the name, shares the held objects and
// copies the dispatch message (its arguments shared).
struct CallData {
    CmUID sender;
    std::int32_t messageID = 0;
    IPtr<FAttributes> messageAttributes;
    IPtr<FAttributes> referenceAttributes;
    CmUID targetNode;
    CmUID targetObject;
    std::string targetName;
    IPtr<TypeInfo> targetTypeInfo;
    IPtr<DispatchMessage> message;
    IPtr<Object> target;

    CallData() = default;
    CallData(const CallData& other);
    CallData& operator=(const CallData& other);
    CallData(CallData&&) noexcept = default;
    CallData& operator=(CallData&&) noexcept = default;
};

// Reads the value of "RC" (null: unreadable) into the call. The connection's node is the sender:
// the message's sender, and the only other node whose objects "reference" arguments may name.
// False when the call is unreadable; the call is then unchanged. The target is not looked up.
[[nodiscard]] bool readCallRecord(FAttributes* record, const FUID& connectionNodeID, CallData& call);

// The message IDs of the calls a node sends: 1, 2, ... from any thread; after the largest 32-bit
// value the count goes on from the smallest.
class MessageCounter {
public:
    [[nodiscard]] std::int32_t next()
    {
        return static_cast<std::int32_t>(m_count.fetch_add(1, std::memory_order_relaxed) + 1);
    }

private:
    std::atomic<std::uint32_t> m_count { 0 };
};

// A call to a client's object: the members above, "S" the local node's ID. Null when the record
// cannot take every member.
[[nodiscard]] IPtr<JSON::Attributes> makeCallRecord(
    std::int32_t messageID, const Reference& target, DispatchMessage& message);

// The reply to a client's call: its return value (empty: left out) and the call's message ID.
// Null when the record cannot take them.
[[nodiscard]] IPtr<JSON::Attributes> makeReplyRecord(std::int32_t messageID, CmVariant& returnValue);

// A client's reply to a server call.
struct ReplyData {
    std::int32_t messageID = 0;
    // Null when "returnValue" is missing or has no form a value can take (an array, an object
    // without an allowed "_cID").
    IPtr<CmVariant> returnValue;
};

// Reads the value of "RP" (null: unreadable); references in the return value resolve among this
// node's objects and the connection's node's. False when it is no object or "Mid" is missing or
// not a 32-bit integer.
[[nodiscard]] bool readReplyRecord(FAttributes* record, const FUID& connectionNodeID, ReplyData& reply);

} // namespace Remote
