#pragma once

#include "objects/CmObject.h"

#include <cstdint>

namespace TestSupport {

// A library object with a key: equal, ordered and hashed by the key alone, so that objects of one
// key are equal yet distinct; the tag tells them apart in tests. Clones keep key and tag.
class Number : public CmObject {
    DECLARE_CMOBJECT_CLASS(Number, CmObject, "Number")

    explicit Number(int key = 0, int tag = 0)
        : m_key(key)
        , m_tag(tag)
    { }

    [[nodiscard]] int key() const { return m_key; }
    [[nodiscard]] int tag() const { return m_tag; }

    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    [[nodiscard]] std::uint32_t hash(std::uint32_t tableSize) const override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    int m_key;
    int m_tag;
};

// A new Number, adopted.
[[nodiscard]] IPtr<Number> newNumber(int key, int tag = 0);

} // namespace TestSupport
