/*
 * Checks the binary form in which a remote call and its reply travel between two nodes. A call is
 * built as a DispatchMessage, written to a memory stream, read back with readCall and compared
 * with what was sent; replies take the way back through writeReply and readReply into the waiting
 * message. For malformed input the tests take a good record apart, behind its four-byte magic,
 * change the attribute set and write it again. They also pin down which result code each kind of
 * damage gives, and that a refused record leaves no message and a refused reply changes nothing.
 */
#include "remote/binary/BinaryCallRecord.h"

#include "attributes/FAttributes.h"
#include "attributes/archives/FBinArchive.h"
#include "attributes/archives/FXmlInstance.h"
#include "files/streams/FMemoryStream.h"
#include "objects/CmBuffer.h"
#include "objects/CmDate.h"
#include "objects/CmLinkedList.h"
#include "objects/CmString.h"
#include "objects/CmUID.h"
#include "objects/CmVariant.h"
#include "remote/dispatch/DispatchMessage.h"
#include "remote/factory/RemoteFactory.h"
#include "remote/factory/RemoteFactoryInterfaces.h"
#include "remote/factory/SystemInfo.h"
#include "remote/objects/Collection.h"
#include "remote/objects/Object.h"
#include "remote/objects/TypeInfo.h"
#include "tests/files/StreamTestSupport.h"
#include "tests/remote/support/RemoteTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using Remote::BinaryCallRecord;
using Remote::DispatchMessage;
using Remote::Reference;
using TestSupport::contentOf;
using TestSupport::fillStream;

namespace {

// A class the class registry can make but a call record must not: counts what is made of it.
class RecordProbe : public CmObject {
    // The registered name is the one the refusal test sends, so the class registry can find this
    // class while the list of allowed classes does not hold it.
    DECLARE_CMOBJECT_CLASS(RecordProbe, CmObject, "BinaryRecordProbe")

    RecordProbe() { ++s_made; }
    // Gives a written probe the same single entry that the refusal test puts into its hand-made
    // placeholders.
    [[nodiscard]] bool storeAttributes(IAttributeSet& attributes) const override
    {
        return attributes.setInt("probe", 1, 0);
    }
    [[nodiscard]] bool restoreAttributes(IAttributeSet& /*attributes*/) override { return true; }
    // A clone goes through the default constructor, so it is counted as well.
    [[nodiscard]] IPtr<CmObject> clone() const override { return makeObject<RecordProbe>(); }

    // Runs on across tests in one process, so a test must compare it with a count taken earlier
    // and not with a fixed number.
    static inline int s_made = 0;
};
// With a create function registered here, making the class by name would work and would raise
// s_made. That is what makes an unchanged count meaningful in the refusal test.
const MetaClass RecordProbe::kMetaClass(
    "BinaryRecordProbe", &createCmObject<RecordProbe>, nullptr, &CmObject::kMetaClass);

// The bytes of a record, built field by field in little-endian order.
class Bytes {
public:
    // The value's memory is copied as it stands, so the order of the bytes is the host's; the
    // expected records are little-endian on a little-endian machine.
    Bytes& i32(std::int32_t value) { return raw(&value, 4); }
    Bytes& u16(std::uint16_t value) { return raw(&value, 2); }
    Bytes& i64(std::int64_t value) { return raw(&value, 8); }
    Bytes& text8(const char* text)
    {
        // The length counts the closing zero: "GUID" is written as 5 followed by five bytes, nine
        // bytes in all.
        i32(static_cast<std::int32_t>(std::strlen(text) + 1));
        return raw(text, std::strlen(text) + 1);
    }
    // A UTF-16 text of ASCII characters: UTF-8, a zero and the marker EF BB BF.
    Bytes& text16(const char* text)
    {
        // The length covers the text, its zero and the three marker bytes. "RemoteFactory" has 13
        // characters, so 17 is written and the field takes 21 bytes.
        i32(static_cast<std::int32_t>(std::strlen(text) + 4));
        raw(text, std::strlen(text) + 1);
        return raw("\xEF\xBB\xBF", 3);
    }
    // An integer entry is its name, the 16-bit number 1 and eight bytes of value. For "flags" that
    // is 10 + 2 + 8 = 20 bytes.
    Bytes& intEntry(const char* name, std::int64_t value) { return text8(name).u16(1).i64(value); }
    // A nested set carries no byte length of its own: its body follows the two 16-bit numbers
    // directly. The body must therefore begin with its entry count, and that count must match the
    // entries appended to it, or what follows would be read at the wrong place.
    Bytes& setEntry(const char* name, const Bytes& body)
    {
        text8(name).u16(2).u16(6);
        m_data += body.m_data;
        return *this;
    }
    // The attribute body of a CmUID.
    static Bytes uid(const char* hex)
    {
        Bytes body;
        body.i32(1).text8("GUID").u16(8).text16(hex);
        return body;
    }
    [[nodiscard]] const std::string& data() const { return m_data; }
    // Takes an explicit count and does not stop at a zero, which the terminators and the binary
    // numbers need. Returning the builder lets the calls be chained in wire order.
    Bytes& raw(const void* bytes, std::size_t count)
    {
        m_data.append(static_cast<const char*>(bytes), count);
        return *this;
    }

private:
    std::string m_data;
};

// Wraps an object in a variant that is responsible for it: take() gives up the smart pointer's
// reference, and the owned flag makes the variant the one to release it. Objects that someone else
// keeps alive, such as the fixture's target, are set without the flag.
IPtr<CmVariant> ownedObject(IPtr<CmObject> object)
{
    auto value = makeObject<CmVariant>();
    value->setObject(object.take());
    value->setOwned(true);
    return value;
}

IPtr<CmVariant> integer(std::int64_t number)
{
    return makeObject<CmVariant>(number);
}

// A value's attribute form as the archive writes it: equal bytes, equal values.
std::string wireBytes(const CmVariant& value)
{
    // Variants are compared through their stored form because they may hold objects of quite
    // different classes, for which a comparison of pointers would say nothing after a round trip.
    auto set = makeObject<FAttributes>();
    EXPECT_TRUE(value.storeAttributes(*set));
    FMemoryStream stream;
    EXPECT_TRUE(FBinArchive(stream).writeAttributes(*set));
    return contentOf(stream);
}

// Supplies the stages of a round trip: callWith builds the message, recordFor turns it into bytes
// addressed to m_target, and read parses bytes into an IncomingCall. Keeping the bytes as a string
// between the stages lets a test cut or patch them first.
class BinaryCallRecordTest : public RemoteTest::FreshLocalNode {
protected:
    // A call to the target, one argument per value with the given by-reference flags.
    static IPtr<DispatchMessage> callWith(
        const std::vector<IPtr<CmVariant>>& values, const std::vector<bool>& byReference = {})
    {
        auto message = makeObject<DispatchMessage>();
        message->setInterfaceID(Remote::IRemoteFactory::iid);
        // No test here dispatches the message to a method, so 7 only has to come back unchanged.
        message->setDispatchID(7);
        message->setFlags(DispatchMessage::kReplyWanted);
        for (std::size_t index = 0; index < values.size(); ++index) {
            // The copy holds a reference of its own, which take() passes to the message. The
            // caller's vector keeps its references, so a test can still compare the sent values
            // after the message is built.
            IPtr<CmVariant> value = values[index];
            // The flag list may be shorter than the values; positions past its end go by value.
            // With 16 values and five flags, arguments 5 to 15 are by value.
            message->addArgument(value.take(), index < byReference.size() && byReference[index]);
        }
        return message;
    }

    // The reference of m_target is what readCall later resolves, so the fixture's target has to
    // stay published until the record is read.
    std::string recordFor(DispatchMessage& message, const FUID& sender)
    {
        FMemoryStream stream;
        EXPECT_TRUE(BinaryCallRecord::writeCall(stream, sender, m_target->getReference(), message));
        return contentOf(stream);
    }

    // Each call parses from a fresh stream, so nothing of an earlier record or its position can
    // affect the result.
    static Remote::DispatchResult read(const std::string& bytes, BinaryCallRecord::IncomingCall& call)
    {
        FMemoryStream stream;
        fillStream(stream, bytes);
        return BinaryCallRecord::readCall(stream, call);
    }

    void SetUp() override
    {
        // The base fixture is set up before anything is published; a local node put in place
        // afterwards would not know the target.
        FreshLocalNode::SetUp();
        m_target = RemoteTest::publishedObject("Target");
    }

    IPtr<Remote::Object> m_target;
    // Plays the calling peer. No node with this ID is added to a directory, so what a call may
    // reach through its sender is decided by the ID alone.
    const CmUID m_sender = RemoteTest::newNodeID();
};

// Fixes the wire format itself. The round-trip tests would still pass if writer and reader changed
// together; this one compares with bytes built independently of the writer.
TEST_F(BinaryCallRecordTest, GetClassesCallIsWrittenByteForByte)
{
    const CmUID node(0x01234567, 0x89ABCDEF, 0x02468ACE, 0x13579BDF);
    const CmUID sender(0xFEDCBA98, 0x76543210, 0x0F1E2D3C, 0x4B5A6978);
    // The reference has a name but no type information, so its set below holds three entries and
    // none for the type.
    const Reference factory(node, CmUID(Remote::RemoteFactory::kObjectID), "RemoteFactory", nullptr);
    DispatchMessage message;
    message.setInterfaceID(Remote::IRemoteFactory::iid);
    message.setDispatchID(0);
    message.setFlags(DispatchMessage::kReplyWanted);
    FMemoryStream stream;
    ASSERT_TRUE(BinaryCallRecord::writeCall(stream, sender, factory, message));

    Bytes reference;
    reference.i32(3)
        .setEntry("nodeID", Bytes::uid("0123456789ABCDEF02468ACE13579BDF"))
        .setEntry("objectID", Bytes::uid("6CAC338F10CE4B7BA2782F2BFA803E56"))
        .text8("name")
        .u16(8)
        .text16("RemoteFactory");
    // The dispatch ID is 0 here and still gets an entry: zero is written out, not left out as a
    // default.
    Bytes dispatch;
    dispatch.i32(3)
        .setEntry("iid", Bytes::uid("FA36374D30D84D048E455B892F1D3905"))
        .intEntry("dispatchID", 0)
        .intEntry("flags", 1);
    // A list without elements is still a set with one entry, the ownership flag. Both argument
    // lists must be present in this form even when the call has no arguments.
    Bytes emptyOwningList;
    emptyOwningList.i32(1).intEntry("ownership", 1);
    Bytes expected;
    expected.raw("\x20\x74\x6F\x72", 4);
    expected.i32(5)
        .setEntry("Sender", Bytes::uid("FEDCBA98765432100F1E2D3C4B5A6978"))
        .setEntry("Reference", reference)
        .setEntry("Message", dispatch)
        .setEntry("Arguments", emptyOwningList)
        .setEntry("ReferenceArguments", emptyOwningList);

    const std::string written = contentOf(stream);
    // The parts add up as follows: magic and entry count 8, "Sender" 70, "Reference" 196,
    // "Message" 132, "Arguments" 46 and "ReferenceArguments" 55, together 507. Checking the size
    // first gives a readable failure before the comparison of the raw bytes.
    EXPECT_EQ(written.size(), 507u);
    EXPECT_EQ(written, expected.data());
    // The writer must leave the stream at its start. Other tests read the magic straight after
    // writeCall without seeking, and a reply is handed to readReply the same way.
    EXPECT_EQ(stream.tell(), 0);
    // The body is binary, yet the stream is labelled as XML text. The label belongs to the format,
    // and the reply test expects it too.
    EXPECT_STREQ(String(stream.getFileType().getMimeType()).text8(), "text/xml");
}

TEST_F(BinaryCallRecordTest, ArgumentsOfEveryAllowedKindReadBackEqual)
{
    auto collection = makeObject<Remote::Collection>();
    ASSERT_TRUE(collection->add(m_target.get()));
    auto classes = makeObject<CmLinkedList>();
    classes->setOwnership(Ownership::Adopt);
    // An adopting list takes over the reference given up by take(); without the Adopt setting
    // above nobody would release the element.
    ASSERT_TRUE(classes->add(makeObject<CmUID>(Remote::IRemoteFactory::iid).take()));
    auto set = makeObject<FAttributes>();
    EXPECT_TRUE(set->setInt("level", -3));
    static_cast<void>(set->setWideString("label", u"\u00e9t\u00e9", true));
    auto text8 = makeObject<CmVariant>();
    text8->setString("eight-bit", true);
    auto text16 = makeObject<CmVariant>();
    text16->setWideString(u"wide \u00e9 \U0001F600", true);
    auto real = makeObject<CmVariant>();
    real->setFloat(-0.125);
    auto remote = makeObject<CmVariant>();
    // Set without ownership, because the fixture already holds the target. This argument crosses
    // as a reference and must come back as the very same object, not as a copy.
    remote->setObject(static_cast<CmObject*>(m_target.get()));
    auto info = makeObject<Remote::SystemInfo>();
    info->fill();

    // The values sit at the edges of their kinds: -9000000000 does not fit into 32 bits, -0.125 is
    // exact in binary, the wide text has a character that needs a surrogate pair, the buffer
    // starts with a zero byte and the date is a leap day. The collection has to stay last, since
    // the loop below recognises it as values.back().
    const std::vector<IPtr<CmVariant>> values { makeObject<CmVariant>(), integer(-9000000000LL), integer(1), real,
        text8, text16, ownedObject(makeObject<CmUID>(Remote::IRemoteFactory::iid)),
        ownedObject(makeObject<CmString>("a string object")), ownedObject(makeObject<CmBuffer>("\0\1\2\3", 4)),
        ownedObject(makeObject<CmDate>(29, 2, 2024)), ownedObject(classes), ownedObject(set),
        ownedObject(makeObject<Remote::ConnectionDescription>("qadrtp://a:1", "qadrtp://a:2", 1)), ownedObject(info),
        remote, ownedObject(collection) };
    // Arguments 1, 2 and 4 go by reference, a pattern with gaps, so flags shifted by one position
    // would be noticed.
    const std::vector<bool> byReference { false, true, true, false, true };
    IPtr<DispatchMessage> sent = callWith(values, byReference);

    BinaryCallRecord::IncomingCall call;
    ASSERT_EQ(read(recordFor(*sent, m_sender), call), Remote::kDispatchOk);
    EXPECT_EQ(call.target.get(), m_target.get());
    EXPECT_TRUE(call.sender.isEqual(&m_sender));
    ASSERT_TRUE(call.message);
    const DispatchMessage& got = *call.message;
    EXPECT_TRUE(got.getInterfaceID().isEqual(&sent->getInterfaceID()));
    EXPECT_EQ(got.getDispatchID(), 7);
    EXPECT_EQ(got.getFlags(), DispatchMessage::kReplyWanted);
    EXPECT_TRUE(got.getSenderNodeID().isEqual(&m_sender));
    ASSERT_EQ(got.countArguments(), static_cast<std::int32_t>(values.size()));
    for (std::int32_t index = 0; index < got.countArguments(); ++index) {
        EXPECT_EQ(got.isByReference(index), sent->isByReference(index)) << index;
        const CmVariant& argument = got.getArgument(index);
        // Three comparisons are needed. The published object is checked by identity, the
        // collection by its one member's identity, and the other values by their stored bytes.
        if (values[index] == remote)
            EXPECT_EQ(argument.getObject(), static_cast<CmObject*>(m_target.get()));
        else if (values[index] == values.back()) {
            auto* arrived = castObject<Remote::Collection>(argument.getObject());
            ASSERT_TRUE(arrived);
            ASSERT_EQ(arrived->count(), 1);
            EXPECT_EQ(arrived->at(0), static_cast<CmObject*>(m_target.get()));
        } else
            EXPECT_EQ(wireBytes(argument), wireBytes(*values[index])) << index;
    }
}

// Covers the two ways in which a list can have nothing to say: empty lists in a normal record, and
// a record whose list of by-reference arguments is absent altogether.
TEST_F(BinaryCallRecordTest, ACallWithoutArgumentsOrFlagsRunsWithNone)
{
    IPtr<DispatchMessage> sent = callWith({});
    BinaryCallRecord::IncomingCall call;
    ASSERT_EQ(read(recordFor(*sent, m_sender), call), Remote::kDispatchOk);
    EXPECT_EQ(call.message->countArguments(), 0);

    // Without "ReferenceArguments" every argument goes by value.
    sent = callWith({ integer(1), integer(2) }, { true, true });
    FMemoryStream written;
    fillStream(written, recordFor(*sent, m_sender));
    std::int32_t magic = 0;
    // The attributes begin behind the four bytes of the magic, so this read serves to move the
    // stream there; the value itself is not looked at.
    ASSERT_TRUE(written.readInt32(magic));
    auto set = makeObject<FAttributes>();
    ASSERT_TRUE(FBinArchive(written, BinaryCallRecord::allowedClasses()).readAttributes(*set));
    ASSERT_TRUE(set->remove("ReferenceArguments"));
    FMemoryStream stripped;
    ASSERT_TRUE(stripped.writeInt32(BinaryCallRecord::kMagic));
    ASSERT_TRUE(FBinArchive(stripped).writeAttributes(*set));
    // The same IncomingCall is filled a second time, so the earlier message with no arguments must
    // be replaced and not added to.
    ASSERT_EQ(read(contentOf(stripped), call), Remote::kDispatchOk);
    ASSERT_EQ(call.message->countArguments(), 2);
    EXPECT_FALSE(call.message->isByReference(0));
    EXPECT_FALSE(call.message->isByReference(1));
    EXPECT_EQ(call.message->getArgument(1).getInt(), 2);
}

// Each row spoils one thing in a record that is otherwise good, so the result code can be traced
// to that one cause.
TEST_F(BinaryCallRecordTest, RecordsThatCannotBeRunAreRefusedWithTheirResult)
{
    IPtr<DispatchMessage> sent = callWith({ integer(5) });
    const std::string good = recordFor(*sent, m_sender);
    std::string bigEndianMagic = good;
    // The same four bytes in reverse order, which is how a writer with the other byte order would
    // put them.
    bigEndianMagic.replace(0, 4, "\x72\x6F\x74\x20", 4);

    // Parts of the body, each taken out of an otherwise good record.
    auto without = [&](const char* part) {
        FMemoryStream stream;
        fillStream(stream, good.substr(4));
        auto set = makeObject<FAttributes>();
        EXPECT_TRUE(FBinArchive(stream, BinaryCallRecord::allowedClasses()).readAttributes(*set));
        // The removal is checked as well. If the writer named a part differently, the record would
        // stay intact and the case would test nothing.
        EXPECT_TRUE(set->remove(part));
        FMemoryStream out;
        EXPECT_TRUE(out.writeInt32(BinaryCallRecord::kMagic));
        EXPECT_TRUE(FBinArchive(out).writeAttributes(*set));
        return contentOf(out);
    };
    // Carries this node's ID and an object ID that was never published. The lookup therefore takes
    // place on this node and fails there, instead of failing for an unknown node.
    Remote::Object unpublished("Unpublished");
    unpublished.getReference().setNodeID(localNode().getNodeID());
    unpublished.getReference().setObjectID(RemoteTest::newNodeID());
    FMemoryStream toUnpublished;
    ASSERT_TRUE(BinaryCallRecord::writeCall(toUnpublished, m_sender, unpublished.getReference(), *sent));

    // A stream without the right magic gives kDispatchNoObject, the same as a target that is not
    // found. Once the magic has matched, an unreadable body gives kDispatchFailed, and a readable
    // body that lacks a part gives kDispatchWrongArguments.
    const struct {
        const char* what;
        std::string bytes;
        Remote::DispatchResult expected;
    } cases[] = {
        { "magic written big-endian", bigEndianMagic, Remote::kDispatchNoObject },
        { "nothing at all", "", Remote::kDispatchNoObject },
        { "magic alone", good.substr(0, 4), Remote::kDispatchFailed },
        { "unknown target", contentOf(toUnpublished), Remote::kDispatchNoObject },
        { "no sender", without("Sender"), Remote::kDispatchWrongArguments },
        { "no reference", without("Reference"), Remote::kDispatchWrongArguments },
        { "no message", without("Message"), Remote::kDispatchWrongArguments },
        { "no arguments", without("Arguments"), Remote::kDispatchWrongArguments },
    };
    for (const auto& row : cases) {
        BinaryCallRecord::IncomingCall call;
        EXPECT_EQ(read(row.bytes, call), row.expected) << row.what;
        // A null message is the sign that there is nothing to run, so no refusal may leave a
        // half-filled one behind.
        EXPECT_FALSE(call.message) << row.what;
    }
}

// Cuts one record at each length from zero to one byte short, so the end of data falls inside
// lengths, names, numbers, texts and nested objects in turn. The arguments are mixed to provide
// these places.
TEST_F(BinaryCallRecordTest, EveryShortenedCallFails)
{
    auto info = makeObject<Remote::SystemInfo>();
    info->fill();
    auto text = makeObject<CmVariant>();
    text->setWideString(u"text", true);
    auto remote = makeObject<CmVariant>();
    remote->setObject(static_cast<CmObject*>(m_target.get()));
    IPtr<DispatchMessage> sent
        = callWith({ integer(3), text, ownedObject(info), remote, ownedObject(makeObject<CmUID>(m_sender)) });
    const std::string whole = recordFor(*sent, m_sender);
    BinaryCallRecord::IncomingCall call;
    // The uncut record has to be accepted first; otherwise the refusals in the loop would prove
    // nothing about the cuts.
    ASSERT_EQ(read(whole, call), Remote::kDispatchOk);
    for (std::size_t size = 0; size < whole.size(); ++size) {
        BinaryCallRecord::IncomingCall shortened;
        EXPECT_NE(read(whole.substr(0, size), shortened), Remote::kDispatchOk) << size;
        EXPECT_FALSE(shortened.message) << size;
    }
}

TEST_F(BinaryCallRecordTest, AClassOffTheAllowListFailsTheCallAndIsNeverMade)
{
    // A class the registry knows, a class that runs calls, a class ID: none may come from a peer,
    // at the top of an argument or nested in one.
    const char* refused[] = { "BinaryRecordProbe", "DispatchMessage", "Object", "FA36374D30D84D048E455B892F1D3905" };
    for (const char* className : refused) {
        auto state = makeObject<FAttributes>();
        EXPECT_TRUE(state->setInt("probe", 1));
        // Writes the given class name and state without needing such a class, which allows names
        // to be sent that no ordinary argument would produce.
        auto placeholder = makeObject<FXmlInstance>(77, className, state, false);
        auto nested = makeObject<CmLinkedList>();
        nested->setOwnership(Ownership::Adopt);
        // The list gets a copy, because it adopts its element while the placeholder itself is
        // owned by the other variant.
        ASSERT_TRUE(nested->add(makeObject<FXmlInstance>(*placeholder).take()));
        // Each of the four names is tried in two shapes, as the argument itself and as a list
        // element. The list class is allowed, so the second shape shows that the check also covers
        // the objects inside an allowed one.
        for (IPtr<CmVariant> argument : { ownedObject(placeholder), ownedObject(nested) }) {
            IPtr<DispatchMessage> sent = callWith({ integer(1), argument });
            BinaryCallRecord::IncomingCall call;
            EXPECT_EQ(read(recordFor(*sent, m_sender), call), Remote::kDispatchFailed) << className;
            EXPECT_FALSE(call.message) << className;
        }
    }
    // A real object of the probe class, written by a peer that has it.
    const int madeBefore = RecordProbe::s_made;
    IPtr<DispatchMessage> sent = callWith({ ownedObject(makeObject<RecordProbe>()) });
    const std::string bytes = recordFor(*sent, m_sender);
    const int madeWritten = RecordProbe::s_made;
    // One more than before is the probe made for the argument; writing the record makes none. The
    // count taken here is thus a sound base for the check after reading.
    EXPECT_EQ(madeWritten, madeBefore + 1);
    BinaryCallRecord::IncomingCall call;
    EXPECT_EQ(read(bytes, call), Remote::kDispatchFailed);
    // An unchanged count shows that the class was refused before its create function ran, not made
    // and then thrown away.
    EXPECT_EQ(RecordProbe::s_made, madeWritten);
}

// An object reference may lead to this node or to the node that sent the call. A reference to
// another node does not fail the call: it is still accepted, with two arguments, and the first of
// them holds no object.
TEST_F(BinaryCallRecordTest, ReferencesInACallResolveOnlyToThisNodeAndTheSender)
{
    // A connected third node, whose objects would be reachable through proxies.
    RemoteTest::TestDirectory directory;
    const CmUID third = RemoteTest::newNodeID();
    directory.add(makeObject<RemoteTest::PeerNode>(third).get());
    const CmUID thirdObject = RemoteTest::newNodeID();

    // The record of a call from the sender whose arguments name the third node's object and ours.
    auto recordFrom = [&](const FUID& sender) {
        IPtr<DispatchMessage> sent = callWith({});
        FMemoryStream stream;
        // An empty call supplies valid "Sender", "Reference" and "Message" parts. The argument
        // list is then replaced, since a reference to an object of the third node cannot be had
        // from a local object.
        EXPECT_TRUE(BinaryCallRecord::writeCall(stream, sender, m_target->getReference(), *sent));
        std::int32_t magic = 0;
        EXPECT_TRUE(stream.readInt32(magic));
        auto set = makeObject<FAttributes>();
        EXPECT_TRUE(FBinArchive(stream, BinaryCallRecord::allowedClasses()).readAttributes(*set));
        CmLinkedList arguments;
        arguments.setOwnership(Ownership::Adopt);
        EXPECT_TRUE(arguments.add(makeObject<Reference>(third, thirdObject, "Elsewhere", nullptr).take()));
        EXPECT_TRUE(arguments.add(makeObject<Reference>(m_target->getReference()).take()));
        // Takes the place of the empty list stored under the same name by writeCall.
        EXPECT_TRUE(set->storeObject("Arguments", arguments));
        FMemoryStream record;
        EXPECT_TRUE(record.writeInt32(BinaryCallRecord::kMagic));
        EXPECT_TRUE(FBinArchive(record).writeAttributes(*set));
        return contentOf(record);
    };

    const struct {
        const char* what;
        FUID sender;
        bool thirdResolves;
    } cases[] = {
        { "another sender", m_sender, false },
        { "no sender", FUID(), false },
        { "the third node itself", third, true },
    };
    // The row that resolves comes last. A proxy left over from it could make findObject answer in
    // a row where nothing may be found.
    for (const auto& row : cases) {
        BinaryCallRecord::IncomingCall call;
        ASSERT_EQ(read(recordFrom(row.sender), call), Remote::kDispatchOk) << row.what;
        ASSERT_EQ(call.message->countArguments(), 2) << row.what;
        EXPECT_EQ(call.message->getArgument(0).getObject() != nullptr, row.thirdResolves) << row.what;
        // Looks in the node as well as in the argument, so a proxy that was made but not handed
        // over would be noticed.
        EXPECT_EQ(localNode().findObject(third, thirdObject) != nullptr, row.thirdResolves) << row.what;
        EXPECT_EQ(call.message->getArgument(1).getObject(), static_cast<CmObject*>(m_target.get())) << row.what;
    }
}

// Differs from a reference to a node out of reach, which only leaves its argument empty: here the
// reference has no IDs and cannot be read at all, and the whole call is refused. Dropping it alone
// would move the third argument into second place.
TEST_F(BinaryCallRecordTest, AnArgumentThatCannotBeReadFailsTheCall)
{
    // A reference without IDs between two good arguments: the call must not run with the rest.
    auto broken = makeObject<FXmlInstance>(5, "Reference", makeObject<FAttributes>(), true);
    IPtr<DispatchMessage> sent = callWith({});
    FMemoryStream stream;
    ASSERT_TRUE(BinaryCallRecord::writeCall(stream, m_sender, m_target->getReference(), *sent));
    std::int32_t magic = 0;
    ASSERT_TRUE(stream.readInt32(magic));
    auto set = makeObject<FAttributes>();
    ASSERT_TRUE(FBinArchive(stream, BinaryCallRecord::allowedClasses()).readAttributes(*set));
    CmLinkedList arguments;
    arguments.setOwnership(Ownership::Adopt);
    ASSERT_TRUE(arguments.add(integer(1).take()));
    ASSERT_TRUE(arguments.add(broken.take()));
    ASSERT_TRUE(arguments.add(integer(3).take()));
    ASSERT_TRUE(set->storeObject("Arguments", arguments));
    FMemoryStream record;
    ASSERT_TRUE(record.writeInt32(BinaryCallRecord::kMagic));
    ASSERT_TRUE(FBinArchive(record).writeAttributes(*set));

    BinaryCallRecord::IncomingCall call;
    // The archive itself is readable and the class is allowed, so the result is
    // kDispatchWrongArguments and not kDispatchFailed.
    EXPECT_EQ(read(contentOf(record), call), Remote::kDispatchWrongArguments);
    EXPECT_FALSE(call.message);
}

// Follows one call there and back. The message that was sent is also the one that takes the
// answer, so its flags decide which of its arguments the reply's values go to.
TEST_F(BinaryCallRecordTest, AReplyCarriesTheResultAndTheByReferenceValues)
{
    IPtr<DispatchMessage> sent = callWith({ integer(1), integer(2), integer(3) }, { true, false, true });
    // The receiving side: the call as read, run, answered.
    BinaryCallRecord::IncomingCall call;
    ASSERT_EQ(read(recordFor(*sent, m_sender), call), Remote::kDispatchOk);
    call.message->getArgumentForUpdate(0)->setFloat(10.5);
    // Argument 1 went by value, so this change stays on the receiving side: the sender still has 2
    // at the end, while arguments 0 and 2 become 10.5 and "thirty". Both also change their type,
    // which shows that the value is replaced as a whole.
    call.message->getArgumentForUpdate(1)->setInt(20);
    call.message->getArgumentForUpdate(2)->setString("thirty", true);
    call.message->setReturnValue(ownedObject(makeObject<CmString>("done")).take(), true);
    FMemoryStream reply;
    ASSERT_TRUE(BinaryCallRecord::writeReply(reply, *call.message));
    EXPECT_EQ(reply.tell(), 0);
    EXPECT_STREQ(String(reply.getFileType().getMimeType()).text8(), "text/xml");

    ASSERT_EQ(BinaryCallRecord::readReply(reply, localNode().getNodeID(), *sent), Remote::kDispatchOk);
    auto* result = castObject<CmString>(sent->getReturnValue().getObject());
    ASSERT_TRUE(result);
    const CmString expected("done");
    EXPECT_TRUE(result->isEqual(&expected));
    EXPECT_EQ(sent->getArgument(0).getFloat(), 10.5);
    EXPECT_EQ(sent->getArgument(1).getInt(), 2);
    EXPECT_STREQ(sent->getArgument(2).getString(), "thirty");
}

// A reply is applied completely or not at all. A result stored before the by-reference values were
// checked would leave the caller with a mixture of old and new.
TEST_F(BinaryCallRecordTest, AReplyThatCannotBeUsedLeavesTheMessageAsItWas)
{
    IPtr<DispatchMessage> answered = callWith({ integer(1), integer(2) }, { true, true });
    answered->setReturnValue(integer(42).take(), true);
    answered->getArgumentForUpdate(0)->setInt(11);
    answered->getArgumentForUpdate(1)->setInt(22);
    FMemoryStream good;
    ASSERT_TRUE(BinaryCallRecord::writeReply(good, *answered));
    const std::string whole = contentOf(good);
    std::string bigEndianMagic = whole;
    bigEndianMagic.replace(0, 4, "\x72\x6F\x74\x20", 4);

    // One by-reference value short: the reply of a call with one by-reference argument.
    IPtr<DispatchMessage> shorter = callWith({ integer(1), integer(2) }, { true, false });
    shorter->setReturnValue(integer(42).take(), true);
    FMemoryStream oneValue;
    ASSERT_TRUE(BinaryCallRecord::writeReply(oneValue, *shorter));
    FMemoryStream noResult;
    ASSERT_TRUE(noResult.writeInt32(BinaryCallRecord::kMagic));
    // An entry count of zero makes this a readable but empty set, so the refusal comes from the
    // missing result and not from the archive.
    ASSERT_TRUE(noResult.writeInt32(0));

    std::vector<std::pair<std::string, Remote::DispatchResult>> cases {
        { bigEndianMagic, Remote::kDispatchNoObject },
        { contentOf(oneValue), Remote::kDispatchWrongArguments },
        { contentOf(noResult), Remote::kDispatchWrongArguments },
    };
    // With 0 to 3 bytes the magic cannot be read, which gives kDispatchNoObject; from 4 bytes on
    // it matches and the cut body gives kDispatchFailed.
    for (std::size_t size = 0; size < whole.size(); ++size)
        cases.emplace_back(whole.substr(0, size), size < 4 ? Remote::kDispatchNoObject : Remote::kDispatchFailed);
    for (const auto& [bytes, expected] : cases) {
        // A new message for each case, so that values taken over in one case cannot hide or cause
        // a failure in the next.
        IPtr<DispatchMessage> waiting = callWith({ integer(1), integer(2) }, { true, true });
        FMemoryStream stream;
        fillStream(stream, bytes);
        EXPECT_EQ(BinaryCallRecord::readReply(stream, localNode().getNodeID(), *waiting), expected) << bytes.size();
        // Peeking gives null as long as no result has been stored, which tells "no result" apart
        // from an empty one.
        EXPECT_EQ(waiting->peekReturnValue(), nullptr) << bytes.size();
        EXPECT_EQ(waiting->getArgument(0).getInt(), 1) << bytes.size();
        EXPECT_EQ(waiting->getArgument(1).getInt(), 2) << bytes.size();
    }
    IPtr<DispatchMessage> waiting = callWith({ integer(1), integer(2) }, { true, true });
    FMemoryStream stream;
    fillStream(stream, whole);
    // The uncut reply is accepted by a message built the same way, so the refusals above are due
    // to the damaged bytes and not to the message.
    ASSERT_EQ(BinaryCallRecord::readReply(stream, localNode().getNodeID(), *waiting), Remote::kDispatchOk);
    EXPECT_EQ(waiting->getReturnValue().getInt(), 42);
    EXPECT_EQ(waiting->getArgument(1).getInt(), 22);
}

} // namespace

namespace {

// The name is only a label: the target is found by node ID and object ID. A missing name or type
// leaves its entry out of the reference instead of storing an empty one.
TEST_F(BinaryCallRecordTest, ATargetWithoutNameTravelsWithoutOneAndIsFoundByItsIDs)
{
    auto unnamed = RemoteTest::publishedObject(nullptr);
    IPtr<DispatchMessage> sent = callWith({});
    FMemoryStream stream;
    ASSERT_TRUE(BinaryCallRecord::writeCall(stream, m_sender, unnamed->getReference(), *sent));
    const std::string bytes = contentOf(stream);
    std::int32_t magic = 0;
    ASSERT_TRUE(stream.readInt32(magic));
    auto set = makeObject<FAttributes>();
    ASSERT_TRUE(FBinArchive(stream, BinaryCallRecord::allowedClasses()).readAttributes(*set));
    ASSERT_TRUE(set->getAttributes("Reference"));
    EXPECT_FALSE(set->getAttributes("Reference")->contains("name"));
    EXPECT_FALSE(set->getAttributes("Reference")->contains("typeInfo"));

    BinaryCallRecord::IncomingCall call;
    ASSERT_EQ(read(bytes, call), Remote::kDispatchOk);
    EXPECT_EQ(call.target.get(), unnamed.get());
}

// An object in a reply that belongs to the answering peer cannot be copied, so it arrives as a
// proxy. The type information sent along tells the proxy which interfaces it can offer.
TEST_F(BinaryCallRecordTest, AnObjectReturnedByThePeerArrivesAsAProxyWithItsInterfaces)
{
    const CmUID peer = RemoteTest::newNodeID();
    const CmUID objectID = RemoteTest::newNodeID();
    auto typeInfo = makeObject<Remote::TypeInfo>();
    typeInfo->addInterface(Remote::IRemoteFactory::iid);
    // The peer's reply: its own object, with the interfaces it serves.
    auto served = makeObject<Remote::Object>("Served");
    // With the peer's node ID and an object ID of its own, the reference written into the reply
    // points away from this node, although the object is created here.
    served->getReference().setNodeID(peer);
    served->getReference().setObjectID(objectID);
    served->getReference().setTypeInfo(typeInfo.get());
    DispatchMessage answered;
    auto value = makeObject<CmVariant>();
    value->setObject(static_cast<CmObject*>(served.get()));
    answered.setReturnValue(value.take(), true);
    FMemoryStream reply;
    ASSERT_TRUE(BinaryCallRecord::writeReply(reply, answered));

    IPtr<DispatchMessage> waiting = callWith({});
    // The ID passed is that of the answering node, and it is the node the returned reference
    // names.
    ASSERT_EQ(BinaryCallRecord::readReply(reply, peer, *waiting), Remote::kDispatchOk);
    CmObject* proxy = waiting->peekReturnValue()->getObject();
    ASSERT_TRUE(proxy);
    // The local node must know the proxy under the peer's IDs, and it must be the same object as
    // the one in the result, not a second proxy.
    EXPECT_EQ(localNode().findObject(peer, objectID).get(), proxy);
    void* factory = nullptr;
    ASSERT_EQ(proxy->queryInterface(Remote::IRemoteFactory::iid, &factory), kResultOk);
    // A successful queryInterface hands out a counted reference, which has to be given back here.
    static_cast<FUnknown*>(factory)->release();
}

} // namespace
