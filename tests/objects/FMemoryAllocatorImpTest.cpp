/*
 * Checks the allocator's rules for sizes of zero and null blocks, and that the factory hands out
 * the one static allocator instead of making a new one.
 */
#include "objects/FMemoryAllocatorImp.h"

#include "core/base/ClassFactory.h"
#include "objects/IList.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(FMemoryAllocatorImp, AllocatesResizesAndFreesOnOneHeap)
{
    IMemoryAllocator& allocator = FMemoryAllocatorImp::instance();
    auto* block = static_cast<char*>(allocator.allocate(16));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "0123456789abcdef", 16);
    block = static_cast<char*>(allocator.reallocate(block, 1 << 20));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, "0123456789abcdef", 16), 0);
    // Writing the last byte shows that the whole megabyte is usable, not just the 16 bytes carried
    // over.
    block[(1 << 20) - 1] = 'z';
    allocator.free(block);
    allocator.free(nullptr);

    void* empty = allocator.allocate(0);
    EXPECT_NE(empty, nullptr);
    // Resizing to 0 still returns a block that has to be freed, where C's realloc may free it and
    // return null.
    empty = allocator.reallocate(empty, 0);
    EXPECT_NE(empty, nullptr);
    allocator.free(empty);
    void* fresh = allocator.reallocate(nullptr, 8);
    EXPECT_NE(fresh, nullptr);
    allocator.free(fresh);
}

TEST(FMemoryAllocatorImp, IsTheStaticObjectOfItsId)
{
    IPtr<FUnknown> made = ClassFactory::instance(true)->createByClassId(IMemoryAllocator::iid);
    EXPECT_EQ(made.get(), static_cast<FUnknown*>(&FMemoryAllocatorImp::instance()));
    // Both calls answer 1 because a static object is not counted, so dropping the last IPtr cannot
    // destroy it.
    EXPECT_EQ(FMemoryAllocatorImp::instance().addRef(), 1u);
    EXPECT_EQ(FMemoryAllocatorImp::instance().release(), 1u);
    IPtr<IMemoryAllocator> view = queryAs<IMemoryAllocator>(made.get());
    EXPECT_EQ(view.get(), &FMemoryAllocatorImp::instance());
    EXPECT_EQ(queryAs<IList>(made.get()), nullptr);
}
