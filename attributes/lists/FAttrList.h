#pragma once

#include "objects/CmObject.h"

#include <cstdint>

// The base of the list values an attribute set holds: items of one kind and a read cursor that
// each next-operation advances and that goes back to 0 at the end.
class FAttrList : public CmObject {
    DECLARE_CMOBJECT_CLASS(FAttrList, CmObject, "FAttrList")

    [[nodiscard]] virtual std::int32_t count() const = 0;

    [[nodiscard]] std::int32_t getCursor() const { return m_cursor; }
    void setCursor(std::int32_t cursor) { m_cursor = cursor; }
    // The item index at the cursor, advancing it; -1 at the end, where the cursor goes back to 0.
    [[nodiscard]] std::int32_t next();

private:
    std::int32_t m_cursor = 0;
};
