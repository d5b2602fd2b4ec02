#include "objects/CmDelegatingUnknown.h"

#include "core/text/ConstString.h"
#include "objects/CmUID.h"
#include "objects/IComponentSource.h"
#include "objects/IModuleUse.h"
#include "tests/objects/FakeAttributes.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/objects/MemoryAttributeSet.h"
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

// Knows PlainComponent alone, by its class ID; installed for the test's lifetime.
class ComponentSource : public IComponentSource {
public:
    ComponentSource() { installComponentSource(this); }
    ~ComponentSource() { uninstallComponentSource(this); }
    bool registerComponent(const char*, const char*, std::int32_t, CreateFunction, const FUID&) override
    {
        return false;
    }
    std::int32_t countComponents(const char*) const override { return 0; }
    bool getClassId(const char*, std::int32_t, FUID&) const override { return false; }
    IPtr<FUnknown> createInstance(FUnknown*, const char*, std::int32_t) const override { return nullptr; }
    IPtr<FUnknown> createInstanceByClassID(FUnknown*, const FUID& classId) const override
    {
        return classId == PlainComponent::kClassId ? makeObject<PlainComponent>() : nullptr;
    }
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
    EXPECT_EQ(module.uses, 0);
    EXPECT_EQ(PlainComponent::living(), 0);

    CmDelegatingUnknown empty;
    void* answered = &empty;
    EXPECT_EQ(empty.queryInterface(FUnknown::iid, &answered), kNoInterface);
    EXPECT_EQ(answered, nullptr);
    const IPtr<PlainComponent> first = makeObject<PlainComponent>();
    const IPtr<PlainComponent> second = makeObject<PlainComponent>();
    EXPECT_TRUE(CmDelegatingUnknown(first, nullptr).isEqual(&empty)) << "wrappers without module are equal";
}

TEST(CmDelegatingUnknown, BinaryRecordCarriesClassAndStateAndMakesANewInstance)
{
    ComponentSource source;
    {
        const IPtr<PlainComponent> component = makeObject<PlainComponent>(42);
        const CmDelegatingUnknown wrapper(component, nullptr);
        MemoryArchive archive;
        ASSERT_TRUE(wrapper.writeTo(archive));

        archive.rewind();
        CmUID classId;
        ASSERT_TRUE(classId.readFrom(archive));
        EXPECT_EQ(classId, CmUID(PlainComponent::kClassId));

        archive.rewind();
        CmDelegatingUnknown read;
        ASSERT_TRUE(read.readFrom(archive));
        ASSERT_NE(read.getInstance(), nullptr);
        EXPECT_NE(read.getInstance(), static_cast<FUnknown*>(component.get()));
        EXPECT_EQ(componentOf(read)->level(), 42);
    }
    EXPECT_EQ(PlainComponent::living(), 0);
}

TEST(CmDelegatingUnknown, UnknownClassesAndStatelessInstancesFail)
{
    ComponentSource source;
    MemoryArchive archive;
    ASSERT_TRUE(CmUID(9, 9, 9, 9).writeTo(archive));
    archive.rewind();
    const IPtr<PlainComponent> component = makeObject<PlainComponent>(1);
    CmDelegatingUnknown wrapper(component, nullptr);
    EXPECT_FALSE(wrapper.readFrom(archive));
    EXPECT_EQ(wrapper.getInstance(), nullptr) << "the old instance is released";
    EXPECT_EQ(component->count(), 1u);

    MemoryArchive nothing;
    EXPECT_FALSE(wrapper.writeTo(nothing));
    EXPECT_TRUE(nothing.bytes().empty());
    MemoryAttributeSet attributes;
    EXPECT_FALSE(wrapper.storeAttributes(attributes));
    EXPECT_TRUE(attributes.isEmpty());
}

TEST(CmDelegatingUnknown, AttributeFormKeepsClassAndNestedState)
{
    ComponentSource source;
    {
        const IPtr<PlainComponent> component = makeObject<PlainComponent>(7);
        MemoryAttributeSet attributes;
        ASSERT_TRUE(CmDelegatingUnknown(component, nullptr).storeAttributes(attributes));
        EXPECT_EQ(attributes.text16Of("GUID"), u"11111111222222223333333344444444");
        auto* state = dynamic_cast<FakeAttributes*>(attributes.objectOf("ObjData"));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->values().at("level"), 7);

        CmDelegatingUnknown restored;
        ASSERT_TRUE(restored.restoreAttributes(attributes));
        EXPECT_EQ(componentOf(restored)->level(), 7);

        MemoryAttributeSet noState;
        noState.setText("GUID", ConstString(u"11111111222222223333333344444444"));
        EXPECT_FALSE(restored.restoreAttributes(noState)) << "a new instance, but no state to load";
        MemoryAttributeSet badId;
        badId.setText("GUID", ConstString(u"1111"));
        CmDelegatingUnknown kept(component, nullptr);
        EXPECT_FALSE(kept.restoreAttributes(badId));
        EXPECT_EQ(kept.getInstance(), static_cast<FUnknown*>(component.get())) << "nothing changed";
    }
    EXPECT_EQ(PlainComponent::living(), 0);
}
