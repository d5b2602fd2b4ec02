/*
 * Converts a reference between its in-memory form and named attributes, with the IDs as text.
 * storeID() and readID() are the two directions of the ID conversion, shared by both IDs. Both IDs
 * are required when reading, while the name and type info may be absent.
 */
#include "remote/json/JSRef.h"

#include "core/text/String.h"
#include "objects/IAttributeSet.h"
#include "objects/Ownership.h"
#include "remote/objects/Reference.h"

namespace {

bool storeID(IAttributeSet& attributes, const char* name, const FUID& id)
{
    char text[FUID::kPlainTextSize] = {};
    id.toString(text);
    return attributes.setText(name, String(text));
}

bool readID(IAttributeSet& attributes, const char* name, CmUID& id)
{
    String text;
    if (!attributes.getText(name, text))
        return false;
    FUID parsed;
    if (!parsed.fromString(text.text8()))
        return false;
    // Assigned after the parse has succeeded, so a missing or malformed text leaves the caller's
    // ID as it was.
    id.assign(parsed);
    return true;
}

} // namespace

const MetaClass Remote::JSRef::kMetaClass("JSRef", &createCmObject<Remote::JSRef>, nullptr, &CmObject::kMetaClass);

// A null name becomes the empty string, which storeAttributes() then leaves out.
Remote::JSRef::JSRef(const FUID& nodeID, const FUID& objectID, const char* name, TypeInfo* typeInfo)
    : m_name(name ? name : "")
    , m_typeInfo(typeInfo)
{
    m_nodeID.assign(nodeID);
    m_objectID.assign(objectID);
}

Remote::JSRef::JSRef(const Reference& reference, bool withTypeInfo)
    : JSRef(reference.getNodeID(), reference.getObjectID(), reference.getName().c_str(),
        withTypeInfo ? reference.getTypeInfo() : nullptr)
{ }

bool Remote::JSRef::storeAttributes(IAttributeSet& attributes) const
{
    if (!storeID(attributes, "nodeID", m_nodeID) || !storeID(attributes, "objectID", m_objectID))
        return false;
    if (!m_name.empty() && !attributes.setText("objectName", String(m_name.c_str())))
        return false;
    // Shared rather than adopted: this object keeps its own reference, so it can be stored again.
    if (m_typeInfo && !attributes.setObject("typeInfo", m_typeInfo.get(), Ownership::Share))
        return false;
    return attributes.setText("_cID", String(getClassName()));
}

bool Remote::JSRef::restoreAttributes(IAttributeSet& attributes)
{
    // The IDs are read in turn, so after false the object may hold a new node ID beside its old
    // object ID.
    if (!readID(attributes, "nodeID", m_nodeID) || !readID(attributes, "objectID", m_objectID))
        return false;
    String name;
    // An absent name clears the previous one, so nothing stale survives when an object is read
    // into twice.
    m_name = attributes.getText("objectName", name) ? name.text8() : "";
    IPtr<CmObject> typeInfo = attributes.getObject("typeInfo", "TypeInfo");
    m_typeInfo = castObject<TypeInfo>(typeInfo.get());
    return true;
}

IPtr<CmObject> Remote::JSRef::clone() const
{
    return makeObject<JSRef>(m_nodeID, m_objectID, m_name.c_str(), m_typeInfo.get());
}
