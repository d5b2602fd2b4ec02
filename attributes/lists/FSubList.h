#pragma once

#include "attributes/lists/FAttrList.h"
#include "objects/CmArray.h"

class FAttributes;

// A list value of nested attribute sets, which it adopts. A clone holds clones of the sets.
class FSubList : public FAttrList {
    DECLARE_CMOBJECT_CLASS(FSubList, FAttrList, "FSubList")

    FSubList();
    explicit FSubList(const FSubList& other);

    [[nodiscard]] std::int32_t count() const override { return m_items.count(); }
    // Takes over the caller's reference; false for null.
    [[nodiscard]] bool append(FAttributes* set);
    // Borrowed; null outside the list.
    [[nodiscard]] FAttributes* at(std::int32_t index) const;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    CmArray m_items { 0, 10 };
};
