#pragma once

#include "attributes/AttributeList.h"
#include "attributes/IAttributeList2.h"
#include "objects/CmObject.h"

#include <memory>

// A name-sorted attribute list offered to components through IAttributeList2: over a caller's
// list (borrowed; the caller keeps it alive and keeps it) or over a list of its own. The class
// registry creates one with its own list by either list interface ID and hands out its
// IAttributeList2 view.
//
// Threads: one at a time.
class FAttributeListImp : public CmObject, public IAttributeList2 {
    DECLARE_CMOBJECT_CLASS(FAttributeListImp, CmObject, "FAttributeListImp")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    // With a list of its own.
    FAttributeListImp();
    // Over the caller's sorted list, borrowed.
    explicit FAttributeListImp(AttributeList& list);

    [[nodiscard]] AttributeList& getList() { return *m_list; }

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    bool setInt(const char* name, std::int64_t value) override;
    [[nodiscard]] std::int64_t getInt(const char* name) override;
    [[nodiscard]] bool getIntValue(const char* name, std::int64_t& value) override;
    bool setFloat(const char* name, double value) override;
    [[nodiscard]] double getFloat(const char* name) override;
    [[nodiscard]] bool getFloatValue(const char* name, double& value) override;
    bool setString(const char* name, const char16_t* text) override;
    [[nodiscard]] const char16_t* getString(const char* name) override;
    [[nodiscard]] bool contains(const char* name) override;
    bool remove(const char* name) override;
    [[nodiscard]] bool isEmpty() override;
    std::int32_t copyTo(IAttributeList2* target) override;
    bool setBinary(const char* name, const void* bytes, std::uint32_t sizeBytes) override;
    [[nodiscard]] bool getBinary(const char* name, const void** bytes, std::uint32_t* sizeBytes) override;
    [[nodiscard]] const void* getBinaryPointer(const char* name, std::uint32_t minimumBytes) override;
    bool setObject(const char* name, FUnknown* object) override;
    [[nodiscard]] CmObject* getObject(const char* name) override;

private:
    std::unique_ptr<AttributeList> m_ownList;
    AttributeList* m_list;
};
