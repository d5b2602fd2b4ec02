/*
 * Names an object by node ID and object ID and converts that name to and from attributes, a
 * compact stream record and call values. On the way out, marshal swaps an object for a copy of its
 * reference; on the way in, unmarshal asks the local node to resolve the reference, passing on the
 * sender. The sender comes from the argument or from a thread-local value that WireSenderScope
 * sets and puts back, so a scope has to be alive on the thread that does the reading.
 */
#include "remote/objects/Reference.h"

#include "attributes/FAttributes.h"
#include "core/streaming/FStreamer.h"
#include "core/text/String.h"
#include "objects/CmVariant.h"
#include "objects/IAttributeSet.h"
#include "remote/node/LocalNode.h"
#include "remote/objects/Object.h"

#include <array>

namespace {
// The sender of the innermost WireSenderScope of the thread (a plain value: nothing to tear down).
thread_local FUID t_wireSender;

constexpr const char* kNodeIdName = "nodeID";
constexpr const char* kObjectIdName = "objectID";
constexpr const char* kNameName = "name";
constexpr const char* kTypeInfoName = "typeInfo";

// An ID stored either as a nested CmUID set or as a text of 32 hexadecimal digits.
bool restoreId(IAttributeSet& attributes, const char* name, CmUID& id)
{
    // Both forms are read into a local, so the caller's ID changes only after a complete,
    // well-formed read.
    CmUID read;
    if (!attributes.restoreObject(name, read)) {
        String text;
        if (!attributes.getText(name, text) || text.isEmpty() || !text.convertTo8Bit())
            return false;
        if (!read.fromString(text.text8()))
            return false;
    }
    id.assign(read);
    return true;
}

bool writeId(FStreamer& stream, const FUID& id)
{
    return stream.writeInt32(static_cast<std::int32_t>(id.getLong1()))
        && stream.writeInt32(static_cast<std::int32_t>(id.getLong2()))
        && stream.writeInt32(static_cast<std::int32_t>(id.getLong3()))
        && stream.writeInt32(static_cast<std::int32_t>(id.getLong4()));
}

// Collects all four words before touching the ID, in the order writeId wrote them; a short read
// leaves the ID as it was.
bool readId(FStreamer& stream, FUID& id)
{
    std::array<std::int32_t, 4> words {};
    for (auto& word : words)
        if (!stream.readInt32(word))
            return false;
    id.fromWords(static_cast<std::uint32_t>(words[0]), static_cast<std::uint32_t>(words[1]),
        static_cast<std::uint32_t>(words[2]), static_cast<std::uint32_t>(words[3]));
    return true;
}
} // namespace

const MetaClass Remote::Reference::kMetaClass(
    "Reference", &createCmObject<Remote::Reference>, nullptr, &CmObject::kMetaClass);

Remote::Reference::Reference(const CmUID& nodeID, const CmUID& objectID, const char* name, TypeInfo* typeInfo)
    : m_nodeID(nodeID)
    , m_objectID(objectID)
    , m_name(name ? name : "")
    , m_typeInfo(typeInfo)
{ }

Remote::Reference::Reference(const Reference& other)
    : CmObject()
    , m_nodeID(other.m_nodeID)
    , m_objectID(other.m_objectID)
    , m_name(other.m_name)
{
    // A copy of its own, so adding an interface to one reference's type info does not show in the
    // other's.
    if (other.m_typeInfo)
        m_typeInfo = makeObject<TypeInfo>(*other.m_typeInfo);
}

Remote::Reference& Remote::Reference::operator=(const Reference& other)
{
    if (&other == this)
        return *this;
    m_nodeID.assign(other.m_nodeID);
    m_objectID.assign(other.m_objectID);
    m_name = other.m_name;
    if (other.m_typeInfo)
        m_typeInfo = makeObject<TypeInfo>(*other.m_typeInfo);
    else
        m_typeInfo = nullptr;
    return *this;
}

bool Remote::Reference::storeAttributes(IAttributeSet& attributes) const
{
    if (!attributes.storeObject(kNodeIdName, m_nodeID) || !attributes.storeObject(kObjectIdName, m_objectID))
        return false;
    if (!m_name.empty()) {
        String name(m_name.c_str());
        if (!name.convertTo16Bit() || !attributes.setText(kNameName, name))
            return false;
    }
    // Shared, not adopted: this reference keeps its own hold on the type info after the set has
    // taken one.
    if (m_typeInfo)
        return attributes.setObject(kTypeInfoName, m_typeInfo.get(), Ownership::Share);
    return true;
}

// The steps take effect one by one: when the node ID reads well and the object ID does not, the
// new node ID stays although the result is false. A missing name is no failure and clears the old
// one.
bool Remote::Reference::restoreAttributes(IAttributeSet& attributes)
{
    if (!restoreId(attributes, kNodeIdName, m_nodeID) || !restoreId(attributes, kObjectIdName, m_objectID))
        return false;
    String name;
    if (attributes.getText(kNameName, name) && name.convertTo8Bit())
        m_name = name.text8() ? name.text8() : "";
    else
        m_name.clear();

    // Dropped first, so that type info from an earlier read cannot survive. The object form is
    // tried before the list form.
    m_typeInfo = nullptr;
    IPtr<CmObject> stored = attributes.getObject(kTypeInfoName, TypeInfo::kClassName);
    if (auto* typeInfo = castObject<TypeInfo>(stored.get())) {
        m_typeInfo = typeInfo;
        return true;
    }
    // Reached when no TypeInfo object was stored. With no list either, the reference ends up with
    // an empty type info, not a null one, so storing a reference without type info and reading it
    // back does not restore the null.
    auto built = makeObject<TypeInfo>();
    // The list form is a web client's: a string list of 32-digit texts; other texts are passed over.
    if (auto* set = dynamic_cast<FAttributes*>(&attributes)) {
        String text;
        while (set->nextString(kTypeInfoName, text)) {
            CmUID id;
            if (text.convertTo8Bit() && id.fromString(text.text8()))
                built->addInterface(id);
        }
    }
    m_typeInfo = built;
    return true;
}

IPtr<CmObject> Remote::Reference::clone() const
{
    return makeObject<Reference>(*this);
}

// A record takes 36 bytes before the name: 4 for the magic and 16 for each ID. With the name "abc"
// and its zero byte it is 40 bytes long, and the last comparison expects 4 from the name's write.
bool Remote::Reference::writeToStream(FStreamer& stream) const
{
    if (m_name.find('\n') != std::string::npos)
        return false;
    return stream.writeInt32(kStreamMagic) && writeId(stream, m_nodeID) && writeId(stream, m_objectID)
        && stream.writeString8(m_name.c_str(), true) == static_cast<std::int64_t>(m_name.size() + 1);
}

bool Remote::Reference::readFromStream(FStreamer& stream)
{
    std::int32_t magic = 0;
    if (!stream.readInt32(magic) || magic != kStreamMagic)
        return false;
    // Everything is read into locals and assigned at the very end, which keeps the reference
    // unchanged when the record breaks off.
    FUID nodeID;
    FUID objectID;
    if (!readId(stream, nodeID) || !readId(stream, objectID))
        return false;
    // The name ends at its zero byte; a peer that ends it with a line feed is understood too. A
    // longer name is cut: it keeps its first kMaxStreamNameBytes - 1 bytes, the byte after them
    // (the end of a name of just that length) is taken too, and the rest stays in the stream.
    std::string name;
    // Goes byte by byte because the name's length is not sent; reading a larger block could
    // swallow data that follows the record.
    for (;;) {
        char byte = 0;
        if (stream.readRaw(&byte, 1) != 1)
            return false;
        if (byte == '\0' || byte == '\n' || static_cast<std::int32_t>(name.size()) + 1 >= kMaxStreamNameBytes)
            break;
        name.push_back(byte);
    }
    m_nodeID.assign(nodeID);
    m_objectID.assign(objectID);
    m_name = std::move(name);
    return true;
}

IPtr<CmObject> Remote::Reference::marshal(CmVariant* value)
{
    if (!value)
        return {};
    if (auto* object = castObject<Object>(value->getObject()))
        return makeObject<Reference>(object->getReference());
    return IPtr<CmObject>(value);
}

IPtr<CmVariant> Remote::Reference::unmarshal(CmObject* object, const FUID& senderNodeID)
{
    if (!object)
        return {};
    if (auto* reference = castObject<Reference>(object)) {
        auto value = makeObject<CmVariant>();
        LocalNode* node = LocalNode::instance();
        // An explicit sender wins over the scope's. With neither, the empty ID goes to resolve,
        // which then sets no limit by node.
        const FUID sender = senderNodeID.isValid() ? senderNodeID : WireSenderScope::current();
        IPtr<Object> resolved = node ? node->resolve(*reference, sender) : IPtr<Object>();
        // The reference held by the local pointer passes to the value, which setOwned makes
        // responsible for releasing it. An unresolved reference gives a value holding null, not a
        // null result.
        value->setObject(static_cast<CmObject*>(resolved.take()));
        value->setOwned(true);
        return value;
    }
    if (auto* variant = castObject<CmVariant>(object))
        return IPtr<CmVariant>(variant);
    auto value = makeObject<CmVariant>();
    // The owned value will release the object one day, so it needs a reference besides the
    // caller's.
    object->addRef();
    value->setObject(object);
    value->setOwned(true);
    return value;
}

// Saving the previous sender makes scopes nest: with B opened inside A, current gives B, then A
// again once B ends, and the empty ID after A. Scopes must therefore end in reverse order, on the
// thread that opened them.
Remote::WireSenderScope::WireSenderScope(const FUID& senderNodeID)
    : m_outer(t_wireSender)
{
    t_wireSender = senderNodeID;
}

Remote::WireSenderScope::~WireSenderScope()
{
    t_wireSender = m_outer;
}

FUID Remote::WireSenderScope::current()
{
    return t_wireSender;
}
