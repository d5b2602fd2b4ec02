#pragma once

#include "objects/CmObject.h"
#include "objects/CmUID.h"
#include "remote/objects/TypeInfo.h"

#include <cstdint>
#include <string>

class CmVariant;
class FStreamer;

namespace Remote {

// How an object is named anywhere in the system: the node that holds it, its ID within that node,
// a display name and, optionally, the remote interfaces it serves. References are what travel
// wherever an object is passed as an argument or a result.
//
// Attribute form: "nodeID" and "objectID" (nested CmUID sets), "name" (UTF-16, only when not
// empty), "typeInfo" (the TypeInfo object, only when there is one). Reading also takes the IDs as
// texts of 32 hexadecimal digits and the type info as a list of such texts, as web clients send.
//
// Stream record (writeToStream): int32 kStreamMagic, the node ID and the object ID as four int32
// words each, the name as 8-bit text with one zero byte; every int32 in the stream's byte order.
//
// Threads: written before the object it names is published, read-only afterwards.
class Reference : public CmObject {
    DECLARE_CMOBJECT_CLASS(Reference, CmObject, "Reference")

    static constexpr std::int32_t kStreamMagic = 0x52526566;
    // The room a stream record's name is read into, its end included: longer names are cut.
    static constexpr std::int32_t kMaxStreamNameBytes = 1024;

    Reference() = default;
    // Copies both IDs and the name (null: empty) and adds a reference to the type info (null: none).
    Reference(const CmUID& nodeID, const CmUID& objectID, const char* name, TypeInfo* typeInfo);
    // Copies both IDs and the name; the copy gets its own copy of the type info.
    Reference(const Reference& other);
    Reference& operator=(const Reference& other);

    [[nodiscard]] const CmUID& getNodeID() const { return m_nodeID; }
    [[nodiscard]] const CmUID& getObjectID() const { return m_objectID; }
    // 8-bit text in the system code page.
    [[nodiscard]] const std::string& getName() const { return m_name; }
    // Borrowed; null when there is none.
    [[nodiscard]] TypeInfo* getTypeInfo() const { return m_typeInfo.get(); }

    void setNodeID(const FUID& nodeID) { m_nodeID.assign(nodeID); }
    void setObjectID(const FUID& objectID) { m_objectID.assign(objectID); }
    void setName(const char* name) { m_name = name ? name : ""; }
    // Adds a reference to the new type info (null: none) and releases the previous one.
    void setTypeInfo(TypeInfo* typeInfo) { m_typeInfo = typeInfo; }

    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Stops with false at a missing or malformed ID (what was read before stays).
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    // False at the first short write, and without writing anything for a name that holds a line
    // feed (the reader would end the name there).
    [[nodiscard]] bool writeToStream(FStreamer& stream) const;
    // False for another magic and for a record cut short (the name's zero byte included); the
    // reference is then unchanged. The name ends at a zero byte or a line feed; a longer one than
    // kMaxStreamNameBytes - 1 bytes is cut there (one byte more is taken, and the rest of it stays
    // unread in the stream). The type info is not part of the record and stays as it is.
    [[nodiscard]] bool readFromStream(FStreamer& stream);

    // The object that represents the value on the wire, one reference for the caller: a value
    // holding a Remote::Object becomes a copy of that object's reference; any other value is
    // itself. Null for null.
    [[nodiscard]] static IPtr<CmObject> marshal(CmVariant* value);
    // Back from the wire: a Reference becomes an owned object value holding the object it resolves
    // to in the local node (empty when it resolves to nothing); a CmVariant is itself; anything
    // else is wrapped in a new object value. The sender is the node the value came from: a
    // reference to a third node resolves to nothing. An empty sender means the one of the
    // thread's WireSenderScope; outside every scope (a value made in this process) any reference
    // resolves. Null for null.
    [[nodiscard]] static IPtr<CmVariant> unmarshal(CmObject* object, const FUID& senderNodeID = FUID());

private:
    CmUID m_nodeID;
    CmUID m_objectID;
    std::string m_name;
    IPtr<TypeInfo> m_typeInfo;
};

// While a scope lives, the references the calling thread reads came from that node: unmarshal
// without a sender and Collection's reading resolve them only to this node's objects and the
// sender's. A reader of another node's call wraps its reading in one. Scopes nest; the outer
// sender comes back when the inner scope ends.
class WireSenderScope {
public:
    explicit WireSenderScope(const FUID& senderNodeID);
    ~WireSenderScope();
    WireSenderScope(const WireSenderScope&) = delete;
    WireSenderScope& operator=(const WireSenderScope&) = delete;

    // The sender of the innermost scope on this thread; the empty ID outside every scope.
    [[nodiscard]] static FUID current();

private:
    FUID m_outer;
};

} // namespace Remote
