#pragma once

#include "objects/CmArray.h"

namespace Remote {

// An array whose Remote::Object elements travel as their references. Stored as the object list
// "obj" (no "ownership" entry); reading resolves each reference through the local node.
class Collection : public CmArray {
    DECLARE_CMOBJECT_CLASS(Collection, CmArray, "Collection")

    // Holds a reference to each element (Ownership::Share), so that what it carries stays alive.
    Collection();
    explicit Collection(const Collection& other);

    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // A reference that resolves to nothing is passed over; within a WireSenderScope a reference
    // to a node other than this one and the sender's resolves to nothing.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;
};

} // namespace Remote
