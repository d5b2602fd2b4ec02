#include "net/discovery/NNetworkServiceDescription.h"

#include "core/base/ClassFactory.h"
#include "core/base/UpdateHandler.h"
#include "net/discovery/PBonjourManager.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Counts the change notices of the descriptions it depends on.
class ChangeCounter : public CmObject {
public:
    using CmObject::update;
    void update(CmObject*, std::int32_t message) override
    {
        if (message == 1)
            ++changes;
    }

    int changes = 0;
};

IPtr<NNetworkServiceDescription> describe(const char* name, const char* host = "", std::uint16_t port = 0)
{
    auto description = makeObject<NNetworkServiceDescription>(name, "qadrot", "tcp", "local.");
    description->setHost(host);
    description->setPort(port);
    return description;
}

} // namespace

TEST(NNetworkServiceDescription, MadeByClassNameOrInterfaceIdWithLocalDomain)
{
    ClassFactory* factory = ClassFactory::instance(true);
    ASSERT_NE(factory, nullptr);
    IPtr<FUnknown> byName = factory->createByName("NNetworkServiceDescription");
    auto* description = castObject<NNetworkServiceDescription>(byName.get());
    ASSERT_NE(description, nullptr);
    EXPECT_STREQ(description->getDomain(), "local.");
    EXPECT_EQ(description->getPort(), 0);
    EXPECT_STREQ(description->getName(), "");

    auto face = queryAs<INetworkServiceDescription>(factory->createByClassId(INetworkServiceDescription::iid));
    ASSERT_TRUE(face);
    EXPECT_STREQ(face->getDomain(), "local.");
}

TEST(NNetworkServiceDescription, NullTextsAreEmpty)
{
    NNetworkServiceDescription description(nullptr, nullptr, nullptr, nullptr);
    EXPECT_STREQ(description.getName(), "");
    EXPECT_STREQ(description.getDomain(), "");
    EXPECT_EQ(description.setHost(nullptr), kResultOk);
    EXPECT_STREQ(description.getHost(), "");
}

TEST(NNetworkServiceDescription, TextRecordsAreUniqueByKeyAndTellTheirDependents)
{
    ASSERT_TRUE(UpdateHandler::instance(true));
    auto description = describe("Studio");
    ChangeCounter counter;
    description->addDependent(&counter);

    EXPECT_EQ(description->addTextRecord("UID", "first"), 0);
    EXPECT_EQ(description->addTextRecord("UID", "second"), 1);
    EXPECT_STREQ(description->getTextRecordValueForKey("UID"), "first");
    EXPECT_EQ(description->getTextRecordCount(), 1);
    EXPECT_EQ(counter.changes, 1) << "a refused add tells nobody";

    EXPECT_EQ(description->addTextRecord("uid", "lower"), 0) << "keys are case-sensitive";
    EXPECT_EQ(description->removeTextRecord("Absent"), 1);
    EXPECT_EQ(counter.changes, 2) << "removing an absent key tells nobody";
    EXPECT_EQ(description->removeTextRecord("UID"), 0);
    EXPECT_EQ(counter.changes, 3);
    EXPECT_EQ(description->getTextRecordCount(), 1);
    EXPECT_STREQ(description->getTextRecordKey(0), "uid");

    EXPECT_EQ(description->setTextRecord("uid", "replaced"), 0);
    EXPECT_EQ(counter.changes, 4) << "a replacing set tells once";
    EXPECT_STREQ(description->getTextRecordValue(0), "replaced");
    EXPECT_EQ(description->getTextRecordCount(), 1);
    EXPECT_EQ(description->setTextRecord("", "x"), 1);
    description->removeDependent(&counter);
}

TEST(NNetworkServiceDescription, IndexesOutsideTheListGiveNull)
{
    auto description = describe("Studio");
    ASSERT_EQ(description->addTextRecord("Protocol Version", "1.0"), 0);
    for (const std::int32_t index : { -1, 1, 1000 }) {
        SCOPED_TRACE(index);
        EXPECT_EQ(description->getTextRecordKey(index), nullptr);
        EXPECT_EQ(description->getTextRecordValue(index), nullptr);
    }
    EXPECT_EQ(description->getTextRecordValueForKey("Missing"), nullptr);
    EXPECT_EQ(description->getTextRecordValueForKey(nullptr), nullptr);
}

TEST(NNetworkServiceDescription, SameServiceComparesNameTypeProtocolAndDomainOnly)
{
    auto first = describe("Studio", "a.local.", 1000);
    auto second = describe("Studio", "b.local.", 2000);
    ASSERT_EQ(second->addTextRecord("UID", "x"), 0);
    EXPECT_TRUE(first->isSameService(second));
    EXPECT_TRUE(first->isEqual(second));

    struct Case {
        const char* field;
        void (*change)(NNetworkServiceDescription&);
    };
    const Case differences[] = {
        { "name", [](NNetworkServiceDescription& d) { d.setName("studio"); } },
        { "type", [](NNetworkServiceDescription& d) { d.setType("other"); } },
        { "protocol", [](NNetworkServiceDescription& d) { d.setProtocol("udp"); } },
        { "domain", [](NNetworkServiceDescription& d) { d.setDomain("example."); } },
    };
    for (const Case& difference : differences) {
        SCOPED_TRACE(difference.field);
        auto other = describe("Studio");
        difference.change(*other);
        EXPECT_FALSE(first->isSameService(other));
        EXPECT_FALSE(first->isEqual(other));
    }
    CmObject stranger;
    EXPECT_FALSE(first->isEqual(&stranger));
    EXPECT_FALSE(first->isSameService(nullptr));
}

TEST(NNetworkServiceDescription, CloneCopiesEveryField)
{
    auto original = describe("Studio", "host.local.", 45000);
    ASSERT_EQ(original->addTextRecord("Protocol Version", "1.0"), 0);
    IPtr<CmObject> copy = original->clone();
    auto* clone = castObject<NNetworkServiceDescription>(copy.get());
    ASSERT_NE(clone, nullptr);
    EXPECT_NE(clone, original.get());
    EXPECT_STREQ(clone->getHost(), "host.local.");
    EXPECT_EQ(clone->getPort(), 45000);
    EXPECT_STREQ(clone->getTextRecordValueForKey("Protocol Version"), "1.0");
}

TEST(NNetworkServiceDescription, FindServiceManagerIsTheOneComponentOfItsCategory)
{
    auto manager = NNetworkServiceDescription::getFindServiceManager();
    ASSERT_TRUE(manager) << "the init procedures entered the DNS-SD manager";
    EXPECT_NE(castObject<PBonjourManager>(manager.get()), nullptr);
    EXPECT_EQ(NNetworkServiceDescription::getFindServiceManager().get(), manager.get());
    auto byClassId = queryAs<INetworkFindServiceManager>(
        ClassFactory::instance(true)->createByClassId(INetworkFindServiceManager::iid));
    EXPECT_EQ(byClassId.get(), manager.get());
    EXPECT_TRUE(NNetworkServiceDescription::releaseFindServiceManager());
    auto again = NNetworkServiceDescription::getFindServiceManager();
    ASSERT_TRUE(again);
    EXPECT_NE(again.get(), manager.get()) << "after release a new manager is made";
    EXPECT_TRUE(NNetworkServiceDescription::releaseFindServiceManager());
}
