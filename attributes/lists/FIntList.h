/*
 * Stores 64-bit integers in a vector and reads them by index, with the base class keeping the read
 * cursor.
 */
#pragma once

#include "attributes/lists/FAttrList.h"

#include <vector>

// A list value of int64 items.
class FIntList : public FAttrList {
    DECLARE_CMOBJECT_CLASS(FIntList, FAttrList, "FIntList")

    [[nodiscard]] std::int32_t count() const override { return std::int32_t(m_items.size()); }
    void append(std::int64_t value) { m_items.push_back(value); }
    // The index must be at least 0 and below count().
    [[nodiscard]] std::int64_t at(std::int32_t index) const { return m_items[std::size_t(index)]; }
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    std::vector<std::int64_t> m_items;
};
