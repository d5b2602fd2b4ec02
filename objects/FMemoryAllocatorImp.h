#pragma once

#include "objects/IMemoryAllocator.h"

class MetaClass;

// The module's one IMemoryAllocator, on the C allocator's heap: a static object whose reference
// counting does nothing (both answer 1). Any thread.
class FMemoryAllocatorImp : public IMemoryAllocator {
public:
    // The static instance; never deleted.
    [[nodiscard]] static FMemoryAllocatorImp& instance();

    // Answers FUnknown and IMemoryAllocator with itself.
    [[nodiscard]] ResultCode queryInterface(const TUID& iid, void** object) override;
    std::uint32_t addRef() override { return 1; }
    std::uint32_t release() override { return 1; }

    [[nodiscard]] void* allocate(std::size_t sizeBytes) override;
    [[nodiscard]] void* reallocate(void* block, std::size_t sizeBytes) override;
    void free(void* block) override;

private:
    constexpr FMemoryAllocatorImp() = default;

    // The class registry's record under the IMemoryAllocator ID: hands out the static instance.
    static FUnknown* createInstance();
    static const MetaClass kIdRecord;
};
