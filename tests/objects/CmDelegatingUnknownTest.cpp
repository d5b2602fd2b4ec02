/*
 * Checks a wrapper that holds a reference to an instance and a use of a module, and passes
 * interface queries on to that instance. One test follows the counts through creation, cloning and
 * destruction, then looks at wrappers without an instance or a module. The other makes reading,
 * writing and storing fail and checks that the state held before is left alone.
 */
#include "objects/CmDelegatingUnknown.h"

#include "core/text/ConstString.h"
#include "objects/CmUID.h"
#include "objects/IModuleUse.h"
#include "objects/Ownership.h"
#include "tests/objects/FakeAttributeSet.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/objects/PlainComponent.h"

#include <gtest/gtest.h>

using namespace TestSupport;

namespace {

class CountedModule : public IModuleUse {
public:
    std::int32_t addUse() override { return ++uses; }
    std::int32_t releaseUse() override { return --uses; }
    std::int32_t uses = 0;
};

PlainComponent* componentOf(const CmDelegatingUnknown& wrapper)
{
    return static_cast<PlainComponent*>(wrapper.getInstance());
}

} // namespace

TEST(CmDelegatingUnknown, HoldsTheInstanceAndTheModuleUseForItsLifetime)
{
    CountedModule module;
    auto* component = new PlainComponent(3);
    {
        const IPtr<CmDelegatingUnknown> wrapper = makeObject<CmDelegatingUnknown>(component, &module);
        // Drops the creating reference once the wrapper has its own, so the count of 1 below is
        // the wrapper's. Released any earlier, the component would go before it was wrapped.
        component->release();
        EXPECT_EQ(module.uses, 1);
        EXPECT_EQ(component->count(), 1u) << "the wrapper's own reference";

        void* answered = nullptr;
        ASSERT_EQ(wrapper->queryInterface(FUnknown::iid, &answered), kResultOk);
        EXPECT_EQ(answered, static_cast<FUnknown*>(component)) << "the instance answers, not the wrapper";
        static_cast<FUnknown*>(answered)->release();

        const IPtr<CmObject> clone = wrapper->clone();
        EXPECT_EQ(componentOf(static_cast<CmDelegatingUnknown&>(*clone)), component);
        EXPECT_EQ(module.uses, 1) << "a clone has no module";
        EXPECT_FALSE(clone->isEqual(wrapper)) << "equal only with the same module";
    }
    // Clone and wrapper both go at the end of the block, so zero living components shows that the
    // clone gave back its reference too.
    EXPECT_EQ(module.uses, 0);
    EXPECT_EQ(PlainComponent::living(), 0);

    CmDelegatingUnknown empty;
    // Starts non-null so that the check for null proves the failed query cleared it.
    void* answered = &empty;
    EXPECT_EQ(empty.queryInterface(FUnknown::iid, &answered), kNoInterface);
    EXPECT_EQ(answered, nullptr);
    const IPtr<PlainComponent> first = makeObject<PlainComponent>();
    const IPtr<PlainComponent> second = makeObject<PlainComponent>();
    EXPECT_TRUE(CmDelegatingUnknown(first, nullptr).isEqual(&empty)) << "wrappers without module are equal";
}

TEST(CmDelegatingUnknown, UnknownClassesAndStatelessInstancesFail)
{
    PlainComponentSource source;
    MemoryArchive archive;
    // The archive holds nothing but a class ID, for which the read yields no instance; level 1
    // afterwards shows the old component was not touched.
    ASSERT_TRUE(CmUID(9, 9, 9, 9).writeTo(archive));
    archive.rewind();
    const IPtr<PlainComponent> component = makeObject<PlainComponent>(1);
    CmDelegatingUnknown wrapper(component, nullptr);
    EXPECT_FALSE(wrapper.readFrom(archive));
    EXPECT_EQ(wrapper.getInstance(), static_cast<FUnknown*>(component.get())) << "the instance held stays";
    EXPECT_EQ(component->level(), 1);

    MemoryArchive nothing;
    CmDelegatingUnknown empty;
    EXPECT_FALSE(empty.writeTo(nothing));
    EXPECT_TRUE(nothing.bytes().empty());
    TestSupport::FakeAttributeSet attributes;
    EXPECT_FALSE(empty.storeAttributes(attributes));
    EXPECT_TRUE(attributes.count() == 0u);
}
