/*
 * Serves memory blocks from the C heap through one static object. The registry record's create
 * function and instance() lead to the same allocator, and both sizing methods pass their size
 * through atLeastOneByte first.
 */
#include "objects/FMemoryAllocatorImp.h"

#include "core/base/MetaClass.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The C allocator may answer null for 0 bytes; a block of one byte keeps null meaning "no memory".
std::size_t atLeastOneByte(std::size_t sizeBytes)
{
    return std::max<std::size_t>(sizeBytes, 1);
}

} // namespace

const MetaClass FMemoryAllocatorImp::kIdRecord(
    nullptr, &FMemoryAllocatorImp::createInstance, IMemoryAllocator::iid.bytes());

FUnknown* FMemoryAllocatorImp::createInstance()
{
    return &instance();
}

FMemoryAllocatorImp& FMemoryAllocatorImp::instance()
{
    // Constant initialization makes the object ready before any dynamic initializer runs, whatever
    // the order of the source files.
    static constinit FMemoryAllocatorImp allocator;
    return allocator;
}

ResultCode FMemoryAllocatorImp::queryInterface(const TUID& iid, void** object)
{
    if (iidEqual(iid, FUnknown::iid) || iidEqual(iid, IMemoryAllocator::iid)) {
        *object = static_cast<IMemoryAllocator*>(this);
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

void* FMemoryAllocatorImp::allocate(std::size_t sizeBytes)
{
    return std::malloc(atLeastOneByte(sizeBytes));
}

void* FMemoryAllocatorImp::reallocate(void* block, std::size_t sizeBytes)
{
    // With size 0, realloc could free the block and answer null, which a caller would read as
    // failure with the old block kept.
    return std::realloc(block, atLeastOneByte(sizeBytes));
}

void FMemoryAllocatorImp::free(void* block)
{
    std::free(block);
}
