#pragma once

#include "core/text/IAttributes.h"
#include "objects/CmObject.h"

#include <map>
#include <string>

namespace TestSupport {

// A stand-in for the attribute set class, registered as "FAttributes": integers only, through
// IAttributes, with a binary record of an int32 count and per entry a string record and an int64.
class FakeAttributes : public CmObject, public IAttributes {
    DECLARE_CMOBJECT_CLASS(FakeAttributes, CmObject, "FAttributes")
    DECLARE_FOBJECT_REFCOUNT(CmObject)

    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    [[nodiscard]] ResultCode set(const char* key, AttributeVariant& value) override;
    [[nodiscard]] ResultCode get(const char* key, AttributeVariant& value) override;
    [[nodiscard]] bool writeTo(IObjectArchive& archive) const override;
    [[nodiscard]] bool readFrom(IObjectArchive& archive) override;

    [[nodiscard]] const std::map<std::string, std::int64_t>& values() const { return m_values; }

private:
    std::map<std::string, std::int64_t> m_values;
};

} // namespace TestSupport
