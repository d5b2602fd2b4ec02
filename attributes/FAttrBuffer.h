#pragma once

#include "objects/CmObject.h"

#include <cstdint>

// Bytes an attribute set refers to without owning them: the caller keeps them alive while any set
// refers to them. A clone refers to the same bytes.
class FAttrBuffer : public CmObject {
    DECLARE_CMOBJECT_CLASS(FAttrBuffer, CmObject, "FAttrBuffer")

    FAttrBuffer() = default;
    FAttrBuffer(const void* bytes, std::int32_t sizeBytes)
        : m_bytes(bytes)
        , m_sizeBytes(sizeBytes)
    { }

    [[nodiscard]] const void* getBytes() const { return m_bytes; }
    [[nodiscard]] std::int32_t getSize() const { return m_sizeBytes; }
    [[nodiscard]] IPtr<CmObject> clone() const override { return makeObject<FAttrBuffer>(m_bytes, m_sizeBytes); }

private:
    const void* m_bytes = nullptr;
    std::int32_t m_sizeBytes = 0;
};
