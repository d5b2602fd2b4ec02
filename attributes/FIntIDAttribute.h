#pragma once

#include "attributes/FAttributeValue.h"

// An attribute value keyed by a 32-bit id. Entries are equal when the ids are; the order compares
// the ids as unsigned numbers. Record: the id as uint32, then the value's record.
class FIntIDAttribute : public FAttributeValue {
    DECLARE_CMOBJECT_CLASS(FIntIDAttribute, FAttributeValue, "FIntIDAttribute")

    explicit FIntIDAttribute(std::uint32_t id = 0)
        : m_id(id)
    { }
    explicit FIntIDAttribute(const FIntIDAttribute& other)
        : FAttributeValue(other)
        , m_id(other.m_id)
    { }

    [[nodiscard]] std::uint32_t getID() const { return m_id; }

    [[nodiscard]] bool isEqual(const CmObject* other) const override;
    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    std::uint32_t m_id;
};
