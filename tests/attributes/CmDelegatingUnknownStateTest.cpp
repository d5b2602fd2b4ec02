#include "attributes/FAttributes.h"
#include "core/text/ConstString.h"
#include "objects/CmDelegatingUnknown.h"
#include "objects/CmUID.h"
#include "objects/Ownership.h"
#include "tests/objects/MemoryArchive.h"
#include "tests/objects/PlainComponent.h"

#include <gtest/gtest.h>

#include <string>

// A wrapped component's binary and attribute forms keep the component's state in a nested attribute
// set that the wrapper asks the class registry for, which is why these tests live with the attribute
// layer.

using namespace TestSupport;

TEST(CmDelegatingUnknown, BinaryRecordCarriesClassAndStateIntoAnInstanceOfThatClass)
{
    PlainComponentSource source;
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
        const IPtr<PlainComponent> held = adopt(new PlainComponent(1));
        CmDelegatingUnknown read(held, nullptr);
        ASSERT_TRUE(read.readFrom(archive));
        EXPECT_EQ(read.getInstance(), static_cast<FUnknown*>(held.get())) << "the instance held is kept";
        EXPECT_EQ(held->level(), 42);
    }
    EXPECT_EQ(PlainComponent::living(), 0);
}

// The class ID is the archive's bytes: reading makes no component of it, even with a source of
// components installed, and reads the whole record so that what follows is read in step.
TEST(CmDelegatingUnknown, ReadingMakesNoComponentAndStaysInStep)
{
    PlainComponentSource source;
    MemoryArchive archive;
    {
        const IPtr<PlainComponent> component = adopt(new PlainComponent(5));
        ASSERT_TRUE(CmDelegatingUnknown(component, nullptr).writeTo(archive));
    }
    ASSERT_TRUE(archive.getStreamer().writeInt32(0x5EC0DE));
    archive.rewind();
    CmDelegatingUnknown wrapper;
    EXPECT_FALSE(wrapper.readFrom(archive));
    EXPECT_EQ(wrapper.getInstance(), nullptr);
    EXPECT_EQ(PlainComponent::living(), 0) << "no component was made";
    std::int32_t next = 0;
    ASSERT_TRUE(archive.getStreamer().readInt32(next));
    EXPECT_EQ(next, 0x5EC0DE);
}

TEST(CmDelegatingUnknown, AttributeFormKeepsClassAndNestedState)
{
    PlainComponentSource source;
    {
        const IPtr<PlainComponent> component = makeObject<PlainComponent>(7);
        const auto attributes = makeObject<FAttributes>();
        ASSERT_TRUE(CmDelegatingUnknown(component, nullptr).storeAttributes(*attributes));
        EXPECT_EQ(std::u16string(attributes->getWideString("GUID")), u"11111111222222223333333344444444");
        FAttributes* state = attributes->getAttributes("ObjData");
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->getIntValue("level"), 7);

        const IPtr<PlainComponent> held = makeObject<PlainComponent>(1);
        CmDelegatingUnknown restored(held, nullptr);
        ASSERT_TRUE(restored.restoreAttributes(*attributes));
        EXPECT_EQ(restored.getInstance(), static_cast<FUnknown*>(held.get())) << "the instance held is kept";
        EXPECT_EQ(held->level(), 7);

        const auto noState = makeObject<FAttributes>();
        EXPECT_TRUE(noState->setText("GUID", ConstString(u"11111111222222223333333344444444")));
        EXPECT_FALSE(restored.restoreAttributes(*noState)) << "no state to load";
        EXPECT_EQ(restored.getInstance(), static_cast<FUnknown*>(held.get()));
        const auto badId = makeObject<FAttributes>();
        EXPECT_TRUE(badId->setText("GUID", ConstString(u"1111")));
        CmDelegatingUnknown kept(component, nullptr);
        EXPECT_FALSE(kept.restoreAttributes(*badId));
        EXPECT_EQ(kept.getInstance(), static_cast<FUnknown*>(component.get())) << "nothing changed";
    }
    EXPECT_EQ(PlainComponent::living(), 0);
}

// The attribute form's "GUID" is the data's too: restoring makes no component of it, with a source
// of components installed, and loads the state only into an instance of that class held already.
TEST(CmDelegatingUnknown, RestoringAttributesMakesNoComponent)
{
    PlainComponentSource source;
    const auto attributes = makeObject<FAttributes>();
    {
        const IPtr<PlainComponent> component = makeObject<PlainComponent>(9);
        ASSERT_TRUE(CmDelegatingUnknown(component, nullptr).storeAttributes(*attributes));
    }
    ASSERT_EQ(PlainComponent::living(), 0);

    CmDelegatingUnknown empty;
    EXPECT_FALSE(empty.restoreAttributes(*attributes));
    EXPECT_EQ(empty.getInstance(), nullptr);
    EXPECT_EQ(PlainComponent::living(), 0) << "no component was made";

    const auto otherClass = makeObject<FAttributes>();
    EXPECT_TRUE(otherClass->setText("GUID", ConstString(u"99999999999999999999999999999999")));
    const IPtr<CmObject> state = attributes->getObject("ObjData", CmDelegatingUnknown::kAttributesClassName);
    ASSERT_TRUE(state);
    EXPECT_TRUE(otherClass->setObject("ObjData", state.get(), Ownership::Share));
    const IPtr<PlainComponent> held = makeObject<PlainComponent>(3);
    CmDelegatingUnknown wrapper(held, nullptr);
    EXPECT_FALSE(wrapper.restoreAttributes(*otherClass)) << "the state of another class";
    EXPECT_EQ(wrapper.getInstance(), static_cast<FUnknown*>(held.get()));
    EXPECT_EQ(held->level(), 3);
    EXPECT_EQ(PlainComponent::living(), 1);
}
