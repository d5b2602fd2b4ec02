#pragma once

#include "objects/CmArray.h"
#include "objects/CmObject.h"
#include "objects/CmUID.h"

#include <cstdint>

namespace Remote {

// The remote interface IDs an object serves, in the order they were added. Stored as one entry
// "iids": the nested attribute form of the array of IDs (each a CmUID with its "GUID").
//
// Threads: filled before the object it describes is published, read-only afterwards.
class TypeInfo : public CmObject {
    DECLARE_CMOBJECT_CLASS(TypeInfo, CmObject, "TypeInfo")

    TypeInfo();
    // Copies every ID in order.
    explicit TypeInfo(const TypeInfo& other);
    TypeInfo& operator=(const TypeInfo&) = delete;

    // Appends a copy of the ID.
    void addInterface(const FUID& iid);
    [[nodiscard]] std::int32_t countInterfaces() const;
    // The ID at the index, or the empty ID for an index out of range.
    [[nodiscard]] const CmUID& getInterface(std::int32_t index) const;
    // Whether the ID is among the interfaces.
    [[nodiscard]] bool hasInterface(const FUID& iid) const;

    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override;
    // Reads the IDs of "iids"; items that are not IDs are passed over. False when "iids" is
    // missing or is no nested set.
    [[nodiscard]] bool restoreAttributes(IAttributeSet& attributes) override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

    static constexpr std::int32_t kGrowthStep = 10;

private:
    CmArray m_ids;
};

} // namespace Remote
