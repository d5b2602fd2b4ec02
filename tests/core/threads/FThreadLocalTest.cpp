/*
 * Checks that a thread-local slot owns one reference to the object stored in it, gives that up
 * when the value is replaced, cleared or its thread ends, and keeps threads and slots apart.
 * Ownership is read from reference counts, or from a counter that the object's destructor raises.
 */
#include "core/threads/FThreadLocal.h"
#include "core/base/FObject.h"
#include "core/base/IPtr.h"

#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <thread>

using TestSupport::countOf;

namespace {

class Counted : public FObject {
public:
    explicit Counted(int* destroyed)
        : m_destroyed(destroyed)
    { }
    // Writes through a pointer to the test's own int, which therefore has to outlive the object.
    ~Counted() override { ++*m_destroyed; }

private:
    int* m_destroyed;
};

} // namespace

TEST(FThreadLocal, SetObjectHoldsOneReferenceAndReleasesTheOldValue)
{
    auto slot = FThreadLocal::create();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->get(), nullptr);

    auto first = makeObject<FObject>();
    auto second = makeObject<FObject>();
    ASSERT_TRUE(slot->setObject(first));
    EXPECT_EQ(slot->get(), first.get());
    // One reference belongs to the local pointer and one to the slot.
    EXPECT_EQ(countOf(first), 2u);
    // Releasing the old value and taking the new one must balance even when both are the same
    // object.
    ASSERT_TRUE(slot->setObject(first)); // the same again: still one reference
    EXPECT_EQ(countOf(first), 2u);

    ASSERT_TRUE(slot->setObject(second));
    EXPECT_EQ(countOf(first), 1u);
    EXPECT_EQ(countOf(second), 2u);
    ASSERT_TRUE(slot->setObject(nullptr));
    EXPECT_EQ(slot->get(), nullptr);
    EXPECT_EQ(countOf(second), 1u);
}

TEST(FThreadLocalConcurrency, EachThreadSeesItsOwnValueWhichIsReleasedWhenTheThreadEnds)
{
    auto slot = FThreadLocal::create();
    ASSERT_NE(slot, nullptr);
    auto mine = makeObject<FObject>();
    ASSERT_TRUE(slot->setObject(mine));

    int destroyed = 0;
    // Starts as a non-null value, so finding null later proves that the new thread really read an
    // empty slot.
    FObject* seenInThread = mine.get();
    bool stored = false;
    std::thread([&] {
        seenInThread = slot->get();
        // The creator's reference makes the count 1, storing raises it to 2, and the release below
        // brings it back to 1. The thread's end then drops the last one and runs the destructor.
        auto* theirs = new Counted(&destroyed);
        stored = slot->setObject(theirs);
        theirs->release(); // the slot now holds the only reference
    }).join();
    EXPECT_EQ(seenInThread, nullptr) << "a new thread starts without a value";
    EXPECT_TRUE(stored);
    EXPECT_EQ(destroyed, 1) << "released when its thread ended";
    // The other thread stored and lost its own value without touching this thread's.
    EXPECT_EQ(slot->get(), mine.get());
    ASSERT_TRUE(slot->setObject(nullptr));
}

TEST(FThreadLocal, ManySlotsAreIndependent)
{
    auto first = FThreadLocal::create();
    auto second = FThreadLocal::create();
    ASSERT_TRUE(first && second);
    auto object = makeObject<FObject>();
    ASSERT_TRUE(first->setObject(object));
    EXPECT_EQ(second->get(), nullptr);
    ASSERT_TRUE(first->setObject(nullptr));
}
