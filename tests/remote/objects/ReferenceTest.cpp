/*
 * Checks a reference in its three outer forms: named attributes, a binary stream record, and the
 * value exchanged with another node. Attributes carry the type info and are read field by field,
 * so a failure may leave earlier fields changed. The stream record has no type info and changes
 * the reference only once it has been read completely. For the wire, marshal turns objects into
 * references, and unmarshal resolves them through the local node's table, so those tests need the
 * fresh-node fixture.
 */
#include "remote/objects/Reference.h"
#include "attributes/FAttributes.h"
#include "core/streaming/FStreamer.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmVariant.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using Remote::Reference;
using Remote::TypeInfo;
using RemoteTest::FreshLocalNode;

namespace {

// The bytes within each word are alike, so this ID looks the same in either byte order. Byte order
// can only be checked with kObject.
const CmUID kNode(0x11111111, 0x22222222, 0x33333333, 0x44444444);
const CmUID kObject(0xA1A2A3A4, 0xB1B2B3B4, 0xC1C2C3C4, 0xD1D2D3D4);

IPtr<TypeInfo> typeInfoOf(std::initializer_list<FUID> ids)
{
    auto typeInfo = makeObject<TypeInfo>();
    for (const FUID& id : ids)
        typeInfo->addInterface(id);
    return typeInfo;
}

// Lists the interfaces in their stored order. A null type info gives an empty list, as the loop
// condition tests the pointer first.
std::vector<FUID> idsOf(const TypeInfo* typeInfo)
{
    std::vector<FUID> ids;
    for (std::int32_t index = 0; typeInfo && index < typeInfo->countInterfaces(); ++index)
        ids.push_back(typeInfo->getInterface(index));
    return ids;
}

// Returns the bytes that a reference writes. A failed write is reported but does not end the
// calling test, which then goes on with whatever was written.
std::vector<std::uint8_t> recordOf(const Reference& reference, std::int16_t byteOrder = FStreamer::kLittleEndian)
{
    FMemoryStream stream;
    stream.setByteOrder(byteOrder);
    EXPECT_TRUE(reference.writeToStream(stream));
    return { stream.getData(), stream.getData() + stream.getSize() };
}

// The bytes are passed by value, so the stream works on a copy of its own. An empty record is
// passed as a null pointer with size 0.
bool readRecord(
    Reference& reference, std::vector<std::uint8_t> bytes, std::int16_t byteOrder = FStreamer::kLittleEndian)
{
    FMemoryStream stream(bytes.empty() ? nullptr : bytes.data(), static_cast<std::int32_t>(bytes.size()));
    stream.setByteOrder(byteOrder);
    return reference.readFromStream(stream);
}

} // namespace

TEST(RemoteReferenceAttributes, RoundTripKeepsIdsNameAndTypeInfo)
{
    // Two interfaces are used so that the comparison at the end also covers their order.
    Reference written(
        kNode, kObject, "Transport", typeInfoOf({ Remote::IRemoteFactory::iid, Remote::ITestMe::iid }).get());
    auto attributes = makeObject<FAttributes>();
    ASSERT_TRUE(written.storeAttributes(*attributes));

    Reference read;
    ASSERT_TRUE(read.restoreAttributes(*attributes));
    EXPECT_EQ(read.getNodeID(), kNode);
    EXPECT_EQ(read.getObjectID(), kObject);
    EXPECT_EQ(read.getName(), "Transport");
    EXPECT_EQ(idsOf(read.getTypeInfo()), (std::vector<FUID> { Remote::IRemoteFactory::iid, Remote::ITestMe::iid }));
}

TEST(RemoteReferenceAttributes, EmptyNameAndMissingTypeInfoAreNotWrittenAndReadBackEmpty)
{
    Reference written(kNode, kObject, nullptr, nullptr);
    auto attributes = makeObject<FAttributes>();
    ASSERT_TRUE(written.storeAttributes(*attributes));
    EXPECT_FALSE(attributes->contains("name"));
    EXPECT_FALSE(attributes->contains("typeInfo"));
    EXPECT_TRUE(attributes->contains("nodeID"));
    EXPECT_TRUE(attributes->contains("objectID"));

    // Starts with an old name and type info, so that the missing attributes are seen to clear
    // both. The type info ends up empty rather than null.
    Reference read(CmUID(), CmUID(), "old name", typeInfoOf({ Remote::ITestMe::iid }).get());
    ASSERT_TRUE(read.restoreAttributes(*attributes));
    EXPECT_EQ(read.getName(), "");
    ASSERT_NE(read.getTypeInfo(), nullptr);
    EXPECT_EQ(read.getTypeInfo()->countInterfaces(), 0);
}

TEST(RemoteReferenceAttributes, IdsAsTextsOfEitherCase)
{
    struct Case {
        const char* nodeText;
        bool accepted;
    };
    const Case cases[] = {
        { "11111111222222223333333344444444", true },
        { "a1a2a3a4b1b2b3b4c1c2c3c4d1d2d3d4", true },
        { "A1A2A3A4B1B2B3B4C1C2C3C4D1D2D3D4", true },
        { "1111111122222222333333334444444", false }, // 31 digits
        { "111111112222222233333333444444445", false }, // 33 digits
        { "", false },
    };
    for (const Case& test : cases) {
        auto attributes = makeObject<FAttributes>();
        ASSERT_TRUE(attributes->setString("nodeID", test.nodeText, true));
        // The object ID is valid in every case, so the result depends on the text of the node ID
        // alone.
        ASSERT_TRUE(attributes->storeObject("objectID", kObject));
        Reference read;
        EXPECT_EQ(read.restoreAttributes(*attributes), test.accepted) << test.nodeText;
        if (test.accepted) {
            CmUID expected;
            // Comparing with the parsed ID instead of a text makes the lower case and upper case
            // spellings count as the same.
            ASSERT_TRUE(expected.fromString(test.nodeText));
            EXPECT_EQ(read.getNodeID(), expected) << test.nodeText;
            EXPECT_EQ(read.getObjectID(), kObject);
        }
    }
}

TEST(RemoteReferenceAttributes, MalformedObjectIdFailsTheWholeRead)
{
    auto attributes = makeObject<FAttributes>();
    ASSERT_TRUE(attributes->storeObject("nodeID", kNode));
    // These are the digits of kObject without the last one, 31 in all.
    ASSERT_TRUE(attributes->setString("objectID", "A1A2A3A4B1B2B3B4C1C2C3C4D1D2D3D", true));
    Reference read;
    EXPECT_FALSE(read.restoreAttributes(*attributes));
    // The node ID is read before the object ID and is not taken back. After a failed read a caller
    // must not rely on the old content being intact.
    EXPECT_EQ(read.getNodeID(), kNode) << "what was read before stays";
    EXPECT_FALSE(read.getObjectID().isValid());
}

TEST(RemoteReferenceAttributes, TypeInfoAsStringListKeepsOnlyFullIds)
{
    auto attributes = makeObject<FAttributes>();
    ASSERT_TRUE(attributes->storeObject("nodeID", kNode));
    ASSERT_TRUE(attributes->storeObject("objectID", kObject));
    ASSERT_TRUE(attributes->appendString("typeInfo", "FA36374D30D84D048E455B892F1D3905"));
    // Two digits short, this entry is dropped without failing the read. The entries around it are
    // kept in order, one in upper case and one in lower case.
    ASSERT_TRUE(attributes->appendString("typeInfo", "E2E9C1A3C4324090A488DC2808B186")); // 30 characters
    ASSERT_TRUE(attributes->appendString("typeInfo", "f04b93f043f845f9a8e320b37266e8d6"));
    Reference read;
    ASSERT_TRUE(read.restoreAttributes(*attributes));
    EXPECT_EQ(idsOf(read.getTypeInfo()), (std::vector<FUID> { Remote::IRemoteFactory::iid, Remote::ITestMe::iid }));
}

TEST(RemoteReferenceAttributes, TypeInfoOfAnotherKindReadsAsEmpty)
{
    auto attributes = makeObject<FAttributes>();
    ASSERT_TRUE(attributes->storeObject("nodeID", kNode));
    ASSERT_TRUE(attributes->storeObject("objectID", kObject));
    // A number stands where a list of IDs is expected. It is passed over, so unlike a malformed ID
    // it does not fail the read.
    EXPECT_TRUE(attributes->setInt("typeInfo", 7));
    Reference read;
    ASSERT_TRUE(read.restoreAttributes(*attributes));
    ASSERT_NE(read.getTypeInfo(), nullptr);
    EXPECT_EQ(read.getTypeInfo()->countInterfaces(), 0);
}

TEST(RemoteReferenceCopy, CopyHasItsOwnTypeInfo)
{
    auto typeInfo = typeInfoOf({ Remote::ITestMe::iid });
    Reference original(kNode, kObject, "x", typeInfo.get());
    Reference copy(original);
    ASSERT_NE(copy.getTypeInfo(), nullptr);
    EXPECT_NE(copy.getTypeInfo(), original.getTypeInfo());
    // The interface is added after the copy was made, and the copy must still count one.
    typeInfo->addInterface(Remote::IStreamClient::iid);
    EXPECT_EQ(copy.getTypeInfo()->countInterfaces(), 1);
    // With one interface only index 0 is valid; both a too large and a negative index give the
    // empty ID instead of an error.
    EXPECT_EQ(copy.getTypeInfo()->getInterface(5), CmUID()) << "out of range gives the empty ID";
    EXPECT_EQ(copy.getTypeInfo()->getInterface(-1), CmUID());
}

TEST(RemoteReferenceStream, EmptyNameRecordIsThirtySevenBytes)
{
    const std::vector<std::uint8_t> record = recordOf(Reference(kNode, kObject, nullptr, nullptr));
    // The record is 4 bytes of magic, 16 of node ID, 16 of object ID and 1 zero byte that ends the
    // name: 4 + 16 + 16 + 1 = 37.
    ASSERT_EQ(record.size(), 37u);
    EXPECT_EQ(std::vector<std::uint8_t>(record.begin(), record.begin() + 4),
        (std::vector<std::uint8_t> { 0x66, 0x65, 0x52, 0x52 }));
    // The node ID's first word, in the stream's (little-endian) order.
    EXPECT_EQ(std::vector<std::uint8_t>(record.begin() + 4, record.begin() + 8),
        (std::vector<std::uint8_t> { 0x11, 0x11, 0x11, 0x11 }));
    // The object ID starts at 4 + 16 = 20. Its first word 0xA1A2A3A4 appears with its lowest byte
    // first, which proves the byte order.
    EXPECT_EQ(std::vector<std::uint8_t>(record.begin() + 20, record.begin() + 24),
        (std::vector<std::uint8_t> { 0xA4, 0xA3, 0xA2, 0xA1 }));
    EXPECT_EQ(record.back(), 0);
}

TEST(RemoteReferenceStream, RoundTripInBothByteOrders)
{
    for (const std::int16_t order : { FStreamer::kLittleEndian, FStreamer::kBigEndian }) {
        const Reference written(kNode, kObject, "Arranger 2", typeInfoOf({ Remote::ITestMe::iid }).get());
        const std::vector<std::uint8_t> record = recordOf(written, order);
        // The name has 10 characters, so the record is 36 + 10 + 1 = 47 bytes long in either
        // order.
        EXPECT_EQ(record.size(), 36u + std::strlen("Arranger 2") + 1);
        Reference read;
        ASSERT_TRUE(readRecord(read, record, order));
        EXPECT_EQ(read.getNodeID(), kNode);
        EXPECT_EQ(read.getObjectID(), kObject);
        EXPECT_EQ(read.getName(), "Arranger 2");
        // The reference was written with type info, yet null comes back. A reader that needs it
        // has to get it some other way.
        EXPECT_EQ(read.getTypeInfo(), nullptr) << "the type info is not part of the record";
    }
}

TEST(RemoteReferenceStream, WrongMagicAndEveryShortenedRecordFail)
{
    const std::vector<std::uint8_t> record = recordOf(Reference(kNode, kObject, "abc", nullptr));
    // The record has 36 + 3 + 1 = 40 bytes, so lengths 0 to 39 are tried. Even at 39, where only
    // the closing zero is missing, the read must fail.
    for (std::size_t length = 0; length < record.size(); ++length) {
        Reference read(CmUID(), CmUID(), "unchanged", nullptr);
        EXPECT_FALSE(readRecord(read, std::vector<std::uint8_t>(record.begin(), record.begin() + length))) << length;
        // Name and node ID are both untouched, also where the IDs had already arrived in full. The
        // fields are set only after the whole record has been read.
        EXPECT_EQ(read.getName(), "unchanged") << length;
        EXPECT_FALSE(read.getNodeID().isValid()) << length;
    }
    std::vector<std::uint8_t> wrongMagic = record;
    wrongMagic[0] = 0x67;
    Reference read;
    EXPECT_FALSE(readRecord(read, wrongMagic));
}

TEST(RemoteReferenceStream, NameWithLineFeedIsRefusedWhenWritten)
{
    FMemoryStream stream;
    EXPECT_FALSE(Reference(kNode, kObject, "two\nlines", nullptr).writeToStream(stream));
    // The name is checked before anything is written, so a refused reference leaves no partial
    // record in the stream.
    EXPECT_EQ(stream.getSize(), 0);
}

TEST(RemoteReferenceStream, OverlongNameIsCutAndTheRestStaysInTheStream)
{
    struct Case {
        std::size_t nameBytes;
        std::size_t nameRead;
    };
    // The limit is 1023 bytes of name, tested just below it, at it, just above it and far beyond
    // it.
    for (const Case& c : { Case { 1022, 1022 }, Case { 1023, 1023 }, Case { 1024, 1023 }, Case { 2000, 1023 } }) {
        std::vector<std::uint8_t> record = recordOf(Reference(kNode, kObject, nullptr, nullptr));
        // Takes off the zero byte of the empty name, so that a longer name can be put in its
        // place. The record is built by hand to control the name's exact length.
        record.pop_back();
        for (std::size_t index = 0; index < c.nameBytes; ++index)
            record.push_back(static_cast<std::uint8_t>('a' + index % 26));
        record.push_back(0);
        FMemoryStream stream(record.data(), static_cast<std::int32_t>(record.size()));
        Reference read;
        ASSERT_TRUE(read.readFromStream(stream)) << c.nameBytes;
        EXPECT_EQ(read.getName().size(), c.nameRead) << c.nameBytes;
        // The letters repeat every 26 bytes, so the last one shows where the name ended. For 1023
        // bytes it is number 1022 % 26 = 8, an 'i'.
        EXPECT_EQ(read.getName().back(), static_cast<char>('a' + (c.nameRead - 1) % 26)) << c.nameBytes;
        EXPECT_EQ(read.getNodeID(), kNode);
        // A cut name leaves what follows its 1024th byte, its zero byte included; a name that fits
        // leaves nothing.
        const std::size_t left = c.nameBytes > c.nameRead ? c.nameBytes - 1024 + 1 : 0;
        // A name of 1024 bytes leaves 1024 - 1024 + 1 = 1 byte, and one of 2000 leaves 2000 - 1024
        // + 1 = 977. Whoever reads on from the same stream has to reckon with this rest.
        EXPECT_EQ(static_cast<std::size_t>(stream.getSize() - stream.tell()), left) << c.nameBytes;
    }
}

using RemoteReferenceWire = FreshLocalNode;

TEST_F(RemoteReferenceWire, MarshalKeepsPlainValuesAndTurnsObjectsIntoReferences)
{
    auto number = makeObject<CmVariant>(std::int64_t { 42 });
    IPtr<CmObject> wire = Remote::Reference::marshal(number.get());
    // A plain value is handed back as the same object, not as a copy.
    EXPECT_EQ(wire.get(), static_cast<CmObject*>(number.get()));

    IPtr<Remote::Object> object = RemoteTest::publishedObject("served");
    // The object is wrapped in a variant here, so marshal has to look inside the variant to find
    // it.
    auto holding = makeObject<CmVariant>(static_cast<FUnknown*>(static_cast<CmObject*>(object.get())));
    wire = Remote::Reference::marshal(holding.get());
    auto* reference = castObject<Reference>(wire.get());
    ASSERT_NE(reference, nullptr);
    EXPECT_EQ(reference->getNodeID(), localNode().getNodeID());
    EXPECT_EQ(reference->getObjectID(), object->getReference().getObjectID());
    EXPECT_EQ(reference->getName(), "served");
}

TEST_F(RemoteReferenceWire, UnmarshalResolvesLocalObjectsAndWrapsOthers)
{
    IPtr<Remote::Object> object = RemoteTest::publishedObject("served");
    // The name differs from the published one and the type info is missing; the IDs alone decide.
    // The const_cast below is needed because unmarshal takes a pointer that is not const.
    const Reference local(localNode().getNodeID(), object->getReference().getObjectID(), "any name", nullptr);
    IPtr<CmVariant> value = Reference::unmarshal(const_cast<Reference*>(&local));
    ASSERT_NE(value, nullptr);
    // The variant owns what it holds, so the object stays alive for as long as the value does.
    EXPECT_TRUE(value->isOwned());
    EXPECT_EQ(value->getObject(), static_cast<CmObject*>(object.get()));

    const Reference unknown(localNode().getNodeID(), kObject, nullptr, nullptr);
    value = Reference::unmarshal(const_cast<Reference*>(&unknown));
    ASSERT_NE(value, nullptr);
    // An unknown object gives a variant of the object kind that holds null. Callers must therefore
    // check getObject() and not just the returned pointer.
    EXPECT_EQ(value->getKind(), CmVariant::kObject);
    EXPECT_EQ(value->getObject(), nullptr);

    auto id = makeObject<CmUID>(kObject);
    value = Reference::unmarshal(id.get());
    ASSERT_NE(value, nullptr);
    // An object that is not a reference is wrapped as it is, without any lookup.
    EXPECT_EQ(value->getObject(), static_cast<CmObject*>(id.get()));
}

TEST_F(RemoteReferenceWire, ReferenceToAThirdNodeResolvesToNothing)
{
    const CmUID sender = RemoteTest::newNodeID();
    const Reference third(RemoteTest::newNodeID(), kObject, nullptr, typeInfoOf({ Remote::ITestMe::iid }).get());
    // With a sender given, a reference may name only the sender's objects or local ones. This one
    // names another node, so the value holds null, just as for an unknown object.
    IPtr<CmVariant> value = Reference::unmarshal(const_cast<Reference*>(&third), sender);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->getObject(), nullptr);
    EXPECT_EQ(localNode().findObject(third), nullptr) << "no proxy was made";

    // It has the same object ID and type info as before, and only the node ID now matches the
    // sender. That alone makes the difference between null and a proxy.
    const Reference senders(sender, kObject, nullptr, typeInfoOf({ Remote::ITestMe::iid }).get());
    value = Reference::unmarshal(const_cast<Reference*>(&senders), sender);
    ASSERT_NE(value, nullptr);
    EXPECT_NE(castObject<Remote::Object>(value->getObject()), nullptr) << "the sender's own object gets a proxy";
}
