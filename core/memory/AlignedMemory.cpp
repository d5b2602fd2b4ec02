#include "core/memory/AlignedMemory.h"

#include "core/base/OutOfMemory.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

void* allocateAligned(std::size_t size, std::size_t alignment)
{
    if (alignment < 2 || !std::has_single_bit(alignment))
        return nullptr;
    // The C allocator wants at least pointer alignment; a stricter one is still a multiple of
    // the one asked for.
    void* block = nullptr;
    if (posix_memalign(&block, std::max(alignment, sizeof(void*)), std::max<std::size_t>(size, 1)) != 0)
        throw OutOfMemory();
    return block;
}

void freeAligned(void* block)
{
    std::free(block);
}
