#pragma once

#include "objects/CmObject.h"
#include "objects/CmUID.h"
#include "remote/objects/TypeInfo.h"

#include <string>

namespace Remote {

class Reference;

// The JSON form of a reference, as web clients read and write it. Attribute form, in this order:
// "nodeID" and "objectID" (32 upper-case hexadecimal digits, 8-bit text), "objectName" (only when
// the name is not empty), "typeInfo" (the TypeInfo object, only when there is one; the JSON writer
// turns it into an array of "GUID" objects) and "_cID" = "JSRef".
//
// Threads: a value; one thread at a time.
class JSRef : public CmObject {
    DECLARE_CMOBJECT_CLASS(JSRef, CmObject, "JSRef")

    JSRef() = default;
    // Copies the IDs and the name; adds a reference to the type info (null: none).
    JSRef(const FUID& nodeID, const FUID& objectID, const char* name, TypeInfo* typeInfo);
    // The reference's IDs, name and, with withTypeInfo, its type info.
    explicit JSRef(const Reference& reference, bool withTypeInfo = true);

    [[nodiscard]] const CmUID& getNodeID() const { return m_nodeID; }
    [[nodiscard]] const CmUID& getObjectID() const { return m_objectID; }
    [[nodiscard]] const std::string& getName() const { return m_name; }
    [[nodiscard]] TypeInfo* getTypeInfo() const { return m_typeInfo.get(); }

    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Reads "nodeID" and "objectID" (false when either is not 32 hexadecimal digits), then
    // "objectName" and a "typeInfo" object; the type info is dropped when there is none.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    CmUID m_nodeID;
    CmUID m_objectID;
    std::string m_name;
    IPtr<TypeInfo> m_typeInfo;
};

} // namespace Remote
