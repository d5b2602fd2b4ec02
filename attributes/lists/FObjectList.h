#pragma once

#include "attributes/lists/FAttrList.h"
#include "objects/CmArray.h"

// A list value of library objects that adopts them (takes over the caller's reference to each) or
// borrows them, as chosen when it is made. A clone adopts clones of adopted items and shares the
// pointers of borrowed ones.
class FObjectList : public FAttrList {
    DECLARE_CMOBJECT_CLASS(FObjectList, FAttrList, "FObjectList")

    explicit FObjectList(bool adopts = true);
    explicit FObjectList(const FObjectList& other);

    [[nodiscard]] bool adopts() const { return m_items.getOwnership() == CmContainer::kAdopts; }
    [[nodiscard]] std::int32_t count() const override { return m_items.count(); }
    // False for null (an adopting list then releases nothing).
    [[nodiscard]] bool append(CmObject* object) { return m_items.add(object); }
    // Borrowed; null outside the list.
    [[nodiscard]] CmObject* at(std::int32_t index) const { return m_items.at(index); }
    // Replaces the item (releasing the old one when the list adopts); the new one is taken over
    // when the list adopts.
    [[nodiscard]] bool replaceAt(std::int32_t index, CmObject* object) { return m_items.replaceAt(index, object); }
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    CmArray m_items { 0, 10 };
};
