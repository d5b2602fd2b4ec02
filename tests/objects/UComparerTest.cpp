/*
 * Checks how UComparer tells whether two interface pointers belong to one object, and how it
 * orders objects. The tests set library objects beside a small foreign class that counts its
 * references, so a query that kept one would show. The last test looks at the comparer itself: one
 * static instance, reached directly or through the class factory.
 */
#include "objects/UComparer.h"

#include "core/base/ClassFactory.h"
#include "objects/CmRational.h"
#include "objects/CmString.h"

#include <gtest/gtest.h>

namespace {

// An object that is no library object, with two interface pointers of its own.
class PlainUnknown : public FUnknown {
public:
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (!iidEqual(iid, FUnknown::iid)) {
            *object = nullptr;
            return kNoInterface;
        }
        ++m_count;
        *object = this;
        return kResultOk;
    }
    std::uint32_t addRef() override { return std::uint32_t(++m_count); }
    // Counts down without deleting, since the tests keep these objects on the stack.
    std::uint32_t release() override { return std::uint32_t(--m_count); }

    [[nodiscard]] int count() const { return m_count; }

private:
    int m_count = 1;
};

} // namespace

TEST(UComparer, TellsSameObjectsAcrossTheirInterfaces)
{
    IComparer& comparer = UComparer::instance();
    auto rational = makeObject<CmRational>(1, 2);
    auto other = makeObject<CmRational>(1, 2);
    // The two pointers reach one object through different base classes and may hold different
    // addresses, so comparing the addresses alone would not do.
    auto* asInterface = static_cast<IRational*>(rational.get());
    auto* asObject = static_cast<FObject*>(rational.get());
    EXPECT_EQ(comparer.isSameObject(asObject, asObject), kResultOk);
    EXPECT_EQ(comparer.isSameObject(asInterface, asObject), kResultOk);
    // Equal values are not enough: both rationals are 1/2 but separate objects.
    EXPECT_EQ(comparer.isSameObject(asObject, static_cast<FObject*>(other.get())), kResultFalse);

    PlainUnknown plain;
    PlainUnknown second;
    EXPECT_EQ(comparer.isSameObject(&plain, &plain), kResultOk);
    EXPECT_EQ(comparer.isSameObject(&plain, &second), kResultFalse);
    EXPECT_EQ(comparer.isSameObject(&plain, asObject), kResultFalse);
    // Two nulls count as the same object, a null and an object do not.
    EXPECT_EQ(comparer.isSameObject(nullptr, nullptr), kResultOk);
    EXPECT_EQ(comparer.isSameObject(&plain, nullptr), kResultFalse);
    EXPECT_EQ(plain.count(), 1) << "the references of the queries are given back";
}

TEST(UComparer, ComparesLibraryObjectsOnly)
{
    IComparer& comparer = UComparer::instance();
    auto small = makeObject<CmString>("apple");
    auto large = makeObject<CmString>("pear");
    std::int32_t order = 99;
    ASSERT_EQ(
        comparer.compare(static_cast<FObject*>(small.get()), static_cast<FObject*>(large.get()), &order), kResultOk);
    EXPECT_LT(order, 0);
    ASSERT_EQ(
        comparer.compare(static_cast<FObject*>(large.get()), static_cast<FObject*>(small.get()), &order), kResultOk);
    EXPECT_GT(order, 0);

    PlainUnknown plain;
    // The 99 is put back so that the check below can show that a refused comparison leaves order
    // unwritten.
    order = 99;
    EXPECT_EQ(comparer.compare(&plain, static_cast<FObject*>(small.get()), &order), kInvalidArgument);
    EXPECT_EQ(comparer.compare(static_cast<FObject*>(small.get()), nullptr, &order), kInvalidArgument);
    EXPECT_EQ(order, 99);
    EXPECT_EQ(comparer.compare(static_cast<FObject*>(small.get()), static_cast<FObject*>(small.get()), nullptr),
        kInvalidArgument);
}

TEST(UComparer, IsOneStaticObjectThatAnswersItsInterfacesOnly)
{
    ClassFactory* factory = ClassFactory::instance(true);
    // The interface ID serves as the class ID here, and both calls hand out the same static
    // object.
    IPtr<FUnknown> first = factory->createByClassId(IComparer::iid);
    IPtr<FUnknown> second = factory->createByClassId(IComparer::iid);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(first.get(), static_cast<FUnknown*>(&UComparer::instance()));
    // Both calls answer 1, as the static object does not live by its reference count.
    EXPECT_EQ(UComparer::instance().addRef(), 1u);
    EXPECT_EQ(UComparer::instance().release(), 1u);

    void* answered = nullptr;
    EXPECT_EQ(UComparer::instance().queryInterface(IComparer::iid, &answered), kResultOk);
    EXPECT_EQ(answered, static_cast<IComparer*>(&UComparer::instance()));
    // The variable still holds the pointer from the query before, so the null below shows that a
    // refusal clears it.
    EXPECT_EQ(UComparer::instance().queryInterface(FObject::iid, &answered), kNoInterface);
    EXPECT_EQ(answered, nullptr);
}
