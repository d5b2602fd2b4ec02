/*
 * Checks the reference accounting of IPtr by reading the object's count after each step and by
 * noting when the object is destroyed. A raw pointer given to IPtr adds a reference, while adopt,
 * makeObject and queryAs take over one that already exists. The tests follow that difference
 * through copies, moves, assignments and take.
 */
#include "core/base/IPtr.h"
#include "core/base/FObject.h"

#include "tests/core/ReferenceCount.h"

#include <gtest/gtest.h>

#include <utility>

using TestSupport::countOf;

namespace {

class Counted : public FObject {
    DECLARE_FOBJECT_CLASS(Counted, FObject, "Counted")

    explicit Counted(int* destroyed)
        : m_destroyed(destroyed)
    { }
    ~Counted() override { ++*m_destroyed; }

private:
    // Points to a local of the test, which has to be declared before the pointers that hold the
    // object so that it outlives them.
    int* m_destroyed;
};

// Gives queryAs an interface id that FObject does not answer; no object of this class is made.
class NotAnswered : public FUnknown {
public:
    static constexpr FUID iid { 1, 2, 3, 4 };
};

} // namespace

TEST(IPtr, RawPointersAddAReferenceAndAdoptTakesOneOver)
{
    int destroyed = 0;
    auto* object = new Counted(&destroyed);
    {
        IPtr<Counted> held(object);
        EXPECT_EQ(countOf(object), 2u);
        {
            auto adopted = adopt(object); // takes over the creator's reference
            EXPECT_EQ(countOf(object), 2u);
        }
        // The end of adopted gave back the creator's reference, so held is now the sole owner.
        EXPECT_EQ(countOf(object), 1u);
        EXPECT_EQ(destroyed, 0);
    }
    EXPECT_EQ(destroyed, 1);
}

TEST(IPtr, CopiesAddAndMovesCarryTheReference)
{
    int destroyed = 0;
    auto first = makeObject<Counted>(&destroyed);
    IPtr<Counted> copy(first);
    EXPECT_EQ(countOf(first), 2u);
    IPtr<Counted> moved(std::move(copy));
    EXPECT_EQ(countOf(first), 2u);
    EXPECT_FALSE(copy);
    IPtr<FObject> asBase(moved); // converting copy
    EXPECT_EQ(countOf(first), 3u);
    // Releases the reference moved had and carries over the one from first: the count falls from 3
    // to 2, held by moved and asBase.
    moved = std::move(first);
    EXPECT_EQ(countOf(moved), 2u);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(asBase.get(), moved.get());
}

TEST(IPtr, AssignmentReleasesTheOldAndAssigningTheSameChangesNothing)
{
    int destroyedA = 0, destroyedB = 0;
    auto a = makeObject<Counted>(&destroyedA);
    IPtr<Counted> holder(a);
    // Assigning the object already held must leave the count at 2, with no extra reference kept.
    holder = a.get();
    EXPECT_EQ(countOf(a), 2u);
    const IPtr<Counted>& sameHolder = holder;
    holder = sameHolder; // self-assignment keeps the one reference
    EXPECT_EQ(countOf(a), 2u);

    auto* b = new Counted(&destroyedB);
    holder = b; // adds a reference to b, releases a
    EXPECT_EQ(countOf(a), 1u);
    EXPECT_EQ(countOf(b), 2u);
    // Gives back the creator's reference, so that clearing holder below destroys b.
    b->release();

    a = nullptr;
    EXPECT_EQ(destroyedA, 1);
    holder = IPtr<Counted>();
    EXPECT_EQ(destroyedB, 1);
}

TEST(IPtr, TakeHandsTheReferenceToTheCaller)
{
    int destroyed = 0;
    auto held = makeObject<Counted>(&destroyed);
    // take empties the pointer without releasing, so the caller now owes the release.
    Counted* taken = held.take();
    EXPECT_FALSE(held);
    EXPECT_EQ(countOf(taken), 1u);
    taken->release();
    EXPECT_EQ(destroyed, 1);
}

TEST(IPtr, AccessAndNullTests)
{
    IPtr<FObject> empty;
    EXPECT_FALSE(empty);
    EXPECT_EQ(empty.get(), nullptr);
    auto object = makeObject<FObject>();
    EXPECT_TRUE(object);
    EXPECT_STREQ(object->getClassName(), "FObject");
    EXPECT_STREQ((*object).getClassName(), "FObject");
    FObject* raw = object; // borrowed
    EXPECT_EQ(raw, object.get());
}

TEST(IPtr, QueryAsAdoptsTheQueryReference)
{
    auto object = makeObject<FObject>();
    {
        auto dependent = queryAs<IDependent>(object.get());
        ASSERT_TRUE(dependent);
        // One reference for object and one from the query; a 3 would mean that queryAs had added
        // its own on top.
        EXPECT_EQ(countOf(object), 2u);
    }
    EXPECT_EQ(countOf(object), 1u);
    EXPECT_FALSE(queryAs<IDependent>(nullptr));
    EXPECT_FALSE(queryAs<NotAnswered>(object.get()));
    EXPECT_EQ(countOf(object), 1u);
}
