#pragma once

#include "objects/IComparer.h"

class MetaClass;

// The module's one IComparer: a static object whose reference counting does nothing (both answer
// 1). Library objects (CmObject) are compared by identity and by CmObject::compare; other objects
// by the FUnknown pointer they answer. Stateless, so any thread may use it.
class UComparer : public IComparer {
public:
    // The static instance; never deleted.
    [[nodiscard]] static UComparer& instance();

    // Answers FUnknown and IComparer with itself.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }

    [[nodiscard]] ResultCode isSameObject(FUnknown* first, FUnknown* second) override;
    [[nodiscard]] ResultCode compare(FUnknown* first, FUnknown* second, std::int32_t* result) override;

private:
    constexpr UComparer() = default;

    // The class registry's record under the IComparer ID: hands out the static instance.
    static FUnknown* createInstance();
    static const MetaClass kIdRecord;
};
