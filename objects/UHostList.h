#pragma once

#include "objects/CmObject.h"
#include "objects/IList.h"

#include <vector>

// The library object behind IList: interface pointers in order, one reference held to each,
// released when removed and when the list goes. Created by name and by the IList ID through the
// class registry.
//
// Order against another UHostList: element by element, each element asked for its library object
// (one that is none orders this list first, or last when it is the other list's), the first
// non-zero CmObject::compare deciding; 0 when this list's elements run out first. Against any
// other object: 1.
//
// Threads: the count is atomic; the list is used by one thread at a time.
class UHostList : public CmObject, public IList {
    DECLARE_CMOBJECT_CLASS(UHostList, CmObject, "UHostList")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    UHostList() = default;
    // Holds the same elements as the other list, each with a reference of its own.
    explicit UHostList(const IList& other);
    ~UHostList() override = default;

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    [[nodiscard]] std::int32_t count() const override { return std::int32_t(m_elements.size()); }
    [[nodiscard]] FUnknown* at(std::int32_t index) const override;
    void add(FUnknown* element) override;
    void remove(FUnknown* element) override;

    [[nodiscard]] std::int32_t compare(const CmObject* other) const override;
    [[nodiscard]] IPtr<CmObject> clone() const override;

private:
    // The class registry's record under the IList ID: a new empty list, handed out as IList.
    static FUnknown* createListInterface();
    static const MetaClass kListIdRecord;

    std::vector<IPtr<FUnknown>> m_elements;
};
