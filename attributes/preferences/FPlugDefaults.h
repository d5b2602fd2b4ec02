#pragma once

#include "attributes/preferences/FDefaultPool.h"
#include "attributes/preferences/IPlugDefaults.h"

// A reference-counted pool with a settings file of its own, made by the class registry for the
// IPlugDefaults ID. It reports itself as an "FDefaultPool".
class FPlugDefaults : public FDefaultPool, public IPlugDefaults {
public:
    static const MetaClass kInterfaceRecord;

    FPlugDefaults() = default;

    std::uint32_t addRef() override { return FDefaultPool::addRef(); }
    std::uint32_t release() override { return FDefaultPool::release(); }
    // The pool IDs and IPlugDefaults, from either view.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;

    bool load(const char16_t* fileName, const char* rootName) override;
    bool save(const char16_t* fileName, const char* rootName) override;

    [[nodiscard]] IPtr<CmObject> clone() const override;
};
