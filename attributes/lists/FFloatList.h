/*
 * Stores doubles in a vector and reads them by index, while the read cursor comes from the base
 * class.
 */
#pragma once

#include "attributes/lists/FAttrList.h"

#include <vector>

// A list value of double items.
class FFloatList : public FAttrList {
    DECLARE_CMOBJECT_CLASS(FFloatList, FAttrList, "FFloatList")

    [[nodiscard]] std::int32_t count() const override { return std::int32_t(m_items.size()); }
    void append(double value) { m_items.push_back(value); }
    // The index must lie between 0 and count() - 1.
    [[nodiscard]] double at(std::int32_t index) const { return m_items[std::size_t(index)]; }
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    std::vector<double> m_items;
};
