#pragma once

#include "objects/CmObject.h"

#include <cstdint>

namespace TestSupport {

// A persistent library object with an int32 key: equal, ordered and hashed by the key, written
// as the key alone. Counts the instances made, so that tests can tell whether a reader created
// one. A negative key makes writeTo and readFrom fail.
class ArchivedKey : public CmObject {
    DECLARE_CMOBJECT_CLASS(ArchivedKey, CmObject, "ArchivedKey")

    explicit ArchivedKey(std::int32_t key = 0)
        : m_key(key)
    {
        ++s_made;
    }

    [[nodiscard]] std::int32_t key() const { return m_key; }
    [[nodiscard]] static int made() { return s_made; }

    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    [[nodiscard]] std::uint32_t hash(std::uint32_t tableSize) const override;
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    std::int32_t m_key;
    static inline int s_made = 0;
};

[[nodiscard]] IPtr<ArchivedKey> newKey(std::int32_t key);

} // namespace TestSupport
