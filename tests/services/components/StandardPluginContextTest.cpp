/*
 * Checks how the shared plug-in context answers interface queries by asking the objects registered
 * with it, in order. The registrations are static and outlast a test, while the registered objects
 * live on the test's stack. A test must therefore remove what it added, or later queries would
 * reach destroyed objects and the empty-context test could find entries.
 */
#include "services/components/StandardPluginContext.h"

#include "core/base/FObject.h"

#include <gtest/gtest.h>

namespace {

// Answers one interface ID besides FObject's own.
class Offering : public FObject {
    DECLARE_FOBJECT_CLASS(Offering, FObject, "Offering")

    explicit Offering(const FUID& offered)
        : m_offered(offered)
    { }
    ResultCode queryInterface(const TUID& iid, void** object) override
    {
        if (!iidEqual(iid, m_offered))
            return FObject::queryInterface(iid, object);
        // The caller receives a reference of its own, which is why the tests release each
        // successful answer.
        addRef();
        *object = static_cast<FUnknown*>(static_cast<FObject*>(this));
        return kResultOk;
    }

private:
    FUID m_offered;
};

constexpr FUID kHostInterface { 0x4057C0DE, 1, 2, 3 };
constexpr FUID kUnanswered { 0x4057C0DE, 9, 9, 9 };

TEST(StandardPluginContext, AnEmptyContextAnswersNothing)
{
    FUnknown* context = StandardPluginContext::getContext();
    ASSERT_NE(context, nullptr);
    // Starts out non-null, so the null check below proves that a failed query clears the pointer.
    void* answered = &answered;
    EXPECT_EQ(context->queryInterface(FUnknown::iid, &answered), kNoInterface) << "not even FUnknown by itself";
    EXPECT_EQ(answered, nullptr);
    // Both calls return 1: the count stays fixed, so references do not govern the context's
    // lifetime.
    EXPECT_EQ(context->addRef(), 1u);
    EXPECT_EQ(context->release(), 1u);
}

TEST(StandardPluginContext, AsksTheRegisteredInterfacesInOrderOfAddition)
{
    FUnknown* context = StandardPluginContext::getContext();
    // Asked first but offering another ID, this object shows that the search goes on past a
    // refusal.
    Offering first(kUnanswered);
    Offering host(kHostInterface);
    Offering second(kHostInterface);
    StandardPluginContext::addInterface(&first);
    StandardPluginContext::addInterface(&host);
    StandardPluginContext::addInterface(&second);
    // The list is now first, host, second, host; adding null has no visible effect.
    StandardPluginContext::addInterface(&host);
    StandardPluginContext::addInterface(nullptr);

    void* answered = nullptr;
    ASSERT_EQ(context->queryInterface(kHostInterface, &answered), kResultOk);
    EXPECT_EQ(answered, static_cast<FUnknown*>(static_cast<FObject*>(&host)));
    static_cast<FUnknown*>(answered)->release();

    // Leaves first, second, host, so second answers next. Removing second then leaves first, host.
    StandardPluginContext::removeInterface(&host);
    ASSERT_EQ(context->queryInterface(kHostInterface, &answered), kResultOk);
    EXPECT_EQ(answered, static_cast<FUnknown*>(static_cast<FObject*>(&second))) << "the first occurrence went";
    static_cast<FUnknown*>(answered)->release();

    StandardPluginContext::removeInterface(&second);
    ASSERT_EQ(context->queryInterface(kHostInterface, &answered), kResultOk);
    EXPECT_EQ(answered, static_cast<FUnknown*>(static_cast<FObject*>(&host))) << "added twice, still there once";
    static_cast<FUnknown*>(answered)->release();

    // Was not added, so removing it must leave the list as it is.
    Offering absent(kHostInterface);
    StandardPluginContext::removeInterface(&absent);
    StandardPluginContext::removeInterface(&host);
    StandardPluginContext::removeInterface(&first);
    EXPECT_EQ(context->queryInterface(kHostInterface, &answered), kNoInterface);
    EXPECT_EQ(answered, nullptr);
}

} // namespace
