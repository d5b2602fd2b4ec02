#pragma once

#include "core/base/FUnknown.h"

#include <cstddef>

// Memory blocks for components that must allocate on the host's heap (FMemoryAllocatorImp serves
// it; the class registry hands it out by this ID). All three work on the same heap, from any
// thread.
class IMemoryAllocator : public FUnknown {
public:
    static constexpr FUID iid { 0x306627A6, 0x94D04879, 0x828E0215, 0x647EA9A3 };

    // A new block of at least sizeBytes; null when there is no memory.
    [[nodiscard]] virtual void* allocate(std::size_t sizeBytes) = 0;
    // The block (null: a new one) resized with its contents kept, possibly moved; null when there
    // is no memory, the old block then left as it was.
    [[nodiscard]] virtual void* reallocate(void* block, std::size_t sizeBytes) = 0;
    // Frees a block of allocate or reallocate; null is ignored.
    virtual void free(void* block) = 0;

protected:
    ~IMemoryAllocator() = default;
};
