/*
 * Checks the plugin factory from both sides: through the object GetPluginFactory hands to a host,
 * and through a CPluginFactory the last test builds for its own registrations. The fixture takes
 * one reference from GetPluginFactory and a second from queryInterface for IPluginFactory3, then
 * gives both back, and one test counts on exactly these. Tests that create a device also look at
 * module-wide state, DUVEVI::theDevice() and the updater in moduleState(). That state outlives a
 * test, so a device made in one has to be released before the next can make its own.
 */
#include "plugin/CPluginFactory.h"

#include "plugin/DUVEVI.h"
#include "plugin/PluginClass.h"
#include "plugin/detail/ModuleState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" IPluginFactory* GetPluginFactory();

namespace {

using namespace RemoteVUX;

// The factory the module hands out, released at the end of each test.
class CPluginFactoryTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        m_factory = GetPluginFactory();
        ASSERT_NE(m_factory, nullptr);
        void* queried = nullptr;
        ASSERT_EQ(m_factory->queryInterface(IPluginFactory3::iid, &queried), kResultOk);
        m_factory3 = static_cast<IPluginFactory3*>(queried);
    }
    void TearDown() override
    {
        // Either pointer can still be null when SetUp stopped early, hence the checks.
        if (m_factory3)
            m_factory3->release();
        if (m_factory)
            m_factory->release();
    }

    IPluginFactory* m_factory = nullptr;
    IPluginFactory3* m_factory3 = nullptr;
};

// Starts at the terminator, or at Size when the field has none, and wants zeros to the end. With
// "1.0.8" the loop begins at index 5. On a record filled with 0x55 beforehand, a copy that wrote
// only the text and its terminator would return false.
template <std::size_t Size> bool zeroAfterText(const char (&field)[Size])
{
    for (std::size_t i = strnlen(field, Size); i < Size; ++i)
        if (field[i] != 0)
            return false;
    return true;
}

TEST_F(CPluginFactoryTest, DescribesTheMakerAndItsOneDeviceClass)
{
    PluginFactoryInfo info;
    // The fill makes a byte the factory did not write show up as 0x55 instead of passing for a
    // zero.
    std::memset(&info, 0x55, sizeof info);
    ASSERT_EQ(m_factory->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Tressvale");
    EXPECT_TRUE(zeroAfterText(info.vendor));
    EXPECT_STREQ(info.url, "");
    EXPECT_STREQ(info.email, "");
    EXPECT_EQ(info.flags, 24);

    ASSERT_EQ(m_factory->countClasses(), 1);
    PluginClassInfo record;
    std::memset(&record, 0x55, sizeof record);
    ASSERT_EQ(m_factory3->getClassInfo2(0, &record), kResultOk);
    // Spelled out instead of taken from kDeviceClassId, so a change to that constant or to its
    // byte order in the record fails here.
    const std::uint8_t id[16]
        = { 0xF6, 0x65, 0x02, 0x63, 0x74, 0xE6, 0x4D, 0x5A, 0x9E, 0x90, 0xAC, 0xD1, 0x54, 0x4C, 0x11, 0x98 };
    EXPECT_EQ(std::memcmp(record.classId, id, 16), 0);
    EXPECT_EQ(record.cardinality, 1);
    EXPECT_STREQ(record.category, "Device Class");
    EXPECT_STREQ(record.name, "Tressvale VUX Remote");
    EXPECT_EQ(record.classFlags, 0u);
    EXPECT_STREQ(record.subCategories, "");
    EXPECT_STREQ(record.vendor, "");
    EXPECT_STREQ(record.version, "1.0.8");
    EXPECT_STREQ(record.sdkVersion, "");
    EXPECT_TRUE(zeroAfterText(record.category) && zeroAfterText(record.name) && zeroAfterText(record.version)
        && zeroAfterText(record.sdkVersion));

    PluginClassInfo basic;
    std::memset(&basic, 0x55, sizeof basic);
    ASSERT_EQ(m_factory->getClassInfo(0, &basic), kResultOk);
    // Only the first kBasicSizeBytes are comparable: the two calls fill different lengths of the
    // same struct.
    EXPECT_EQ(std::memcmp(&basic, &record, PluginClassInfo::kBasicSizeBytes), 0);
    // The basic form leaves the rest of the caller's record alone.
    EXPECT_EQ(basic.classFlags, 0x55555555u);
}

TEST_F(CPluginFactoryTest, TheUnicodeRecordWidensNameAndVersion)
{
    PluginClassInfoUnicode record {};
    ASSERT_EQ(m_factory3->getClassInfoUnicode(0, &record), kResultOk);
    // Wrapped in std::u16string to compare the characters up to the terminator; comparing the
    // arrays directly would compare addresses.
    EXPECT_EQ(std::u16string(record.name), u"Tressvale VUX Remote");
    EXPECT_EQ(std::u16string(record.version), u"1.0.8");
    EXPECT_EQ(std::u16string(record.vendor), u"");
    EXPECT_STREQ(record.category, "Device Class");
    EXPECT_EQ(record.cardinality, 1);
}

TEST_F(CPluginFactoryTest, RecordsOutOfRangeOrIntoNullAreInvalidArguments)
{
    struct Case {
        std::int32_t index;
        bool nullRecord;
    };
    // The factory holds one class, so index 1 is the first past the end. The null case uses the
    // valid index 0, which leaves the pointer as the sole reason to refuse.
    for (const Case& c : { Case { 1, false }, Case { -1, false }, Case { 0, true } }) {
        SCOPED_TRACE(testing::Message() << "index " << c.index << (c.nullRecord ? ", null record" : ""));
        PluginClassInfo record {};
        PluginClassInfoUnicode wide {};
        EXPECT_EQ(m_factory->getClassInfo(c.index, c.nullRecord ? nullptr : &record), kInvalidArgument);
        EXPECT_EQ(m_factory3->getClassInfo2(c.index, c.nullRecord ? nullptr : &record), kInvalidArgument);
        EXPECT_EQ(m_factory3->getClassInfoUnicode(c.index, c.nullRecord ? nullptr : &wide), kInvalidArgument);
    }
}

TEST_F(CPluginFactoryTest, EveryCallGetsTheSameFactoryWithAReference)
{
    // SetUp left the count at 2 and this call makes it 3, so addRef answers 4. The two releases
    // below bring it back to the 2 that TearDown gives up.
    IPluginFactory* second = GetPluginFactory();
    EXPECT_EQ(second, m_factory);
    // The test's two references and the query's one.
    EXPECT_EQ(second->addRef(), 4u);
    EXPECT_EQ(second->release(), 3u);
    EXPECT_EQ(second->release(), 2u);

    // Starts out non-null, so a null afterwards must have been written by the failing call.
    void* other = reinterpret_cast<void*>(1);
    const FUID unknownInterface { 1, 2, 3, 4 };
    EXPECT_EQ(m_factory->queryInterface(unknownInterface, &other), kNoInterface);
    EXPECT_EQ(other, nullptr);
}

TEST_F(CPluginFactoryTest, AWrongClassOrInterfaceMakesNothingAndLeavesNothing)
{
    FUID oneByteOff = kDeviceClassId;
    std::uint8_t bytes[16];
    oneByteOff.toBytes(bytes);
    // Flipping the lowest bit of the last byte catches a comparison that stops before all 16
    // bytes.
    bytes[15] ^= 0x01;
    oneByteOff.assign(bytes);
    const FUID missingInterface { 0x11111111, 0x22222222, 0x33333333, 0x44444444 };
    struct Case {
        const char* what;
        FUID classId;
        FUID interfaceId;
    };
    // The first case fails on the class, the second has the right class and fails on the
    // interface. If a device is built on the way to the second failure, it must be gone again, or
    // the checks on theDevice() and the updater fail.
    for (const Case& c : { Case { "class ID one byte off", oneByteOff, IPluginBase::iid },
             Case { "interface the device lacks", kDeviceClassId, missingInterface } }) {
        SCOPED_TRACE(c.what);
        void* made = reinterpret_cast<void*>(1);
        EXPECT_EQ(m_factory->createInstance(c.classId, c.interfaceId, &made), kNoInterface);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(DUVEVI::theDevice(), nullptr);
        EXPECT_EQ(detail::moduleState()->updater, nullptr);
    }
}

TEST_F(CPluginFactoryTest, OneLiveDeviceAtATime)
{
    void* first = nullptr;
    ASSERT_EQ(m_factory->createInstance(kDeviceClassId, IPluginBase::iid, &first), kResultOk);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(DUVEVI::theDevice(), nullptr);
    EXPECT_NE(detail::moduleState()->updater, nullptr);

    void* second = reinterpret_cast<void*>(1);
    EXPECT_EQ(m_factory->createInstance(kDeviceClassId, IPluginBase::iid, &second), kNoInterface);
    EXPECT_EQ(second, nullptr);

    // The pointer came back as void* for IPluginBase::iid, so it has to be cast to that same
    // interface. This is the last reference: releasing it destroys the device and clears the
    // module's state.
    static_cast<IPluginBase*>(first)->release();
    EXPECT_EQ(DUVEVI::theDevice(), nullptr);
    EXPECT_EQ(detail::moduleState()->updater, nullptr);

    // A new device after the last one went.
    void* again = nullptr;
    ASSERT_EQ(m_factory->createInstance(kDeviceClassId, IPlugDevice::iid, &again), kResultOk);
    static_cast<IPlugDevice*>(again)->release();
}

// A create function that yields no object. Registration accepts it, and the failure shows only
// when createInstance calls it.
FUnknown* neverMade(void*)
{
    return nullptr;
}

// Uses its own factory, not the fixture's, because registering and removing classes on the shared
// one would change what the other tests see.
TEST(CPluginFactoryRegistration, FormsOfRegistration)
{
    PluginFactoryInfo info {};
    auto* factory = new CPluginFactory(info);
    PluginClassInfo record = deviceClassInfo();
    EXPECT_FALSE(factory->registerClass(nullptr, &neverMade, nullptr));
    EXPECT_FALSE(factory->registerClass(&record, nullptr, nullptr));

    ASSERT_TRUE(factory->registerBasicClass(&record, &neverMade, nullptr));
    PluginClassInfo whole;
    std::memset(&whole, 0x55, sizeof whole);
    ASSERT_EQ(factory->getClassInfo2(0, &whole), kResultOk);
    EXPECT_STREQ(whole.name, "Tressvale VUX Remote");
    EXPECT_STREQ(whole.version, ""); // the basic form has none

    PluginClassInfoUnicode wide {};
    // The same ID with its first byte inverted, so the second class cannot be taken for the first.
    std::memcpy(wide.classId, record.classId, 16);
    wide.classId[0] ^= 0xFF;
    std::u16string name = u"Wide Only";
    // Copies no terminator; the zero-initialized record supplies it.
    std::copy(name.begin(), name.end(), wide.name);
    ASSERT_TRUE(factory->registerUnicodeClass(&wide, &neverMade, nullptr));
    PluginClassInfo basic;
    std::memset(&basic, 0x55, sizeof basic);
    // A class registered in Unicode form has no basic record. The call reports kResultFalse, not
    // an invalid argument, and clears the basic part instead of leaving the 0x55 fill.
    EXPECT_EQ(factory->getClassInfo(1, &basic), kResultFalse);
    const PluginClassInfo zero {};
    EXPECT_EQ(std::memcmp(&basic, &zero, PluginClassInfo::kBasicSizeBytes), 0);
    PluginClassInfoUnicode back {};
    ASSERT_EQ(factory->getClassInfoUnicode(1, &back), kResultOk);
    EXPECT_EQ(std::u16string(back.name), u"Wide Only");

    EXPECT_TRUE(factory->isClassRegistered(wide.classId));
    // A class whose create function makes nothing: -1 and null.
    void* made = reinterpret_cast<void*>(1);
    EXPECT_EQ(factory->createInstance(record.classId, FUnknown::iid, &made), kNoInterface);
    EXPECT_EQ(made, nullptr);

    factory->removeAllClasses();
    EXPECT_EQ(factory->countClasses(), 0);
    EXPECT_FALSE(factory->isClassRegistered(record.classId));
    // Zero proves that registering, querying and the failed createInstance kept no reference to
    // the factory.
    EXPECT_EQ(factory->release(), 0u);
}

} // namespace
